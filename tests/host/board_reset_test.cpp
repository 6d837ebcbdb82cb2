// The close and reset commands of a simulated 4130 LV through the exports:
// a second close does nothing, a reset leaves the board open, idle and
// with its description's buffer geometry.
#include "sim_support.h"

namespace korva_host {
namespace {

class OpenBoardReset : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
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

TEST_F(OpenBoardReset, AResetLeavesTheBoardOpenIdleAndWithItsDefaultGeometry) {
  const NumberAnswer size = getNumber(0, CMD_BUFFER_BLOCK_SIZE);
  const NumberAnswer count = getNumber(0, CMD_BUFFER_BLOCK_COUNT);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 500), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 300), ERR_NONE);
  (void)api().SetParam_i32(0, CMD_RESET_BOARD, 0);
  EXPECT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  const NumberAnswer state = getNumber(0, CMD_ACQ_STATE);
  EXPECT_EQ(state.result, ERR_NONE);
  EXPECT_EQ(state.value, 0) << "no acquisition runs";
  EXPECT_EQ(getNumber(0, CMD_BUFFER_BLOCK_SIZE).value, size.value);
  EXPECT_EQ(getNumber(0, CMD_BUFFER_BLOCK_COUNT).value, count.value);
}

}  // namespace
}  // namespace korva_host
