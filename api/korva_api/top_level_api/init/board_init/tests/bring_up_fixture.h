// Board 0 opened over the board driver model, present in its slot, with
// the recording I2C bus: the bring-up tests' common ground. Helpers give
// the board a property document and read back the driver requests the
// bring-up makes besides the bus traffic; the transport fixture gives it
// the recording I2C transport.
#pragma once
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "KorvaIoctl.h"
#include "i2c_bus_fixture.h"

namespace board_init_test {

// The LM73 step every init function begins with: alert pin disabled.
inline const std::string kLm73 = "S 92 01 50 P";

// One RAM partition entry as the driver received it.
struct RamPartitionRequest {
  std::uint32_t fpgaIndex, start, end;
  bool operator==(const RamPartitionRequest&) const = default;
};

class BringUpFixture : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    g_boardProps[0].UpdateState.BoardPresent = 1;
  }

  // Gives board 0 a property document made of `acqProp` inside
  // AcquisitionProperties/AcqProp.
  void describeAcquisition(const std::string& acqProp) {
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(
        korva_test::parseDocument(("<BoardProperties><AcquisitionProperties><AcqProp>" + acqProp +
                                   "</AcqProp></AcquisitionProperties>" + "</BoardProperties>")
                                      .c_str()));
  }

  std::vector<RamPartitionRequest> ramPartitionRequests() const {
    std::vector<RamPartitionRequest> sent;
    for (const korva_test::RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_AVALON_SET_RAM_PARTITION) sent.push_back({r.input.u32(8), r.input.u32(12), r.input.u32(16)});
    return sent;
  }

  // The values written to a BAR1 register, in order.
  std::vector<std::uint32_t> bar1Writes(std::uint32_t offset) const {
    std::vector<std::uint32_t> values;
    for (const korva_test::RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 1 && r.input.u32(12) == offset)
        values.push_back(r.input.u32(16));
    return values;
  }
};

// Board 0 whose I2C access is the recording transport ("I2CAccess_Test")
// and whose "Updater" element holds the given keys, with its back ends
// made: the transport's calls, the bus bytes between them and, with
// `recordPauses`, the pauses of the wait clock ("20 ms") in one sequence.
class TransportBringUpFixture : public BringUpFixture {
 protected:
  void describeUpdaters(const std::string& updaterKeys) {
    resetBackendFactories();
    backendFactories().i2cAccess.registerType("I2CAccess_Test", [this](int) { return transport; });
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text =
        "<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Test</I2CAccess></Devices><Updater>" +
        updaterKeys + "</Updater></BaseBoard></BoardSetup></BoardProperties>";
    ASSERT_TRUE(document->load_string(text.c_str())) << text;
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
    transport->afterCall = [this] {
      flush();
      events.push_back(transport->calls.back());
    };
  }
  // The bus bytes and pauses since the last call into the sequence.
  void flush() {
    const std::string log = bus->log();
    if (log.size() > busSeen) {
      const std::string part = log.substr(busSeen);
      const std::size_t first = part.find_first_not_of(' ');
      const std::size_t last = part.find_last_not_of(' ');
      if (first != std::string::npos) events.push_back(part.substr(first, last - first + 1));
    }
    busSeen = log.size();
    for (; recordPauses && pausesSeen < clock.sleeps.size(); ++pausesSeen)
      events.push_back(std::to_string(clock.sleeps[pausesSeen]) + " ms");
  }

  bool recordPauses = false;
  std::vector<std::string> events;
  std::size_t busSeen = 0;
  std::size_t pausesSeen = 0;
};

}  // namespace board_init_test
