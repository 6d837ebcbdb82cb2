// The AI channel expander and the value record of the text setters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "ApiErrorCodes.h"

namespace {

// One request to the expander, with the return code and the whole list expected back. Each request
// starts with a list holding 77, so an empty expected list also shows that a refused selector
// clears what the caller passed in.
struct ExpandCase {
  int32_t board;
  int32_t channel;
  int result;
  std::vector<int32_t> list;
};

TEST(AiChannelAccess, SelectorsExpandToTheDescribedChannels) {
  // Board 3 declares four channels, so 100000 gives 0 to 3 and channel 4 is the first one refused.
  // 100001 gives the stored group in its own order, 2 before 0.
  g_boardProps[3] = BOARD_PROP{};
  g_boardProps[3].FeatureInfo.Declared.AI = 4;
  g_boardProps[3].ChannelGroups.AI = {2, 0};
  g_boardProps[4] = BOARD_PROP{};
  const ExpandCase cases[] = {
      {3, 100000, 0, {0, 1, 2, 3}},
      {3, 100001, 0, {2, 0}},
      {3, 3, 0, {3}},
      {3, 4, ERR_AI_CHANNEL_NOT_VALID, {}},
      {3, -1, ERR_AI_CHANNEL_NOT_VALID, {}},
      {4, 100000, 0, {}},
      {4, 100001, 0, {}},
      {129, 0, ERR_BOARD_NOT_FOUND, {}},
      {-1, 0, ERR_BOARD_NOT_FOUND, {}},
  };
  for (const ExpandCase& c : cases) {
    std::vector<int32_t> list = {77};
    EXPECT_EQ(expandAIChannelList(list, c.board, c.channel), c.result) << c.board << "/" << c.channel;
    EXPECT_EQ(list, c.list) << c.board << "/" << c.channel;
  }
  // The property table is global, so board 3 is emptied again for the tests that run after this
  // one.
  g_boardProps[3] = BOARD_PROP{};
}

TEST(AiChannelAccess, AValueRecordStartsWithoutUnitsAndSelections) {
  BOARD_AI_CHANNEL_PROP record;
  // The fields start with values other than the expected ones. RangeMax must keep its 7, because
  // the initialisation resets just a part of the record.
  record.DutyCycle = {5.0f, 0x90000u};
  record.SensorSupply = {1.0f, 0x10000u};
  record.RangeDefNode = {3, 1.0f};
  record.RangeMax = 7.0f;
  initAiChannelPropValues(record);
  EXPECT_EQ(record.DutyCycle.Val, 0.0f);
  EXPECT_EQ(record.DutyCycle.Unit, 0xFFFF0000u);
  EXPECT_EQ(record.SensorSupply.Unit, 0xFFFF0000u);
  EXPECT_EQ(record.RangeDefNode.Index, -1);
  // NaN compares unequal even to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(record.RangeDefNode.Value));
  EXPECT_EQ(record.RangeMax, 7.0f);
}

}  // namespace
