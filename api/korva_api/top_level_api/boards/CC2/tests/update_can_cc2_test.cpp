// The chassis controller's CAN termination on the board driver model:
// bit 8 x c + 4 of BAR1 0x602C by channel c's setting, the neighbours' bits
// as read, nothing written after a failed read and a failed write answered.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "KorvaIoctl.h"
#include "UpdateCanCC2.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

// Runs updateTermination on a modelled board and compares the register value it writes. One test
// goes through settings and channel numbers with a preloaded register; the other makes first the
// read and then the write fail. The request log is cleared before the call whose writes are
// counted, so the preparation cannot show up in it.
constexpr std::uint32_t kTermination = 0x602C;

class UpdateCanCC2Test : public BringUpFixture {
 protected:
  void SetUp() override {
    BringUpFixture::SetUp();
    boards[0]->setBarSize(1, 0x10000);
  }
};

TEST_F(UpdateCanCC2Test, TheChannelsBitFollowsItsTerminationAndTheOthersStay) {
  // In the first case bit 20 is added to 0xA5A5A5A5, which turns the byte 0xA5 into 0xB5 and
  // leaves the other three alone.
  const struct {
    const char* name;
    int channel;
    std::uint32_t termination;
    std::uint32_t before;
    std::uint32_t after;
  } cases[] = {
      {"CAN2 on", 2, 1, 0xA5A5A5A5, 0xA5B5A5A5},
      {"CAN2 off", 2, 0, 0xFFFFFFFF, 0xFFEFFFFF},
      {"CAN2 without support counts as off", 2, 0x7FFFFC00, 0x00100000, 0},
      {"CAN0 on", 0, 1, 0, 0x10},
      {"CAN3 on", 3, 1, 0x0FFFFFFF, 0x1FFFFFFF},
      {"channel 4 writes the value back", 4, 1, 0x12345678, 0x12345678},
      {"channel -1 writes the value back", -1, 1, 0x12345678, 0x12345678},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Channels 4 and -1 have no entry of their own in this test, so their setting is not stored.
    if (c.channel >= 0 && c.channel < 4) g_boardProps[0].CanChnProp[c.channel].Termination = c.termination;
    boards[0]->setReg(1, kTermination, c.before);
    boards[0]->clearRequests();
    EXPECT_EQ(param_update_can::ChassisController2().updateTermination(0, c.channel), ERR_NONE);
    // The comparison with a one-element list also proves that there was exactly one write.
    EXPECT_EQ(bar1Writes(kTermination), std::vector<std::uint32_t>{c.after});
  }
}

TEST_F(UpdateCanCC2Test, AFailedReadWritesNothingAndFailuresAreAnswered) {
  g_boardProps[0].CanChnProp[1].Termination = 1;
  boards[0]->setReg(1, kTermination, 0xFFFF0000);
  boards[0]->clearRequests();
  boards[0]->failCall(KORVA_BAR_GET);
  EXPECT_EQ(param_update_can::ChassisController2().updateTermination(0, 1), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(bar1Writes(kTermination).empty()) << "a guessed value would clear every other switch";
  EXPECT_EQ(boards[0]->reg(1, kTermination), 0xFFFF0000u);

  // The read must work again, or the call would end before it reaches the write.
  boards[0]->clearInjections();
  // 0xFFFF1000 is the preloaded 0xFFFF0000 with channel 1's bit 12 added, the very value the call
  // tries to write.
  boards[0]->refuseRegisterWrite(1, kTermination, 0xFFFF1000);
  EXPECT_EQ(param_update_can::ChassisController2().updateTermination(0, 1), ERR_INTERNAL_ERROR);
}

}  // namespace
}  // namespace board_init_test
