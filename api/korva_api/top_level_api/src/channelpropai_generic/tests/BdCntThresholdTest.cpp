// The effective threshold of a board counter from its stored levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ApiErrorCodes.h"
#include "BdCntThreshold.h"
#include "BoardProp.h"

namespace bdcnt_threshold_test {

void storeLevels(float threshold, float reTrigger) {
  g_boardProps[3].BdCntChnProp.Threshold = threshold;
  g_boardProps[3].BdCntChnProp.ReTrigger = reTrigger;
}

TEST(BdCntThreshold, TheThresholdAboveTheRetriggerLevelElseTwiceTheRetrigger) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float threshold;
    float reTrigger;
    float effective;
  } cases[] = {
      {2.5f, 1.0f, 2.5f}, {1.0f, 1.0f, 2.0f}, {0.5f, 1.0f, 2.0f}, {-1.0f, -2.0f, -1.0f}, {nan, 1.5f, 3.0f},
  };
  for (const auto& c : cases) {
    storeLevels(c.threshold, c.reTrigger);
    float effective = -7.0f;
    EXPECT_EQ(CheckBdCntThreshHold(3, 0, &effective), ERR_NONE) << c.threshold << " " << c.reTrigger;
    EXPECT_EQ(effective, c.effective) << c.threshold << " " << c.reTrigger;
  }
  storeLevels(1.0f, nan);
  float effective = -7.0f;
  EXPECT_EQ(CheckBdCntThreshHold(3, 15, &effective), ERR_NONE);
  EXPECT_TRUE(std::isnan(effective));
  g_boardProps[3] = BOARD_PROP{};
}

TEST(BdCntThreshold, OutOfRangeAddressesLeaveTheOutputAlone) {
  const struct {
    int board;
    int channel;
    int result;
  } cases[] = {{129, 0, ERR_BOARD_NOT_FOUND},
               {-1, 0, ERR_BOARD_NOT_FOUND},
               {0, 16, ERR_CNT_CHANNEL_NOT_VALID},
               {0, -1, ERR_CNT_CHANNEL_NOT_VALID}};
  for (const auto& c : cases) {
    float effective = -7.0f;
    EXPECT_EQ(CheckBdCntThreshHold(c.board, c.channel, &effective), c.result) << c.board << "/" << c.channel;
    EXPECT_EQ(effective, -7.0f);
  }
  EXPECT_EQ(CheckBdCntThreshHold(0, 0, nullptr), ERR_PARAM_INVALID);
}

}  // namespace bdcnt_threshold_test
