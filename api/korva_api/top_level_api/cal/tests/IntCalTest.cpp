// The internal calibration source on a board of the driver model: which
// boards have a handler, the expander byte of the two codes as the base
// board's I2C bus carries it, and the codes refused before any bus traffic.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardAdapters.h"
#include "BoardIdentity.h"
#include "IntCal.h"
#include "KorvaBoardMgr.h"
#include "i2c_bus_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace intcal_test {
namespace {

// The PCA9554 at 0x39 (write address 0x72) set up as all outputs without
// inversion, then its output register 1 written with the byte.
std::string expanderWrites(const char* byte) { return std::string("S 72 03 00 P S 72 02 00 P S 72 01 ") + byte + " P"; }

class IntCalTest : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    name("korva-5212-dacc-sub8");
  }
  void TearDown() override {
    codes(0, 0);
    I2CBusFixture::TearDown();
  }
  void name(const std::string& internalName) { identity(0).setNames("display", internalName); }
  static void codes(std::int32_t value, std::int32_t mode) {
    const auto access = korva_dispatch::makeRecordBoardAccess();
    access->setReferenceValue(0, value);
    access->setReferenceMode(0, mode);
  }
  // Runs the update and checks its result and the bus (empty: untouched).
  void expectUpdate(int board, int result, const std::string& log) {
    bus->clear();
    boards[0]->clearRequests();
    EXPECT_EQ(ParamUpdateIntCal(board), result);
    EXPECT_EQ(bus->log(), log);
    if (log.empty()) {
      EXPECT_TRUE(busSelectWrites().empty());
    }
  }
};

TEST_F(IntCalTest, TheCodesMakeTheExpanderByte) {
  const struct {
    std::int32_t value, mode;
    const char* byte;
  } cases[] = {{3, 1, "C0"}, {8, 7, "BD"}, {1, 9, "06"}, {2, 2, "E7"}, {5, 8, "FA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    codes(c.value, c.mode);
    expectUpdate(0, 0, expanderWrites(c.byte));
    for (const std::uint32_t selection : busSelectWrites()) EXPECT_EQ(selection, 0x4000000u);
  }
}

TEST_F(IntCalTest, OnlyTheListedFamiliesHaveAHandler) {
  codes(3, 1);
  for (const char* family : {"SELVA ACC-1", "KORVA-5212-dSTG", "korva-5210-dstg-oem"}) {
    SCOPED_TRACE(family);
    name(family);
    expectUpdate(0, 0, expanderWrites("C0"));
  }
  korva_test::CapturedDevLog log(LogOnError);
  for (const char* family : {"SELVA STG-1", "korva-4130-lv", "", "KORVA-5212"}) {
    SCOPED_TRACE(family);
    name(family);
    expectUpdate(0, ERR_BOARD_TYPE_NOT_VALID, "");
  }
  EXPECT_NE(log.all().find("ERR_BOARD_TYPE_NOT_VALID (100004)"), std::string::npos);
  // The virtual board and a number without board have no name.
  expectUpdate(128, ERR_BOARD_TYPE_NOT_VALID, "");
  expectUpdate(129, ERR_BOARD_NOT_FOUND, "");
  expectUpdate(-1, ERR_BOARD_NOT_FOUND, "");
}

// A code outside its range is refused before the expander is touched: its
// pins and outputs stay as they were.
TEST_F(IntCalTest, ARefusedCodeLeavesTheBusUntouched) {
  korva_test::CapturedDevLog log(LogOnError);
  const struct {
    std::int32_t value, mode;
    int result;
  } cases[] = {
      {0, 0, ERROR_INTCAL_REF_VAL_NOT_VALID},  {9, 1, ERROR_INTCAL_REF_VAL_NOT_VALID},
      {0, 1, ERROR_INTCAL_REF_VAL_NOT_VALID},  {3, 10, ERROR_INTCAL_REF_MODE_NOT_VALID},
      {3, 0, ERROR_INTCAL_REF_MODE_NOT_VALID}, {-1, 1, ERROR_INTCAL_REF_VAL_NOT_VALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.mode));
    codes(c.value, c.mode);
    expectUpdate(0, c.result, "");
  }
  EXPECT_NE(log.all().find("ERROR_INTCAL_REF_VAL_NOT_VALID (210112)"), std::string::npos);
  EXPECT_NE(log.all().find("ERROR_INTCAL_REF_MODE_NOT_VALID (210212)"), std::string::npos);
}

// A refused output write is the update's result.
TEST_F(IntCalTest, AFailedOutputWriteIsTheResult) {
  codes(3, 1);
  // The third transfer (the output write) is refused at its address byte
  // in every attempt.
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.starts >= 3 && b.byte == 0x72; };
  EXPECT_EQ(ParamUpdateIntCal(0), ERR_SET_VALUE);
}

}  // namespace
}  // namespace intcal_test
