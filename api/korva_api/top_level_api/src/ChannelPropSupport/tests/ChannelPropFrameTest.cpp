// The frame's steps through the string router, on a table of test rows of
// the digital kind (the kinds' own rows come with their handlers): a
// refused selector calls no handler, the getter and setter steps run in
// their order, every call form reaches its handler, and markers print by
// name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "ChannelPropSupport.h"
#include "ChannelPropTestRows.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "korva_test/captured_dev_log.h"

namespace {

// Boards 0 and 1 are present, so BoardId5 is refused as a board and not as a channel.
constexpr int kFrameBoards = 2;
// Larger than the eight channels a board declares. Index 8 therefore has a record that can be
// checked for stray writes although its selector is refused, while 70 lies outside both.
constexpr int kFrameRecords = 64;
// The five codes differ from each other, so an expected result tells which step ended the call.
constexpr ChannelItemCodes kThresholdCodes{150310, 150311, 150312, -150310, -150311};

// The handlers and the field accessor append here, and the tests compare the sequence. The list is
// created on first use and lives on between tests, so SetUp has to clear it.
std::vector<std::string>& frameEvents() {
  static std::vector<std::string> events;
  return events;
}

float g_frameThreshold[kFrameBoards][kFrameRecords];
uint8_t g_frameUpdate[kFrameBoards][kFrameRecords];
// These two switches choose what the record setter hands to the frame: no node at all, or a node
// without values. When both apply, the missing node wins.
bool g_frameHasNode = true;
bool g_frameNodeEmpty = false;

// The threshold's node: the allowed values 1, 2.5 and 5.
const Prop::Property& frameNode() {
  // Built once and kept for the whole run, so the pointer given to the frame stays valid.
  static const Prop::Property node = [] {
    Prop::Property p;
    for (const float v : {1.0f, 2.5f, 5.0f}) p.values.push_back({Prop::ValueVariant(v), {}});
    return p;
  }();
  return node;
}

std::string frameAt(int board, int channel) { return std::to_string(board) + "/" + std::to_string(channel); }

// Logs every access, which makes visible when the frame fetches the field. A successful set
// fetches it twice, once in the string setter and once in the record setter.
float* frameThresholdField(int board, int channel) {
  frameEvents().push_back("field " + frameAt(board, channel));
  return &g_frameThreshold[board][channel];
}

// The getter prints a stored marker by the name found here: a threshold equal to kMarkerAuto reads
// back as "Auto", while 2.5 matches no row and prints as a number.
const CodeNameRow kFrameKeywords[] = {
    {0x10000u | 1, "Low"},
    {kMarkerParamNotKnown, "PARAM_NOT_KNOWN"},
    {kMarkerParamNotUsed, "PARAM_NOT_USED"},
    {kMarkerAuto, "Auto"},
    {kMarkerOff, "Off"},
    {kMarkerParamNotKnown, ""},
};

// Declared ahead because the item below points to this function and the function in turn uses the
// item.
int frameThresholdRecordSetter(int board, int channel, float value);

// The digital threshold's string setter is one of those that do not trace.
const ChannelFloatItem kFrameThreshold{
    kFrameRecords,         ERR_DI_CHANNEL_NOT_VALID,
    kFrameKeywords,        kThresholdCodes,
    frameThresholdField,   frameThresholdRecordSetter,
    Prop::kChannelDiscret, {"GetChannelPropDiThreshold_Str", nullptr, "SetChannelPropDiThreshold"}};

int frameThresholdRecordSetter(int board, int channel, float value) {
  // Logged before the frame runs, so the value is the one requested, not the rounded one. Without
  // a keyword table it prints as a number: 2 on channel 3 of board 0 gives "record 0/3 2".
  frameEvents().push_back("record " + frameAt(board, channel) + " " + formatChannelFloat(nullptr, value));
  static const Prop::Property kNoValues;
  const Prop::Property* node = g_frameNodeEmpty ? &kNoValues : &frameNode();
  // A null node is passed on as it is; the frame answers it with ERR_INTERNAL_ERROR and stores
  // nothing.
  return runChannelFloatRecordSetter(kFrameThreshold, board, channel, value, g_frameHasNode ? node : nullptr,
                                     &g_frameUpdate[board][channel]);
}

int setFrameThreshold(int board, int channel, const char* value) {
  frameEvents().push_back("set " + frameAt(board, channel));
  return runChannelFloatSetter(kFrameThreshold, board, channel, value);
}

int getFrameThreshold(int board, int channel, std::string& value) {
  frameEvents().push_back("get " + frameAt(board, channel));
  return runChannelFloatGetter(kFrameThreshold, board, channel, value);
}

// This form receives the item name as the caller wrote it, which a row matched by prefix needs to
// tell its items apart: "familyHigh" arrives whole.
int setFrameFamily(int board, int channel, const char* item, const char* value) {
  frameEvents().push_back("set2 " + frameAt(board, channel) + " " + item + "=" + value);
  return 0;
}

// Works on the selectors themselves, not on one board and channel, so an all-channels target
// arrives as a single call with its selector number.
int getFrameSelectors(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& value) {
  frameEvents().push_back("get4 " + std::to_string(target.nNo) + "/" + std::to_string(subTarget.nNo) + " " + item);
  value = "selectors";
  return 0;
}

int expandFrameChannels(std::vector<int32_t>& list, int32_t board, int32_t selector) {
  return expandDescribedChannels(list, board, selector, Prop::kChannelDiscret, ERR_DI_CHANNEL_NOT_VALID);
}

}  // namespace

