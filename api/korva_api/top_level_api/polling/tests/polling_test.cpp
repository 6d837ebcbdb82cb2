// The polling back ends on a board with simulated registers: the factory
// keys, the register maps against the channel records, the enable bit's
// read-modify-write and its failures, and the current-value array built
// and refreshed from a back end.
#include <gtest/gtest.h>

#include <functional>

#include "ApiErrorCodes.h"
#include "KorvaBoard.h"
#include "PollingBackends.h"
#include "UpdateBoardFixture.h"

namespace {

class PollingTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    polling::registerPollingBackends();
  }
  static std::shared_ptr<polling::IfPollingBackend> pollingBackend() {
    return backendAccess().getBackends()->getPollingBackend();
  }
  // The back end's value block rebuilt into the board's array.
  static void rebuild() { getBoardMgr().getBoard(0)->connectBackends(); }
};

TEST_F(PollingTest, FactoryKeysInAnyLetterCase) {
  describe("<PollingType>polling_cc2</PollingType>");
  auto cc = std::dynamic_pointer_cast<polling::PollingBackendCC>(pollingBackend());
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->boardIndex(), 0);
  EXPECT_EQ(cc->getPolledRegisterRange(), (std::pair<std::uint32_t, std::uint32_t>{0xE00, 0xE2C}));
  describe("<PollingType>POLLING_43XX_MULTI</PollingType>");
  auto multi = std::dynamic_pointer_cast<polling::PollingBackendMulti>(pollingBackend());
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->getPolledRegisterRange(), (std::pair<std::uint32_t, std::uint32_t>{0xE00, 0xE38}));
  describe("<PollingType>Polling_43xx</PollingType>");
  EXPECT_EQ(pollingBackend(), nullptr);
  describe("");
  EXPECT_EQ(pollingBackend(), nullptr);
  EXPECT_EQ(polling::createPollingBackend(0), nullptr);
  EXPECT_EQ(polling::createPollingBackend(-1), nullptr);
  EXPECT_EQ(polling::createPollingBackend(129), nullptr);
}

// One field of the board's record set: exactly the register at `offset`
// is wanted, every other register of the block and around it is not.
struct MapCase {
  const char* name;
  bool multi;
  std::uint32_t offset;
  std::function<void(BOARD_PROP&)> use;
};

TEST_F(PollingTest, EachRegisterFollowsItsChannelField) {
  const MapCase cases[] = {
      {"CC counter 0 Used", false, 0xE00, [](BOARD_PROP& r) { r.CntChnProp[0].Used = 1; }},
      {"CC counter 1 UsedSub", false, 0xE0C, [](BOARD_PROP& r) { r.CntChnProp[1].UsedSub = 1; }},
      {"CC counter 3 UsedSub", false, 0xE1C, [](BOARD_PROP& r) { r.CntChnProp[3].UsedSub = 1; }},
      {"CC board counter Used", false, 0xE20, [](BOARD_PROP& r) { r.BdCntChnProp.Used = 1; }},
      {"CC board counter UsedSub", false, 0xE24, [](BOARD_PROP& r) { r.BdCntChnProp.UsedSub = 1; }},
      {"CC digital input 0", false, 0xE28, [](BOARD_PROP& r) { r.DiChnProp[0].Used = 1; }},
      {"Multi AI 0", true, 0xE00, [](BOARD_PROP& r) { r.AiChnProp[0].Used = 1; }},
      {"Multi AI 7", true, 0xE1C, [](BOARD_PROP& r) { r.AiChnProp[7].Used = 1; }},
      {"Multi counter 0 Used", true, 0xE20, [](BOARD_PROP& r) { r.CntChnProp[0].Used = 1; }},
      {"Multi counter 1 UsedSub", true, 0xE2C, [](BOARD_PROP& r) { r.CntChnProp[1].UsedSub = 1; }},
      {"Multi board counter UsedSub", true, 0xE34, [](BOARD_PROP& r) { r.BdCntChnProp.UsedSub = 1; }},
  };
  const polling::PollingBackendCC cc(0);
  const polling::PollingBackendMulti multi(0);
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    record() = BOARD_PROP{};
    c.use(record());
    const polling::IfPollingBackend& backend = c.multi ? static_cast<const polling::IfPollingBackend&>(multi) : cc;
    for (std::uint32_t offset = 0xDF0; offset < 0xE48; ++offset) {
      EXPECT_EQ(backend.isRegisterPolled(offset), offset == c.offset) << std::hex << offset;
    }
  }
  // Fields the maps do not name: for the CC the AI channels, counters 4
  // and up and digital input 1; for the Multi AI channel 8, counters 2 and
  // up and the digital inputs.
  const std::pair<const polling::IfPollingBackend*, std::function<void(BOARD_PROP&)>> unnamed[] = {
      {&cc,
       [](BOARD_PROP& r) {
         r.AiChnProp[0].Used = r.CntChnProp[4].UsedSub = 1;
         r.DiChnProp[1].Used = 1;
       }},
      {&multi,
       [](BOARD_PROP& r) {
         r.AiChnProp[8].Used = r.CntChnProp[2].Used = 1;
         r.DiChnProp[0].Used = 1;
       }},
  };
  for (const auto& [backend, use] : unnamed) {
    record() = BOARD_PROP{};
    use(record());
    for (std::uint32_t offset = 0xE00; offset < 0xE40; offset += 4) {
      EXPECT_FALSE(backend->isRegisterPolled(offset)) << std::hex << offset;
    }
  }
  // A CC knows no 0xE2C (its control register) and no unaligned offset.
  record().CntChnProp[1].UsedSub = record().CntChnProp[0].Used = 1;
  EXPECT_FALSE(cc.isRegisterPolled(0xE2C));
  EXPECT_FALSE(cc.isRegisterPolled(0xE02));
  EXPECT_TRUE(multi.isRegisterPolled(0xE2C));
}

