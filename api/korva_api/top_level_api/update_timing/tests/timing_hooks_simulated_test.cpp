// What the simulator and the numeric switch ask of a board's timing updater,
// in the assembled library on a simulated 4130 LV.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardProp.h"
#include "korva_core/Seams.h"
#include "simulated_library.h"
#include "system_sim/KorvaSystemSim.h"

namespace {

class TimingHooks : public korva_test::SimulatedLibraryFixture {};

TEST_F(TimingHooks, TheSimulatorSeesTheTimingModeTheUpdaterReports) {
  // The flag starts opposite to the expected answer, so the call has to write it.
  bool flag = true;
  EXPECT_EQ(korva_seams::isBoardInTimingMode(0, flag), 0);
  EXPECT_FALSE(flag);
  EXPECT_FALSE(sim::systemSimulator().boards().isBoardInTimingMode(0));

  // Writing the record is enough: the seam and the simulator both report the new mode without an
  // update of the board.
  g_boardProps[0].AcqProp.OperationMode = 3;  // "Timing"
  EXPECT_EQ(korva_seams::isBoardInTimingMode(0, flag), 0);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(sim::systemSimulator().boards().isBoardInTimingMode(0));

  // The flag is still true from the call before; a refused board number sets it to false as well
  // as returning the error.
  EXPECT_EQ(korva_seams::isBoardInTimingMode(129, flag), ERR_INVALID_BOARD_NO);
  EXPECT_FALSE(flag);
  // The record is global, so the mode is put back for the tests that follow.
  g_boardProps[0].AcqProp.OperationMode = 0;
}

TEST_F(TimingHooks, TheSimulatorSeesTheSyncInputModeOfTheBoardRecord) {
  // A description without a sync input: the mode is "not used".
  EXPECT_EQ(sim::systemSimulator().boards().syncInputMode(0), std::optional<std::int32_t>(0x7FFFFC00));
  g_boardProps[0].SyncInProp.Mode = 3;  // "IRIG"
  EXPECT_EQ(sim::systemSimulator().boards().syncInputMode(0), std::optional<std::int32_t>(3));
  // A board number out of range gives no value at all, which stays distinct from the "not used"
  // code above.
  EXPECT_EQ(sim::systemSimulator().boards().syncInputMode(129), std::nullopt);
  g_boardProps[0].SyncInProp.Mode = 0;
}

TEST_F(TimingHooks, TheLegacyUpdaterHasNoPtpTextAndNoMicrocontrollerByte) {
  const auto updater = getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->getUpdateTiming();
  ASSERT_NE(updater, nullptr);
  // The text starts non-empty to show that an updater without PTP clears it.
  std::string text = "left over";
  EXPECT_EQ(korva_seams::ptp4lConfigText(*updater, text), 0);
  EXPECT_EQ(text, "");
  // An unsupported read must leave the caller's byte as it was.
  std::uint8_t byte = 0x5A;
  EXPECT_EQ(korva_seams::readMcuByte(0, 0x00FF0010, &byte), WARNING_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(byte, 0x5A);
}

}  // namespace
