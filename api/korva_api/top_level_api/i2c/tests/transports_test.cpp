// The board I2C transports: the kind the description names, the attempts
// and bus selections of the FPGA master, the simulator's and a module's
// bus, and the transport that refuses everything.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "DevAccess.h"
#include "I2CBus.h"
#include "I2CTransports.h"
#include "KorvaBackends.h"
#include "OnBoardChips.h"
#include "i2c_bus_fixture.h"
#include "system_sim/InstallSystemSimulator.h"

namespace i2c_test {
namespace {

class I2CTransportTest : public I2CBusFixture {
 protected:
  // Board 0 described with "Devices/<I2CAccess>" holding `text`
  // (no node for nullptr); its transport as the factory makes it.
  std::shared_ptr<i2c::IfI2CAccess> describedTransport(const char* text) {
    auto document = std::make_shared<pugi::xml_document>();
    // A null text leaves the Devices node empty, which is different from an I2CAccess node with an
    // unknown word; both are expected to give no transport.
    std::string devices = text ? std::string("<I2CAccess>") + text + "</I2CAccess>" : "";
    const std::string xml = "<BoardProperties><BoardSetup><BaseBoard><Devices>" + devices +
                            "</Devices></BaseBoard></BoardSetup></BoardProperties>";
    EXPECT_TRUE(document->load_string(xml.c_str()));
    documents(0).setPropertiesXML(document);
    // The factory must be registered and the document set before createAll(), which makes the
    // transport that getBoardI2CAccess() then returns. The result is null when the text names no
    // kind.
    i2c::registerI2CAccessBackend();
    backends(0).getBackends()->createAll(0);
    return getBoardI2CAccess(0);
  }
};

TEST_F(I2CTransportTest, TheDescriptionNamesTheKindAndTheFpgaMasterRetries) {
  const auto refuseAll = [](const BusByte&) { return true; };
  // These rows are free functions and not bus cases because each makes several calls or needs its
  // own objects. An ASSERT inside one leaves that row's function only; the loop goes on with the
  // next.
  const struct Case {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"the kind by its name, case and trailing blanks aside",
       [&] {
         const std::pair<const char*, int> kinds[] = {{"korva_wishbone", i2c::kI2CAccessKorvaLegacy},
                                                      {"Bresk \n", i2c::kI2CAccessBresk},
                                                      {"none", i2c::kI2CAccessNone}};
         for (const auto& [text, type] : kinds) {
           // Each pass describes board 0 anew, so the transport of the pass before does not answer
           // for this text.
           const auto transport = describedTransport(text);
           ASSERT_NE(transport, nullptr) << text;
           EXPECT_EQ(transport->getType(), type) << text;
         }
       }},
      {"a leading blank, another word or no node: no transport, so the transport drivers answer 100010",
       [&] {
         // The cast gives all three elements the type const char*; a bare nullptr would keep the
         // list's type from being deduced.
         for (const char* text : {" NONE", "KORVA", static_cast<const char*>(nullptr)}) {
           EXPECT_EQ(describedTransport(text), nullptr) << (text ? text : "no node");
           // The chip drivers go through the board's transport, so without one they return an
           // error before a byte reaches the bus, as the empty log below confirms.
           EXPECT_EQ(i2c_generic::Set_TCA6408_Data(0, 0x40, 0x10000, 0x5A), ERR_INTERNAL_ERROR);
           EXPECT_EQ(i2c_generic::PCA9546::selectChannel(0, 0xE0, 0x10000, 2), ERR_INTERNAL_ERROR);
         }
         EXPECT_EQ(bus->log(), "");
       }},
      {"a write never acknowledged: 11 attempts, each with its bus selection, then 776",
       [&] {
         // The transport is built directly, so this row does not depend on a description of the
         // board.
         i2c::I2CAccessKorvaLegacy legacy(0);
         bus->refuse = refuseAll;
         int attempts = 0;
         EXPECT_EQ(legacy.writeCommandByte(0x20, 0x20000, 0x03, 0xF0, attempts), ERR_SET_VALUE);
         EXPECT_EQ(attempts, 11);
         EXPECT_EQ(busSelectWrites(), std::vector<std::uint32_t>(11, 0x20000));
       }},
      {"a read that fails twice: the byte, and the retry count in the developer log",
       [&] {
         // The retry record is written at debug level, so the capture has to be opened at that
         // level and before the read.
         korva_test::CapturedDevLog devLog(LogDeveloperDebug);
         i2c::I2CAccessKorvaLegacy legacy(0);
         bus->refuse = refuseFirstStarts(2);
         bus->reads = {0x5A};
         std::uint8_t byte = 0;
         EXPECT_EQ(legacy.readByte(0x20, 0x20000, byte), ERR_NONE);
         EXPECT_EQ(byte, 0x5A);
         // The 7-bit address 0x20 becomes 0x41 on the wire: shifted left by one, with the read bit
         // set. The two refused STARTs leave nothing in the log.
         EXPECT_EQ(bus->log(), "S 41 r5A P");
         int retryRecords = 0;
         for (const auto& record : devLog.recordsAt(SpdLevel::debug)) {
           if (record.text.find("ok after") == std::string::npos) continue;
           ++retryRecords;
           // The wording is matched letter for letter, so a change to this log text has to be made
           // here too.
           EXPECT_NE(record.text.find("I2CAccessKorvaLegacy::readWord ok after retires: 2"), std::string::npos)
               << record.text;
         }
         // One record sums up the whole call; there is none for each retry.
         EXPECT_EQ(retryRecords, 1);
       }},
      {"the simulator's bus: one attempt; the kernel driver's mode has no such bus",
       [&] {
         // The simulator must exist before boards are installed in it. The inner scope ends the
         // transport's life before the simulator is released.
         sim::createSystemSimulator();
         ASSERT_EQ(sim::installSimulatedBoards(1), 1);
         {
           i2c::I2CAccessBresk bresk(0);
           int attempts = 0;
           EXPECT_EQ(bresk.writeCommandByte(0x20, 0, 0x03, 0xF0, attempts), ERR_NONE);
           EXPECT_EQ(attempts, 1);
           // The mode changes under an existing transport, so the following calls must go by the
           // current mode and not by the one at construction.
           setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
           std::uint8_t byte = 0x77;
           std::uint16_t word = 0x7777;
           EXPECT_EQ(bresk.writeByte(0x20, 0, 0x03, attempts), ERR_INTERNAL_ERROR);
           // The refusal comes before any attempt, and the count left at 1 by the earlier write
           // must be set to 0.
           EXPECT_EQ(attempts, 0);
           EXPECT_EQ(bresk.writeCommandByte(0x20, 0, 0x03, 0xF0, attempts), ERR_INTERNAL_ERROR);
           EXPECT_EQ(bresk.readByte(0x20, 0, byte), ERR_INTERNAL_ERROR);
           EXPECT_EQ(bresk.readCommandWord(0x20, 0, 0, word), ERR_INTERNAL_ERROR);
           EXPECT_EQ(byte, 0x77);
           EXPECT_EQ(word, 0x7777);
         }
         sim::releaseSystemSimulator();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    // The bus and board are shared by all rows. A refusal left from one row would make the
    // transfers of the next fail, and old requests would mix with its own.
    bus->refuse = nullptr;
    boards[0]->clearRequests();
    c.check();
  }
}

// A write without a bus mask selects none and reaches no device; a read
// without one keeps the bus selected before.
TEST_F(I2CTransportTest, WritesWithoutABusMaskFailAndReadsKeepTheBusSelectedBefore) {
  i2c::I2CAccessKorvaLegacy legacy(0);
  int attempts = 0;
  // All 11 attempts are used up although no selection is written, so the missing mask does not
  // shorten the retries.
  EXPECT_EQ(legacy.writeByte(0x70, 0, 0x04, attempts), ERR_SET_VALUE);
  EXPECT_EQ(attempts, 11);
  EXPECT_EQ(legacy.writeCommandByte(0x20, 0, 0x01, 0x5A), ERR_SET_VALUE);
  EXPECT_EQ(bus->log(), "");
  EXPECT_TRUE(busSelectWrites().empty());
  std::uint16_t word = 0;
  // A command word arrives high byte first: 12 then 34 makes 0x1234.
  bus->reads = {0x12, 0x34};
  EXPECT_EQ(legacy.readCommandWord(0x48, 0x4000000, 0x00, word), ERR_NONE);
  EXPECT_EQ(word, 0x1234);
  // The list covers the whole test, so this single entry also shows that the two writes before
  // selected nothing.
  EXPECT_EQ(busSelectWrites(), std::vector<std::uint32_t>{0x4000000});
}

TEST_F(I2CTransportTest, TheNoneTransportAnswersThatTheBoardHasNoBus) {
  i2c::I2CAccessNone none(0);
  std::uint8_t byte = 0x77;
  std::uint16_t word = 0x7777;
  // The count starts at 5 so that the expected 0 proves the transport wrote it; byte and word
  // start at values that must survive the refused reads.
  int attempts = 5;
  EXPECT_EQ(none.readByte(0x20, 0x10000, byte), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  EXPECT_EQ(none.readCommandWord(0x20, 0x10000, 0, word), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  EXPECT_EQ(none.writeByte(0x20, 0x10000, 1, attempts), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  EXPECT_EQ(attempts, 0);
  EXPECT_EQ(none.writeCommandByte(0x20, 0x10000, 1, 2), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  EXPECT_EQ(byte, 0x77);
  EXPECT_EQ(word, 0x7777);
  EXPECT_EQ(bus->log(), "");
}

// A module's adapters: an opened one is kept and closed with the
// transport; one that could not be opened is tried again.
TEST_F(I2CTransportTest, AModuleAdapterIsKeptOnlyOnceOpened) {
  // In this mode the transport reaches its buses through adapters that it opens with the functions
  // passed in below.
  setDeviceAccessMode(DEVICE_ACCESS_NO_DEVICE);
  // The maps and the list are declared outside the scope of the transport, because its functions
  // hold references to them and the closing one is called when it is destroyed.
  std::map<std::uint32_t, int> opens;
  std::vector<std::int32_t> closed;
  std::map<std::uint32_t, std::int32_t> handleOfBus = {{3, 7}};
  {
    // The first function opens a bus and returns its handle, or -1 when there is none; the second
    // closes a handle. At the start only bus 3 can be opened, with handle 7.
    i2c::I2CAccessBresk bresk(0, {[&](std::uint32_t bus) {
                                    ++opens[bus];
                                    auto it = handleOfBus.find(bus);
                                    return it == handleOfBus.end() ? -1 : it->second;
                                  },
                                  [&](std::int32_t handle) { closed.push_back(handle); }});
    int attempts = 0;
    // Bus 4 has no adapter: refused at the selection, every time.
    EXPECT_EQ(bresk.writeByte(0x20, 4, 1, attempts), kI2CBusMaskInvalid);
    EXPECT_EQ(bresk.writeByte(0x20, 4, 1, attempts), kI2CBusMaskInvalid);
    // Two writes caused two openings, so a failed opening is not remembered.
    EXPECT_EQ(opens[4], 2);
    // The module primitives have no implementation in this library.
    EXPECT_EQ(bresk.writeByte(0x20, 3, 1, attempts), ERR_FUNCTION_NOT_IMPLEMENTED);
    EXPECT_EQ(bresk.writeCommandByte(0x20, 3, 1, 2, attempts), ERR_FUNCTION_NOT_IMPLEMENTED);
    // Two writes shared one opening: the handle is kept even though the writes themselves failed.
    EXPECT_EQ(opens[3], 1);
    // An adapter that appears later is opened then.
    handleOfBus[4] = 9;
    EXPECT_EQ(bresk.writeByte(0x20, 4, 1, attempts), ERR_FUNCTION_NOT_IMPLEMENTED);
    EXPECT_EQ(opens[4], 3);
    EXPECT_TRUE(closed.empty());
  }
  // Leaving the scope closes each opened handle once; the failed openings of bus 4 add no -1 to
  // the list.
  EXPECT_EQ(closed, (std::vector<std::int32_t>{7, 9}));
  // The mode is global, so it is set back for whatever runs next in this process.
  setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
}

}  // namespace
}  // namespace i2c_test
