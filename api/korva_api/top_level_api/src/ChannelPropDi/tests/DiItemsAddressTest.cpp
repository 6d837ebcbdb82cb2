// The digital record setters called directly: every one refuses a board or
// line outside the records before it reads or writes one, the mode, "Used"
// and "direction" setters too.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "ChannelPropDi.h"

namespace {

TEST(DigitalItems, EverySetterChecksTheBoardAndTheLine) {
  using Setter = int (*)(int, int, BOARD_DI_CHANNEL_PROP);
  const Setter setters[] = {
      SetChannelPropDiMode,   SetChannelPropDiUsed,      SetChannelPropDiDirection,        SetChannelPropDiThreshold,
      SetChannelPropDiFilter, SetChannelPropDiReTrigger, SetChannelPropDiSampleRateDivider};
  BOARD_DI_CHANNEL_PROP requested{};
  requested.Used = 1;
  requested.Mode = 1;
  for (const Setter set : setters) {
    EXPECT_EQ(set(0, -1, requested), ERR_DI_CHANNEL_NOT_VALID);
    EXPECT_EQ(set(0, 64, requested), ERR_DI_CHANNEL_NOT_VALID);
    EXPECT_EQ(set(-1, 0, requested), ERR_BOARD_NOT_FOUND);
    EXPECT_EQ(set(129, 0, requested), ERR_BOARD_NOT_FOUND);
  }
  EXPECT_EQ(g_boardProps[0].DiChnProp[0].Used, 0) << "nothing written";
}

}  // namespace
