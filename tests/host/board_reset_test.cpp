// The close and reset commands of a simulated 4130 LV through the exports:
// a second close does nothing, a reset leaves the board open and idle.
#include "sim_support.h"

namespace korva_host {
namespace {

class OpenBoardReset : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    ASSERT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  }
};

TEST_F(OpenBoardReset, ASecondCloseDoesNothing) {
  // The first close's answer carries what the reset before the release
  // reports; the board is released either way.
  EXPECT_NE(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_BOARD_CANNOT_CLOSE);
  EXPECT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), WARNING_BOARD_NOT_OPEN);
  EXPECT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_BOARD_NOT_OPEN);
}

TEST_F(OpenBoardReset, AResetLeavesTheBoardOpenAndIdle) {
  const NumberAnswer idle = getNumber(0, CMD_ACQ_STATE);
  (void)api().SetParam_i32(0, CMD_RESET_BOARD, 0);
  EXPECT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  const NumberAnswer state = getNumber(0, CMD_ACQ_STATE);
  EXPECT_EQ(state.result, idle.result);
  EXPECT_EQ(state.value, idle.value) << "no acquisition runs";
}

}  // namespace
}  // namespace korva_host
