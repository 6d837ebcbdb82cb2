// The 5212 dACC's reference and AI channel updaters on a recording bus:
// what the exports cannot reach (another reference channel, a channel
// without a group bus) and a refused expander write.
#include <gtest/gtest.h>

#include "ARefUpdater_DAcc.h"
#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_5212_dACC.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

constexpr std::uint32_t kModeDisable = 10;

using Updaters5212dAccTest = BringUpFixture;

TEST_F(Updaters5212dAccTest, TheReferenceWritesItsByteAndReportsARefusedWrite) {
  g_boardProps[0].ARefChnProp.Mode = kModeDisable;
  param_update_a_ref::KorvaDAcc updater;
  EXPECT_EQ(updater.updateHardware(0, 1), ERR_AREF_CHANNEL_NOT_VALID);
  EXPECT_EQ(bus->log(), "") << "another reference touches nothing";
  EXPECT_EQ(updater.updateHardware(0, 0), 0);
  EXPECT_EQ(bus->log(), "S 72 01 00 P");
  bus->clear();
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x72; };
  EXPECT_EQ(updater.updateHardware(0, 0), ERR_SET_VALUE);
  EXPECT_EQ(updater.setCalPwm(0, 5), ERR_COMMAND_INVALID);
}

TEST_F(Updaters5212dAccTest, AChannelWithoutGroupBusIsReported) {
  paramupdateai::ChannelUpdateAI_5212_dACC updater(0);
  EXPECT_EQ(updater.updateADCLimitMonitor(8), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bus->log(), "") << "no monitor is written";
}

}  // namespace
}  // namespace board_init_test
