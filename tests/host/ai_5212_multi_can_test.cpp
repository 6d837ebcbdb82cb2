// The CAN channel of the 5212 MULTI standard variant through the exports:
// its termination switch, bit 3 of the PCA9554 on the bus of AI0, follows
// the channel's "Termination" with each CAN update.
#include <string>

#include "multi_5212_entries.h"

namespace korva_host {
namespace {

using namespace multi_5212;

constexpr int kAi0BusExpander = 0x70;
constexpr std::uint32_t kTerminationOff = 0x08;

using Multi5212Can = OneEntryTest;

TEST_F(Multi5212Can, TheTerminationSwitchFollowsTheSetting) {
  ASSERT_NO_FATAL_FAILURE(open(kStd));
  const std::uint32_t before = expander(kAi0BusExpander, channelBus(0), "Output");
  const struct {
    const char* termination;
    std::uint32_t bit;
  } cases[] = {{"True", 0}, {"False", kTerminationOff}, {"True", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.termination);
    ASSERT_EQ(setText("BoardId0/CAN0", "Termination", c.termination), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 100000), ERR_NONE);
    const std::uint32_t outputs = expander(kAi0BusExpander, channelBus(0), "Output");
    EXPECT_EQ(outputs & kTerminationOff, c.bit);
    EXPECT_EQ(outputs & ~kTerminationOff, before & ~kTerminationOff) << "the other switches as they were";
  }
}

}  // namespace
}  // namespace korva_host
