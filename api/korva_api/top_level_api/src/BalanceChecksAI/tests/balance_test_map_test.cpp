// The test map of the balance checks and the choice and set-up of each
// round, over a fake board source and a fake settings sink.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BalanceChecksAI.h"
#include "BoardProp.h"
#include "Property.h"
#include "vmpxi_api_codes.h"

namespace {

using namespace balance;

// Shared by the range builders and the expected values, so that both sides compare the same unit
// code.
const std::uint32_t kV = unitFromName("V");

// Only the text and the value are filled. Tests that need the volt text or the flags get their
// ranges from rangesFromProperty instead.
RANGEINFO rangeOf(const char* text, float volts) {
  RANGEINFO info;
  info.sRange = text;
  info.RangeValue = VALUEUNIT{volts, kV};
  return info;
}

// Board 0 with channels 0..3, two calibration ranges each.
struct FakeSource : TestMapSource {
  // The defaults describe an idle board whose channels can all be shorted and none of which needs
  // a sensor balance. A test changes just the fields it is about, before it calls prepareTestMap.
  int boardCount = 1;
  bool isAcquiring = false;
  std::set<int> used{0};
  std::set<int> sensorChannels;
  std::set<int> notShorted;
  std::set<int> rangesFail;
  std::vector<RANGEINFO> ranges{rangeOf("10 V", 10.0f), rangeOf("1 V", 1.0f)};
  int highPassResult = 0;
  float lowest = 0.0f;
  float highest = 1.0f;
  std::vector<float> offsetKeys;