TEST_F(PollingTest, TheEnableBitIsSetAndClearedAndTheOtherBitsKept) {
  polling::PollingBackendMulti multi(0);
  registers->values[0xE38] = 0xFFFFFFFFu;
  EXPECT_TRUE(multi.isPollingEnabled());
  EXPECT_EQ(multi.stopPolling(), ERR_NONE);
  EXPECT_EQ(registers->values[0xE38], 0xFFFFFFFDu);
  EXPECT_FALSE(multi.isPollingEnabled());
  polling::PollingBackendCC cc(0);
  registers->values[0xE2C] = 0x80000001u;
  EXPECT_EQ(cc.setPollingEnabled(true), ERR_NONE);
  EXPECT_EQ(registers->values[0xE2C], 0x80000003u);
  EXPECT_TRUE(cc.isPollingEnabled());
  EXPECT_EQ(cc.setPollingEnabled(true), ERR_NONE);
  EXPECT_EQ(registers->values[0xE2C], 0x80000003u);
  EXPECT_EQ(cc.setPollingEnabled(false), ERR_NONE);
  EXPECT_EQ(registers->values[0xE2C], 0x80000001u);
}

TEST_F(PollingTest, FailuresOfTheControlRegister) {
  polling::PollingBackendCC cc(0);
  registers->values[0xE2C] = 0x2u;
  registers->failReads = {0xE2C};
  EXPECT_EQ(cc.setPollingEnabled(false), ERR_GET_VALUE);
  EXPECT_EQ(cc.stopPolling(), ERR_GET_VALUE);
  EXPECT_FALSE(cc.isPollingEnabled()) << "a failed read is no enabled polling";
  EXPECT_TRUE(registers->writes.empty());
  registers->failReads.clear();
  registers->failWrites = {0xE2C};
  EXPECT_EQ(cc.setPollingEnabled(false), ERR_SET_VALUE);
  EXPECT_EQ(registers->values[0xE2C], 0x2u);

  record().AiChnProp[0].Used = 1;
  for (const int board : {-1, 129}) {
    polling::PollingBackendMulti invalid(board);
    EXPECT_EQ(invalid.setPollingEnabled(true), ERR_INVALID_BOARD_NO);
    EXPECT_EQ(invalid.stopPolling(), ERR_INVALID_BOARD_NO);
    EXPECT_FALSE(invalid.isPollingEnabled());
    EXPECT_FALSE(invalid.isRegisterPolled(0xE00));
  }
}

TEST_F(PollingTest, TheArrayIsSizedFromTheBlockAndRefreshedInPlace) {
  for (std::uint32_t offset = 0xE00; offset < 0xE40; offset += 4) registers->values[offset] = 0x100 + offset;
  describe("<PollingType>Polling_CC2</PollingType>");
  rebuild();
  EXPECT_EQ(rings().currentValueCount(), 11u);
  describe("<PollingType>Polling_43xx_MULTI</PollingType>");
  rebuild();
  ASSERT_EQ(rings().currentValueCount(), 14u);
  std::uint32_t* const address = rings().currentValueAddress();
  // Nothing in use: the refresh reads nothing and leaves every entry 0.
  EXPECT_EQ(rings().readPolledValues(), ERR_NONE);
  EXPECT_EQ(rings().currentValues(), std::vector<std::uint32_t>(14, 0u));
  EXPECT_TRUE(registers->writes.empty());

  record().AiChnProp[2].Used = 1;
  record().CntChnProp[1].UsedSub = 1;
  EXPECT_EQ(rings().readPolledValues(), ERR_NONE);
  std::vector<std::uint32_t> expected(14, 0u);
  expected[2] = 0x100 + 0xE08;
  expected[11] = 0x100 + 0xE2C;
  EXPECT_EQ(rings().currentValues(), expected);
  EXPECT_EQ(address[11], 0x100u + 0xE2C);

  // The first failing read ends the refresh.
  registers->failReads = {0xE08};
  EXPECT_EQ(rings().readPolledValues(), ERR_GET_VALUE);

  // Without back end: no entries, the same address.
  describe("");
  rebuild();
  EXPECT_EQ(rings().currentValueCount(), 0u);
  EXPECT_EQ(rings().readPolledValues(), ERR_NOT_SUPPORTED_FUNCTION);
  EXPECT_EQ(rings().currentValueAddress(), address);
}

}  // namespace