// Has external linkage, unlike the handlers it registers. The rows are static and stay valid after
// the call.
void registerChannelFrameTestRows(PropertyTableBuilder& tables) {
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandFrameChannels};
  // Selectors pass through without expansion, so no expander is given. With kChannels a handler is
  // called for each single channel instead.
  static constexpr Fanout kSelectorsUnchanged{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  // The rows cover the cases of the router: a setter with a getter, a setter matched by prefix, a
  // getter alone, and "readonly", which can be called in neither direction.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm1>(setFrameThreshold, kChannels), callSpec<GetterForm1>(getFrameThreshold, kChannels),
       "threshold"},
      {callSpec<SetterForm2>(setFrameFamily, kChannels), kNoCall, "family", kMatchPrefix},
      {kNoCall, callSpec<GetterForm4>(getFrameSelectors, kSelectorsUnchanged), "selectors"},
      {kNoCall, kNoCall, "readonly"},
  };
  tables.add(TargetKind::Discret, kRows);
}

namespace {

// Gives each test two present boards with eight declared channels, default switches and an empty
// event list. No property model is set up, as the record setter supplies the node itself.
class ChannelFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    buildChannelPropTestTables();
    createBoardMgr();
    for (BOARD_PROP& record : g_boardProps) record = BOARD_PROP{};
    g_boardCount = kFrameBoards;
    for (int b = 0; b < kFrameBoards; ++b) {
      g_boardProps[b].UpdateState.BoardPresent = 1;
      g_boardProps[b].FeatureInfo.Declared.Discret = 8;
      for (int c = 0; c < kFrameRecords; ++c) {
        // 1 is an allowed value but not one the tests ask for, so a remaining 1 shows that nothing
        // was stored.
        g_frameThreshold[b][c] = 1.0f;
        g_frameUpdate[b][c] = 0;
      }
    }
    g_frameHasNode = true;
    g_frameNodeEmpty = false;
    frameEvents().clear();
  }
  void TearDown() override {
    releaseBoardMgr();
    for (BOARD_PROP& record : g_boardProps) record = BOARD_PROP{};
    g_boardCount = 0;
  }
  // Returns the text and hands the result code out through the reference, so a test can check both
  // from one call.
  static std::string get(const std::string& target, const std::string& item, int& result) {
    std::string value;
    result = InternalGetParamStruct_str(target, item, value);
    return value;
  }
};

TEST_F(ChannelFrame, ARefusedSelectorCallsNoHandler) {
  const struct {
    const char* target;
    int result;
  } cases[] = {
      {"BoardId0/Discret8", ERR_DI_CHANNEL_NOT_VALID},
      {"BoardId0/Discret70", ERR_DI_CHANNEL_NOT_VALID},
      {"BoardId5/Discret0", ERR_BOARD_NO_NOT_VALID},
  };
  for (const auto& c : cases) {
    // Setter and getter are both tried, as each expands its selectors through its own call entry.
    EXPECT_EQ(InternalSetParamStruct_str(c.target, "threshold", "2.5"), c.result) << c.target;
    int result = 0;
    get(c.target, "threshold", result);
    EXPECT_EQ(result, c.result) << c.target;
  }
  // The message is evaluated on failure alone, when the list has an entry, so front() is not
  // called on an empty list.
  EXPECT_TRUE(frameEvents().empty()) << frameEvents().front();
  EXPECT_EQ(g_frameThreshold[0][8], 1.0f);
  // A negative channel index never reaches a record either.
  std::vector<int32_t> list;
  EXPECT_EQ(expandFrameChannels(list, 0, -1), ERR_DI_CHANNEL_NOT_VALID);
  EXPECT_TRUE(list.empty());
}