  // An index at or above boardCount gives an empty list rather than an error, so asking for board
  // 1 with one board ends in an empty map.
  std::vector<std::int32_t> boards(int n) override {
    if (n == 100010) return {0};
    return n < boardCount ? std::vector<std::int32_t>{n} : std::vector<std::int32_t>{};
  }
  // 100000 fans out to all four channels, and another number is taken as the channel itself
  // without a range check.
  std::vector<std::int32_t> channels(int, int n) override {
    if (n == 100000) return {0, 1, 2, 3};
    return {n};
  }
  bool acquiring(int) override { return isAcquiring; }
  bool channelUsed(int, int c) override { return used.count(c) != 0; }
  bool sensorUnbalance(int, int c) override { return sensorChannels.count(c) != 0; }
  // A channel listed in notShorted stays in the map, but its ranges are closed at once as invalid
  // tests.
  bool shortedCalibration(int, int c) override { return notShorted.count(c) == 0; }
  BoardTestInfo boardInfo(int) override { return {"4130-LV", "3", 35.5f, std::nanf("")}; }
  ChnProps settings(int, int) override {
    ChnProps props;
    props.InputType = "DIFF";
    props.Mode = "Voltage";
    return props;
  }
  // The ranges are handed out even when the call fails. A caller that looked at the list and not
  // at the return code would therefore keep a channel that the test expects to be left out.
  int calibrationRanges(int, int c, std::vector<RANGEINFO>& out) override {
    out = ranges;
    return rangesFail.count(c) ? ERR_INTERNAL_ERROR : 0;
  }
  std::vector<RANGEINFO> sensorRanges(int, int) override { return {rangeOf("5 V", 5.0f)}; }
  // The bounds are written only on success, as a failing query leaves the caller's variables
  // untouched.
  int highPassBounds(int, int, float& lo, float& hi) override {
    if (highPassResult == 0) {
      lo = lowest;
      hi = highest;
    }
    return highPassResult;
  }
  // The two offsets differ by a factor of ten so that a mix-up shows: 10 V gives 0.1 for DC and
  // 0.01 for AC.
  void storedOffsets(int, int, float volts, float& offset, float& offsetAC) override {
    offsetKeys.push_back(volts);
    offset = volts / 100.0f;
    offsetAC = volts / 1000.0f;
  }
};

// Flattens the cases group by group, so two ranges with an AC and a DC case each read 1, 2, 1, 2.
std::vector<int> couplings(const BalanceChannelEntry& channel) {
  std::vector<int> out;
  for (const BalanceRangeGroup& group : channel.rangeGroups)
    for (const TestCase& test : group.testCases) out.push_back(test.Coupling);
  return out;
}

// Coupling 1 is AC and 2 is DC. Bounds of 0 and 1 Hz give both cases per range, while 0.5 to 300
// Hz has no zero value and gives AC alone. When the bounds cannot be read, whatever the error
// code, DC alone remains and the call still returns 0.
TEST(TestMap, AmplifierCasesFollowTheHighPassValues) {
  struct Case {
    const char* name;
    int highPassResult;
    float lowest, highest;
    std::vector<int> couplings;
  };
  const Case cases[] = {
      {"ZeroAndOneHz", 0, 0.0f, 1.0f, {1, 2, 1, 2}},
      {"AllAboveZero", 0, 0.5f, 300.0f, {1, 1}},
      {"NoFilter", -121710, 0.0f, 0.0f, {2, 2}},
      {"OtherFailure", 100010, 0.0f, 0.0f, {2, 2}},
  };
  for (const Case& c : cases) {
    FakeSource source;
    source.highPassResult = c.highPassResult;
    source.lowest = c.lowest;
    source.highest = c.highest;
    BalanceCheckState state;
    EXPECT_EQ(prepareTestMap(state, 0, 100000, 3, 100, source), 0);
    EXPECT_EQ(state.eTestType, 3);
    EXPECT_EQ(state.averagingMs, 100);
    ASSERT_EQ(state.testMap.size(), 1u) << c.name;
    const BalanceBoardEntry& board = state.testMap.at(0);
    EXPECT_EQ(board.channels.size(), 4u) << c.name;  // idle: every addressed channel
    const BalanceChannelEntry& channel = board.channels.at(2);
    EXPECT_FALSE(channel.Done);
    EXPECT_EQ(couplings(channel), c.couplings) << c.name;
    const BalanceRangeGroup& group = channel.rangeGroups.at(0);
    EXPECT_EQ(group.range, "10 V");
    for (const TestCase& test : group.testCases) {
      // The source reports DIFF for the channel, so Short shows that an amplifier case replaces
      // the channel's own input type.
      EXPECT_EQ(test.ChannelInfo.ChnProps.InputType, "Short");
      EXPECT_EQ(test.Result, eTR_Pending);
      EXPECT_EQ(test.BoardName, "4130-LV");
      EXPECT_EQ(test.BaseTemp, 35.5f);
      EXPECT_EQ(test.ResultValues[14].Unit, UNIT_NONE);
      // Stored offsets by the range value in volts.
      EXPECT_FLOAT_EQ(test.StoredOffset, test.Coupling == 1 ? 0.01f : 0.1f);
    }
  }
}

// Each block has its own source and state, so a map built in one cannot hide a fault in the next.
TEST(TestMap, ChannelsAndBoardsThatAreLeftOutOrFinished) {
  {
    FakeSource source;
    source.isAcquiring = true;
    BalanceCheckState state;
    prepareTestMap(state, 0, 100000, 3, 100, source);
    EXPECT_EQ(state.testMap.at(0).channels.size(), 1u);  // only the used channel 0
  }
  {
    FakeSource source;
    BalanceCheckState state;
    prepareTestMap(state, 1, 100000, 3, 100, source);
    EXPECT_TRUE(state.testMap.empty());
  }
  {
    FakeSource source;
    BalanceCheckState state;
    // The old entry must go even though the new check adds nothing: no channel needs a sensor
    // balance yet, and a leftover board would be measured again.
    state.testMap[5];  // an earlier check's board
    prepareTestMap(state, 0, 100000, 4, 100, source);
    EXPECT_TRUE(state.testMap.empty());
    source.sensorChannels = {1};
    prepareTestMap(state, 0, 100000, 4, 100, source);
    ASSERT_EQ(state.testMap.at(0).channels.size(), 1u);
    const BalanceRangeGroup& group = state.testMap.at(0).channels.at(1).rangeGroups.at(0);
    // A sensor group carries no range text, and its single DC case keeps the channel's own input
    // type, unlike the amplifier cases.
    EXPECT_EQ(group.range, "");
    ASSERT_EQ(group.testCases.size(), 1u);
    EXPECT_EQ(group.testCases[0].Coupling, 2);
    EXPECT_EQ(group.testCases[0].ChannelInfo.ChnProps.InputType, "DIFF");
  }
  {
    FakeSource source;
    // Channel 1 cannot be shorted and channel 2 cannot list its ranges. The first stays with one
    // invalid case per range, so the result can show it, and the second is dropped from the map.
    source.notShorted = {1};
    source.rangesFail = {2};
    BalanceCheckState state;
    prepareTestMap(state, 0, 100000, 3, 100, source);
    const BalanceBoardEntry& board = state.testMap.at(0);
    EXPECT_EQ(board.channels.count(2), 0u);
    const BalanceChannelEntry& untestable = board.channels.at(1);
    ASSERT_EQ(untestable.rangeGroups.size(), 2u);
    for (const BalanceRangeGroup& group : untestable.rangeGroups) {
      EXPECT_TRUE(group.Done);
      ASSERT_EQ(group.testCases.size(), 1u);
      EXPECT_EQ(group.testCases[0].Result, eTR_InvalidTest);
    }
    // An empty list that was read without error is not a failure: the channel is kept, has no
    // groups and is Done from the start, so no round waits for it.
    source.ranges.clear();
    prepareTestMap(state, 0, 0, 3, 100, source);
    EXPECT_TRUE(state.testMap.at(0).channels.at(0).Done);
    EXPECT_TRUE(state.testMap.at(0).channels.at(0).rangeGroups.empty());
  }
}

// The range text keeps the sign and unit of the property, while the value is the magnitude in
// volts: -2.5 mV becomes 0.0025.
TEST(CalibrationRanges, TextsAndValuesInVolts) {
  Prop::Property range;
  range.attributes.setText("Unit", "mV");
  range.appendValue(Prop::ValueVariant(100.0f));
  range.appendValue(Prop::ValueVariant(-2.5f));
  std::vector<RANGEINFO> ranges;
  ASSERT_EQ(rangesFromProperty(range, ranges), 0);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].sRange, "100 mV");
  EXPECT_EQ(ranges[0].RangeValue.Unit, 0x10000u);
  EXPECT_FLOAT_EQ(ranges[0].RangeValue.Val, 0.1f);
  EXPECT_EQ(ranges[0].sRangeValue, "0.1 V");
  EXPECT_TRUE(ranges[0].NoGain);
  EXPECT_TRUE(ranges[0].OffsetTest);
  EXPECT_FLOAT_EQ(ranges[1].RangeValue.Val, 0.0025f);

  Prop::Property volts;
  volts.attributes.setText("Unit", "V");
  volts.appendValue(Prop::ValueVariant(-10.0f));
  // The list still holds the two mV ranges here. Finding -10 V at index 0 shows that the call
  // replaces the list instead of appending to it.
  ASSERT_EQ(rangesFromProperty(volts, ranges), 0);
  EXPECT_EQ(ranges[0].sRange, "-10 V");
  EXPECT_FLOAT_EQ(ranges[0].RangeValue.Val, 10.0f);
  EXPECT_EQ(ranges[0].sRangeValue, "10 V");

  // Without a Unit attribute the number cannot be turned into volts, so the call fails rather than
  // assuming a unit.
  Prop::Property noUnit;
  noUnit.appendValue(Prop::ValueVariant(1.0f));
  EXPECT_EQ(rangesFromProperty(noUnit, ranges), ERR_INTERNAL_ERROR);
}

