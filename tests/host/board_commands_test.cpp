// Numeric commands on the boards of a forced simulation before any board
// is opened: the acquisition and raw register commands refuse a closed
// board, and board numbers must name a simulated board.
#include "sim_support.h"

namespace korva_host {
namespace {

// A raw register command carries the register offset in the high half of
// the command word.
constexpr int32_t rawRegister(int32_t barCommand, uint32_t offset) {
  return static_cast<int32_t>((offset << 16) | static_cast<uint32_t>(barCommand));
}
constexpr int32_t kBar1 = 0x0502;
constexpr uint32_t kDigitalBusRegister = 0x40B0;

class ClosedSimulatedBoards : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(twoSimulatedBoards());
    ASSERT_TRUE(started(start()));
  }
};

TEST_F(ClosedSimulatedBoards, CommandsOnABoardThatIsNotOpenAreRefused) {
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(api().SetParam_i32(0, rawRegister(kBar1, kDigitalBusRegister), 6), ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(getNumber(1, rawRegister(kBar1, kDigitalBusRegister)).result, ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(getNumber(0, CMD_ACQ_STATE).result, ERR_BOARD_NOT_OPEN);
}

TEST_F(ClosedSimulatedBoards, BoardNumbersBeyondTheSimulatedBoardsAreInvalid) {
  EXPECT_EQ(api().SetParam_i32(2, CMD_START_ACQUISITION, 0), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(api().SetParam_i32(-1, CMD_OPEN_BOARD, 0), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(getNumber(2, CMD_ACQ_STATE).result, ERR_INVALID_BOARD_NO);
}

}  // namespace
}  // namespace korva_host