TEST_F(ChannelFrame, SetterStepsRunInOrder) {
  // 2 is not among 1, 2.5 and 5 and is raised to 2.5; the result reports the adjustment although
  // the value was stored. The item name in capitals reaches the same row.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret3", "THRESHOLD", "2"), kThresholdCodes.adjusted);
  const std::vector<std::string> expected = {"set 0/3", "field 0/3", "record 0/3 2", "field 0/3"};
  EXPECT_EQ(frameEvents(), expected);
  EXPECT_EQ(g_frameThreshold[0][3], 2.5f);
  EXPECT_EQ(g_frameUpdate[0][3], 1);

  // Above the largest allowed value: the largest is stored and the result
  // is the item's too-high code.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret3", "threshold", "9"), kThresholdCodes.tooHigh);
  EXPECT_EQ(g_frameThreshold[0][3], 5.0f);
}

TEST_F(ChannelFrame, SetterRefusalsStopAtTheirStep) {
  // The marker is checked before the text is parsed: even "nonsense" yields the "not used" code
  // and not the "not valid" one.
  g_frameThreshold[0][1] = kNotUsedFloat;
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret1", "threshold", "nonsense"), kThresholdCodes.notUsed);
  EXPECT_EQ(frameEvents(), (std::vector<std::string>{"set 0/1", "field 0/1"}));

  // "nan" and "inf" are numbers to the C library's parser, so they need a refusal of their own;
  // the events show that the record setter is not reached.
  for (const char* text : {"nan", "inf", "x"}) {
    frameEvents().clear();
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret2", "threshold", text), kThresholdCodes.notValid) << text;
    EXPECT_EQ(frameEvents(), (std::vector<std::string>{"set 0/2", "field 0/2"})) << text;
  }
  EXPECT_EQ(g_frameThreshold[0][2], 1.0f);

  frameEvents().clear();
  g_frameHasNode = false;
  // The missing node is written also at the quietest level short of off,
  // behind the record setter's entry text.
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret2", "threshold", "5"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(g_frameThreshold[0][2], 1.0f);
  EXPECT_NE(log.all().find("Entering SetChannelPropDiThreshold( int nBoardNo = 0, int nChannelNo = 2, "
                           "BOARD_DI_CHANNEL_PROP DiChnProp = {...},) : Mode not found"),
            std::string::npos)
      << log.all();
}

// At LogFuncCalls the record setter and the rounding write their entry and
// exit lines in call order; the getter and the string setter (level 4, or
// untraced) write none.
TEST_F(ChannelFrame, RecordSetterAndRoundingTraceAtFunctionCalls) {
  korva_test::CapturedDevLog log(LogFuncCalls);
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret3", "threshold", "2"), kThresholdCodes.adjusted);
  // The getter runs inside the capture as well, so the count of four lines below also shows that
  // it traces nothing at this level.
  int result = -1;
  get("BoardId0/Discret3", "threshold", result);
  std::vector<std::string> scopes;
  for (const std::string& text : log.texts()) {
    // rfind with position 0 tests whether the text starts with the prefix.
    const bool scopeLine = text.rfind("Entering ", 0) == 0 || text.rfind("... exiting ", 0) == 0;
    // The router's own entry points trace as well.
    const bool frameStep = text.find("DiThreshold") != std::string::npos || text.find("Float") != std::string::npos ||
                           text.find("ProgMinMax") != std::string::npos;
    if (scopeLine && frameStep) scopes.push_back(text);
  }
  // Fatal on a mismatch, because the lines below index the four entries. The rounding's pair has
  // to lie inside the record setter's pair.
  ASSERT_EQ(scopes.size(), 4u) << log.all();
  EXPECT_EQ(scopes[0],
            "Entering SetChannelPropDiThreshold( int nBoardNo = 0, int nChannelNo = 3, "
            "BOARD_DI_CHANNEL_PROP DiChnProp = {...},) : ");
  // The pointer's address differs from run to run, so the text is checked on both sides of it.
  EXPECT_EQ(scopes[1].rfind("Entering AdjustFloatToHigher( uint8* pChangeFlag = 0 (0x", 0), 0u) << scopes[1];
  EXPECT_NE(scopes[1].find(" float fValueToSet = 2.000000, Property rProp = {...},) : "), std::string::npos)
      << scopes[1];
  EXPECT_EQ(scopes[2], "... exiting AdjustFloatToHigher.");
  EXPECT_EQ(scopes[3], "... exiting SetChannelPropDiThreshold.");
}