// Limits of equal size and opposite sign shorten to one magnitude, so -5 and 5 read "5 V". Other
// pairs are written out with both ends, even when one of them is 0.
TEST(SensorRangeText, SymmetricAndOneSidedRanges) {
  struct Case {
    float lo, hi;
    const char* text;
  };
  for (const Case& c : {Case{-5, 5, "5 V"}, Case{0, 5, "0 V..5 V"}, Case{-5, 0, "-5 V..0 V"}}) {
    BOARD_AI_CHANNEL_PROP record;
    record.RangeMin = c.lo;
    record.RangeMax = c.hi;
    record.RangeUnit = kV;
    RANGEINFO info;
    ASSERT_EQ(getRangeInfo(0, 0, &record, &info, 4), 0);
    EXPECT_EQ(info.sRange, c.text);
    EXPECT_EQ(info.RangeValue.Unit, kV);
  }
  BOARD_AI_CHANNEL_PROP record;
  EXPECT_EQ(getRangeInfo(0, 0, &record, nullptr, 4), ERR_INTERNAL_ERROR);
}

// The whole text has to be the number. A trailing unit or a leading blank gives NaN, although
// strtof alone would accept both.
TEST(Temperatures, OnlyAPlainNumberIsATemperature) {
  EXPECT_FLOAT_EQ(temperatureFromText("35.5"), 35.5f);
  EXPECT_FLOAT_EQ(temperatureFromText("-3"), -3.0f);
  for (const char* text : {"35.5 C", "", "NA", " 35.5"}) EXPECT_TRUE(std::isnan(temperatureFromText(text))) << text;
}

