// The string command router over the small test tables: single calls,
// fan-out over boards and channels with the result document, the merge of
// results, the call forms and the API-level targets.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "KorvaConfig.h"
#include "router_test_support.h"

namespace {

using router_test::HandlerCall;
using router_test::RouterTest;
using router_test::script;

std::vector<std::pair<int32_t, int32_t>> visited() {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const HandlerCall& call : script().calls) pairs.emplace_back(call.board, call.channel);
  return pairs;
}

using Visits = std::vector<std::pair<int32_t, int32_t>>;

class Router : public RouterTest {};

TEST_F(Router, SingleChannelGetAnswersTheGettersTextWithoutDocument) {
  script().answers[{1, 2}] = "<used>5</used>";
  std::string value = "input";
  EXPECT_EQ(InternalGetParamStruct_str("BoardId1/AI2", "Used", value), 0);
  EXPECT_EQ(value, "<used>5</used>");
  ASSERT_EQ(script().calls.size(), 1u);
  EXPECT_EQ(script().calls[0].value, "input");
}

TEST_F(Router, FanOutOverTwoBoardsAndTwoChannelsBuildsOneDocument) {
  useBoards({{2, 0}, {2, 0}});
  script().answers[{0, 1}] = "<Used><A>1</A><B/></Used>";  // named like the item: children copied
  script().answers[{1, 0}] = "<Other x=\"1\"/>";           // another root: copied whole
  std::string value = "in";
  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/AIAll", "Used", value), 0);
  EXPECT_EQ(value,
            "<Used><BoardId0><AI0>b0c0</AI0><AI1><A>1</A><B/></AI1></BoardId0>"
            "<BoardId1><AI0><Other x=\"1\"/></AI0><AI1>b1c1</AI1></BoardId1></Used>");
  EXPECT_EQ(visited(), (Visits{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  for (const HandlerCall& call : script().calls) EXPECT_EQ(call.value, "in");  // every call starts from the input
}

TEST_F(Router, GroupsListTheirChannelsAndKindsWithoutSegmentWriteIntoTheBoardElement) {
  std::string value;
  EXPECT_EQ(InternalGetParamStruct_str("BoardId0/AIGrp", "used", value), 0);
  EXPECT_EQ(value, "<used><BoardId0><AI0>b0c0</AI0></BoardId0></used>");
  setChannelCount(TargetKind::UART, 1);
  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/UARTAll", "used", value), 0);
  EXPECT_EQ(value, "<used><BoardId0>b0c0</BoardId0><BoardId1>b1c0</BoardId1></used>");
}

// Two channels on one board; the first and the second call's codes and the
// merged result, the same for get and set.
TEST_F(Router, ResultsMergeFirstErrorLaterWarningOrError) {
  const struct {
    int first;
    int second;
    int merged;
  } cases[] = {
      {0, 0, 0},
      {-100005, 0, -100005},
      {0, -100005, -100005},
      {-100005, -100011, -100011},
      {100010, -100005, 100010},
      {-100005, 100010, 100010},
      {100010, 100011, 100010},
      {100011, 0, 100011},  // a later success does not hide an earlier error
  };
  useBoards({{2, 0}});
  for (const auto& c : cases) {
    script().codes = {{{0, 0}, c.first}, {{0, 1}, c.second}};
    std::string value = "x";
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0/AIAll", "used", value), c.merged) << c.first << "," << c.second;
    if (c.merged > 0) {
      EXPECT_EQ(value, "");
    }
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AIAll", "used", "1"), c.merged) << c.first << "," << c.second;
  }
}

TEST_F(Router, ChannelListFailuresAreReported) {
  useBoards({{4, 0}, {2, 0}});
  std::string value;
  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/AI3", "used", value), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(value, "");
  EXPECT_EQ(visited(), (Visits{{0, 3}}));

  script() = {};
  useBoards({{2, 0}, {2, 0}});
  EXPECT_EQ(InternalSetParamStruct_str("BoardIdAll/AI3", "used", "1"), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_TRUE(script().calls.empty());
}

TEST_F(Router, SelectorModes) {
  std::string value;
  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/AI0", "refused", value), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AIAll", "refused", "1"), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(InternalGetParamStruct_str("BoardId0/AIAll", "nocallback", value), ERR_INTERNAL_ERROR);
  EXPECT_EQ(InternalSetParamStruct_str("BoardIdAll/AI0", "badmode", "1"), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(script().calls.empty());

  // Passed on: the handler sees the selectors, and no document is built.
  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/AIAll", "passed", value), 0);
  EXPECT_EQ(value, "b100010c100000");
  EXPECT_EQ(visited(), (Visits{{kAllBoards, kAllChannels}}));
}

TEST_F(Router, ItemsNoTableKnows) {
  std::string value = "x";
  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/AIAll", "nosuchitem", value), ERR_AI_ITEM_NOT_VALID);
  EXPECT_EQ(value, "");
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/CNT0", "nosuchitem", "1"), ERR_CNT_ITEM_NOT_VALID);
  EXPECT_EQ(InternalGetParamStruct_str("BoardId0/channelall", "nosuchitem", value), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(InternalGetParamStruct_str("BoardId0/AcqProp", "used", value), ERROR_ACQUISITION_ITEM_NOT_VALID);
  EXPECT_EQ(InternalGetParamStruct_str("BoardId0/Nowhere", "used", value), ERR_TARGET_UNKNOWN);
  EXPECT_TRUE(script().calls.empty());
  // Shared rows answer on a target kind without table of its own.
  EXPECT_EQ(InternalGetParamStruct_str("BoardId0/channelall", "tedsreadex", value), 0);
  EXPECT_EQ(script().calls.size(), 4u);
}

TEST_F(Router, SetOnAllChannelKindsRepeatsPerKindAndKeepsTheFirstError) {
  useBoards({{2, 1}});
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/channelall", "onlyai", "7"), ERR_CNT_ITEM_NOT_VALID);
  EXPECT_EQ(visited(), (Visits{{0, 0}, {0, 1}}));
  script() = {};
  // Both kinds with rows: AI then CNT channels; kinds without rows
  // contribute their item codes.
  EXPECT_EQ(InternalSetParamStruct_str("BoardIdAll/ChannelAll", "used", "7"), ERR_DI_ITEM_NOT_VALID);
  EXPECT_EQ(visited(), (Visits{{0, 0}, {0, 1}, {0, 0}}));
}

TEST_F(Router, CallForms) {
  std::string value = "typed";
  EXPECT_EQ(InternalGetParamStruct_str("BoardId0/AI1", "GainX", value), 0);
  EXPECT_EQ(value, "GainX");  // form 2: the item as written

  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/AIAll", "form4", value), 0);
  EXPECT_EQ(script().lastTarget.nNo, kAllBoards);  // parsed values, selectors unchanged
  EXPECT_EQ(script().lastSubTarget.nNo, kAllChannels);
  EXPECT_EQ(script().lastSubTarget.keyword, "aiall");

  value = "input";
  EXPECT_EQ(InternalGetParamStructEx_str("BoardId0/AI0", "form5", "argument", value), 0);
  EXPECT_EQ(value, "argument");
  value = "input";
  EXPECT_EQ(InternalGetParamStructEx_str("BoardId0/AI0", "form5", "", value), 0);
  EXPECT_EQ(value, "input");

  script() = {};
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AI0", "readonly", "1"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AI1", "gain7", "v"), 0);
  ASSERT_EQ(script().calls.size(), 1u);
  EXPECT_EQ(script().calls[0].item, "gain7");
  EXPECT_EQ(script().calls[0].value, "v");
}

// A prefix row sees items that are no element names; the result document
// is named so that it parses, and keeps a valid item as written.
TEST_F(Router, ResultDocumentOfAnItemThatIsNoNameStillParses) {
  struct NamedRoot {
    const char* item;
    const char* root;
  } cases[] = {{"GainHigh", "GainHigh"}, {"gain x y", "gain_x_y"}, {"gain<b>", "gain_b_"}, {"gain:a:b", "gain_a_b"}};
  for (const NamedRoot& c : cases) {
    std::string value;
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0/AIAll", c.item, value), 0) << c.item;
    pugi::xml_document parsed;
    EXPECT_TRUE(parsed.load_string(value.c_str())) << value;
    EXPECT_STREQ(parsed.document_element().name(), c.root) << value;
    EXPECT_EQ(parsed.document_element().child("BoardId0").child("AI3").text().as_string(), std::string(c.item));
  }
}

TEST_F(Router, LengthOfTheAnswer) {
  EXPECT_EQ(InternalGetParamStruct_strLEN("BoardId0/AI0", "used", nullptr), ERR_PARAM_INVALID);
  EXPECT_TRUE(script().calls.empty());
  int32_t length = -1;
  EXPECT_EQ(InternalGetParamStruct_strLEN("BoardId0/AI0", "used", &length), 0);
  EXPECT_EQ(length, 4);  // "b0c0"
  script().codes[{0, 0}] = -100005;
  EXPECT_EQ(InternalGetParamStruct_strLEN("BoardId0/AI0", "used", &length), -100005);
  EXPECT_EQ(length, 4);
  script().codes[{0, 0}] = 100010;
  EXPECT_EQ(InternalGetParamStruct_strLEN("BoardId0/AI0", "used", &length), 100010);
  EXPECT_EQ(length, 0);
}

TEST_F(Router, LibraryTargetsGoToTheApiLevelProperties) {
  ASSERT_TRUE(KorvaConfig::getInstance().hasKey("log/level"));
  std::string value;
  EXPECT_EQ(InternalGetParamStruct_str("Driver/API/config/log", "LEVEL", value), 0);
  EXPECT_EQ(value, KorvaConfig::getInstance().getValue("log/level"));
  EXPECT_EQ(InternalGetParamStruct_str("System", "BoardCount", value), 0);
  EXPECT_EQ(value, "2");
  EXPECT_EQ(InternalGetParamStruct_str("Driver/API", "nothing", value), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(InternalSetParamStruct_str("system", "BoardCount", "3"), ERR_INTERNAL_ERROR);  // read-only
  // The system folders belong to another table, not to the API-level rows.
  EXPECT_EQ(InternalGetParamStruct_str("System/Log", "path", value), 0);
  EXPECT_EQ(value, "path");
}

}  // namespace