// A node without allowed values: the rounding's failed lookup is logged
// with the exception's text in the trace form, and nothing is stored.
TEST_F(ChannelFrame, AFailedRoundingLogsItsException) {
  g_frameNodeEmpty = true;
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret2", "threshold", "2"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(g_frameThreshold[0][2], 1.0f);
  EXPECT_EQ(g_frameUpdate[0][2], 0);
  std::string line;
  for (const std::string& text : log.texts()) {
    if (text.find("Exception: ") != std::string::npos) line = text;
  }
  const std::string what = " const char* e.what() = 'no allowed float value in the value list' (0x";
  const std::size_t at = line.find("Exception: " + what);
  // Fatal, because the position is used to cut the text next.
  ASSERT_NE(at, std::string::npos) << line;
  // The address and the closing "),", after the exception's text.
  const std::string tail = line.substr(at + std::string("Exception: ").size() + what.size());
  // 18 characters are 16 hex digits of the address and the two closing ones, so the check expects
  // addresses printed at 64-bit width. It also keeps the substr below within the text.
  ASSERT_EQ(tail.size(), 18u) << tail;
  EXPECT_EQ(tail.substr(16), "),") << tail;
}

TEST_F(ChannelFrame, AllChannelsFanOutOverTheDescribedCount) {
  // 5 is an allowed value, so no channel reports an adjustment and the result of the whole fan-out
  // is 0.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId1/discretall", "threshold", "5"), 0);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(g_frameThreshold[1][c], 5.0f) << c;
  // The first record past the declared eight, and below it one on the other board, show that the
  // fan-out stops at its target.
  EXPECT_EQ(g_frameThreshold[1][8], 1.0f);
  EXPECT_EQ(g_frameThreshold[0][0], 1.0f);
}

TEST_F(ChannelFrame, GetterPrintsValuesAndMarkers) {
  g_frameThreshold[0][4] = kNotUsedFloat;
  // The marker is stored as a float, as the field has no other type; the getter has to recognise
  // it in that form.
  g_frameThreshold[0][5] = static_cast<float>(kMarkerAuto);
  g_frameThreshold[0][6] = 2.5f;
  const struct {
    const char* target;
    const char* text;
  } cases[] = {{"BoardId0/Discret4", "PARAM_NOT_USED"}, {"BoardId0/Discret5", "Auto"}, {"BoardId0/Discret6", "2.5"}};
  for (const auto& c : cases) {
    // Starts at -1 so that the 0 checked below must come from the call.
    int result = -1;
    EXPECT_EQ(get(c.target, "threshold", result), c.text) << c.target;
    EXPECT_EQ(result, 0) << c.target;
  }
  EXPECT_EQ(frameEvents().front(), "get 0/4");
}

TEST_F(ChannelFrame, EveryCallFormReachesItsHandler) {
  EXPECT_EQ(InternalSetParamStruct_str("BoardId1/Discret7", "familyHigh", "on"), 0);
  int result = -1;
  EXPECT_EQ(get("BoardId1/discretall", "selectors", result), "selectors");
  EXPECT_EQ(result, 0);
  // The setter ran for board 1 and channel 7, while the unexpanded getter ran once with 100000,
  // the number "discretall" stands for.
  const std::vector<std::string> expected = {"set2 1/7 familyHigh=on", "get4 1/100000 selectors"};
  EXPECT_EQ(frameEvents(), expected);

  // Form 0: the item cannot be set or read this way.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/Discret0", "readonly", "1"), ERR_INTERNAL_ERROR);
  // The same item refuses differently by target: a single channel gives ERR_INTERNAL_ERROR, the
  // all-channels selector ERR_INVALID_CHANNEL_NO.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/discretall", "readonly", "1"), ERR_INVALID_CHANNEL_NO);
  get("BoardId0/Discret0", "readonly", result);
  EXPECT_EQ(result, ERR_INTERNAL_ERROR);
}

}  // namespace