// The range is converted to volts first: 100 mV is 0.1 V, and two percent of that is 0.002. A unit
// that does not convert to volts gives a limit of 0.
TEST(Limits, TwoPercentOfTheRangeInVolts) {
  EXPECT_FLOAT_EQ(amplifierLimit(VALUEUNIT{10.0f, kV}), 0.2f);
  EXPECT_FLOAT_EQ(amplifierLimit(VALUEUNIT{100.0f, unitFromName("mV")}), 0.002f);
  EXPECT_EQ(amplifierLimit(VALUEUNIT{10.0f, unitFromName("Hz")}), 0.0f);
}

// Keeps the settings in call order, so a test can check the sequence as well as the values.
struct FakeSink : ChannelSetupSink {
  std::vector<std::string> steps;  // "AI<n> item=value"
  std::vector<std::uint32_t> updates;
  int updateResult = 0;
  std::string highPassValue = "0.5 Hz";
  int setText(const std::string& target, const std::string& item, const std::string& value) override {
    // Cuts the board part off, so "BoardId0/AI0" is recorded as "AI0". Without a slash, find
    // returns npos, npos + 1 wraps to 0 and the whole target is kept.
    steps.push_back(target.substr(target.find('/') + 1) + " " + item + "=" + value);
    return 0;
  }
  int update(int, std::uint32_t command, std::int32_t) override {
    updates.push_back(command);
    return updateResult;
  }
  std::string highPass(int coupling, int, int) override {
    return coupling == 1 ? highPassValue : coupling == 2 ? "0 Hz" : "";
  }
};

// Plays the check round by round without hardware: next() sets up a case, the test writes a Result
// in place of the measurement, and the following next() chooses from it.
struct Round : testing::Test {
  BalanceCheckState state;
  background::AvgDataAcq_tag record;
  FakeSink sink;
  std::vector<std::string> names;

  // Each channel needs its averager before the first round, because the set-up resets it and some
  // tests add samples to it directly.
  void SetUp() override {
    for (int c : {0, 1}) {
      record.admins["AI" + std::to_string(c)].averager = std::make_shared<background::Int64RawSampleAverager>();
    }
  }
  void build(int type, std::set<int> sensorChannels = {0}) {
    FakeSource source;
    source.sensorChannels = sensorChannels;
    prepareTestMap(state, 0, 0, type, 100, source);
  }
  // Returns a reference into the map, so a Result written through it is what the next round sees.
  // Adding groups or cases to the channel can invalidate it.
  TestCase& testCase(int channel, int group, int index = 0) {
    return state.testMap.at(0).channels.at(channel).rangeGroups.at(group).testCases.at(index);
  }
  // Gives the channels armed for this round, such as "AI0;AI1;", or an empty text when nothing is
  // left. The call has to return 0 even when an update fails, since that is reported in the cases.
  std::string next() {
    names.clear();
    EXPECT_EQ(setupNextTestCase(&record, names, state, sink), 0);
    std::string joined;
    for (const std::string& n : names) joined += n + ";";
    return joined;
  }
};

TEST_F(Round, AnAmplifierChannelRunsItsCasesGroupByGroup) {
  build(3);
  // Pairs of group and case: AC and DC of the first range both run before the second range starts.
  const std::pair<int, int> order[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const auto& [group, index] : order) {
    EXPECT_EQ(next(), "AI0;");
    TestCase& test = testCase(0, group, index);
    EXPECT_EQ(test.Result, eTR_InProgress);
    // The record points at the case inside the map, not at a copy, so an evaluation through the
    // record lands in the map.
    EXPECT_EQ(record.admins["AI0"].testCase, &test);
    test.Result = eTR_Success;
  }
  // Cleared so that the last call stands alone: with all cases finished it marks the channel Done
  // and sends no update to the board.
  sink.updates.clear();
  EXPECT_EQ(next(), "");
  EXPECT_TRUE(state.testMap.at(0).channels.at(0).Done);
  EXPECT_TRUE(sink.updates.empty());
}

