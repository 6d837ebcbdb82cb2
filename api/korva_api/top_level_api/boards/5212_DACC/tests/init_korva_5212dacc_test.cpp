// The init function of the 5212 dACC boards on a recording bus.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "InitKorva5212dAcc.h"
#include "TrimCommands.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

class InitKorva5212dAccTest : public BringUpFixture {
 protected:
  void TearDown() override {
    resetTrimStrategies();
    BringUpFixture::TearDown();
  }
};

TEST_F(InitKorva5212dAccTest, TheBaseBoardFrontEndsAndCounterDacsAreSetUp) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 1;
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountCNT = 2;
  EXPECT_EQ(initKorva_5212dACC(0), 0);
  // LM73; channel 0's PCA9535; the base-board PCA9554 at 0x39 with output
  // 0x05; per front-end bus its PCA9554 at 0x38 and the two chips at 0x21
  // and 0x22; the two counter DACs powered up, then their references.
  const std::string frontEnd = " S 70 03 00 P S 70 02 00 P S 42 02 FC P S 42 03 07 P S 44 02 FC P S 44 03 07 P";
  EXPECT_EQ(bus->log(), "S 92 01 50 P S 40 06 00 00 P S 40 04 00 00 P S 72 03 00 P S 72 02 00 P S 72 01 05 P" +
                            frontEnd + frontEnd + " S 18 20 00 03 P S 1E 20 00 03 P S 18 38 00 01 P S 1E 38 00 01 P");
  EXPECT_EQ(busSelectWrites(),
            (std::vector<std::uint32_t>{0x4000000, 0x4000000, 0x4000000, 0x4000000, 0x4000000, 0x10000, 0x10000,
                                        0x100000, 0x100000, 0x4000000, 0x4000000, 0x4000000, 0x4000000}));
  EXPECT_EQ(bar1Writes(0x7C), (std::vector<std::uint32_t>{0x20, 0x00}));
}

TEST_F(InitKorva5212dAccTest, AFrontEndFailureIsOne776AndAWarningNeverReplacesIt) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 0;
  ASSERT_TRUE(registerTrimStrategy(TrimKind::ResCmr, "ResCmrUpdate_43xx_MULTI", [](int, int) { return -4; }));
  documents(0).setPropertiesXML(korva_test::parseDocument(
      "<BoardProperties><BoardSetup><BaseBoard><Updater><ResCmrUpdateType>ResCmrUpdate_43xx_MULTI"
      "</ResCmrUpdateType></Updater></BaseBoard></BoardSetup></BoardProperties>"));
  EXPECT_EQ(initKorva_5212dACC(0), -4) << "alone, the trim's warning is the result";

  // Only the chip at write address 0x44 is silent: the other three writes
  // of each front end still run.
  bus->clear();
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x44; };
  EXPECT_EQ(initKorva_5212dACC(0), ERR_SET_VALUE);
  const std::string log = bus->log();
  EXPECT_NE(log.find("S 42 03 07 P"), log.rfind("S 42 03 07 P")) << "written on both front-end buses\n" << log;
}

}  // namespace
}  // namespace board_init_test
