// Board 0 opened over the board driver model, present in its slot, with
// the recording I2C bus: the bring-up tests' common ground. Helpers give
// the board a property document and read back the driver requests the
// bring-up makes besides the bus traffic.
#pragma once
#include <string>
#include <vector>

#include "BoardDocuments.h"
#include "BoardProp.h"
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

}  // namespace board_init_test