TEST_F(Round, TheAmplifierSetUpShortsTheInputAndSetsTheLimit) {
  build(3);
  // Leftovers of an earlier round. If they survived the set-up, the new case would start with an
  // old overload and a foreign sample in its mean.
  record.admins["AI0"].overload = true;
  record.admins["AI0"].averager->add(5);
  next();
  EXPECT_FALSE(record.admins["AI0"].overload);
  EXPECT_EQ(record.admins["AI0"].averager->count, 0u);
  const std::vector<std::string> expected = {
      "AI0 Mode=Calibration", "AI0 InputType=Short", "AI0 iirfilter_val=300 Hz", "AI0 hpfilter_val=0.5 Hz",
      "AI0 range=10 V",       "AI0 Excitation=",     "AI0 inputoffset=0 V"};
  EXPECT_EQ(sink.steps, expected);
  EXPECT_FLOAT_EQ(testCase(0, 0).Limit, 0.2f);
  // The texts only take effect with the updates, and the channel's parameters go out before the
  // reference's.
  EXPECT_EQ(sink.updates, (std::vector<std::uint32_t>{CMD_UPDATE_PARAM_AI, CMD_UPDATE_PARAM_AREF}));
}

TEST_F(Round, ABridgeResistanceIsSetOnlyWhenTheChannelUsesOne) {
  TestCase test;
  test.eTestType = 4;
  test.Coupling = 2;
  test.ChannelInfo.Range = rangeOf("5 V", 5.0f);
  // BridgeRes is still unset in this first run, so no bridgeres step may appear. The second run
  // sets it and expects the step.
  setupChanelOffsetTest(&test, sink);
  for (const std::string& step : sink.steps) EXPECT_EQ(step.find("bridgeres"), std::string::npos) << step;
  sink.steps.clear();
  test.ChannelInfo.ChnProps.BridgeRes = "350 Ohm";
  setupChanelOffsetTest(&test, sink);
  EXPECT_NE(std::find(sink.steps.begin(), sink.steps.end(), "AI0 bridgeres=350 Ohm"), sink.steps.end());
}

TEST_F(Round, ASensorChannelStopsAtItsFirstSuccessAndMovesOnAfterAnOverload) {
  FakeSource source;
  source.sensorChannels = {0, 1};
  prepareTestMap(state, 0, 100000, 4, 100, source);
  // Three sensor groups on channel 0 and 1 (one range each in the fake:
  // give channel 0 two more).
  BalanceChannelEntry& zero = state.testMap.at(0).channels.at(0);
  // The groups are added before the first round because the record keeps pointers to the cases,
  // and growing the list later could move them.
  zero.rangeGroups.push_back(zero.rangeGroups[0]);
  zero.rangeGroups.push_back(zero.rangeGroups[0]);
  state.testMap.at(0).channels.erase(2);
  state.testMap.at(0).channels.erase(3);
  EXPECT_EQ(next(), "AI0;AI1;");
  // The overload sends channel 0 on to its next group, while the success ends channel 1, so the
  // next round arms AI0 alone.
  testCase(0, 0).Result = eTR_Overload;
  testCase(1, 0).Result = eTR_Success;
  EXPECT_EQ(next(), "AI0;");
  EXPECT_EQ(testCase(0, 1).Result, eTR_InProgress);
  EXPECT_TRUE(state.testMap.at(0).channels.at(1).Done);
  testCase(0, 1).Result = eTR_Success;
  EXPECT_EQ(next(), "");
  EXPECT_TRUE(zero.Done);
  // The third group was never needed: the channel is Done with this case still pending, so Done
  // does not mean that each case was measured.
  EXPECT_EQ(testCase(0, 2).Result, eTR_Pending);
}

TEST_F(Round, AFailingUpdateMarksTheRoundsCasesAsSetupErrors) {
  build(3);
  // The settings themselves succeed and only the update fails, which is enough to end the case.
  sink.updateResult = 100010;
  next();
  EXPECT_EQ(testCase(0, 0).Result, eTR_SetupError);
  // Nothing evaluates a case that was never set up.
  record.admins["AI0"].averager->add(0);
  // The averager holds a sample, so an evaluation would have data to work on. The set-up error has
  // to survive it.
  ProcessBalanceResults(&record);
  EXPECT_EQ(testCase(0, 0).Result, eTR_SetupError);
}

TEST_F(Round, WithoutRecordOrEntry) {
  build(3);
  EXPECT_EQ(setupNextTestCase(nullptr, names, state, sink), ERR_PARAM_INVALID);
  // Without an entry for the channel the case is still marked as in progress, but no name is
  // returned for arming.
  record.admins.clear();
  EXPECT_EQ(next(), "");
  EXPECT_EQ(testCase(0, 0).Result, eTR_InProgress);
}

}  // namespace
