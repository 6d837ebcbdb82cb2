// The counter levels over a property model of board 0: the effective-level
// checks of a counter fed by an analog input, the channel threshold with
// limits taken from the AI range, and the levels of the counter signal
// sources with and without calculated limits, through the string router.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "CntThresHold.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"

namespace {

// Builds a board 0 out of the global record, the board manager and a property model, then drives
// the counter level functions against it, partly by direct calls and partly through parameter
// strings. One plain test checks the effective threshold as arithmetic without a board; the
// fixture tests share two counters and three named signal sources. SetUp fills the record and the
// model before a test body runs, and TearDown clears the record and releases the manager. Source
// levels are stored in CntChannelMap as percentages but read and set as text with a unit, so some
// tests compare both views.
constexpr float kNotUsed = 2147482624.0f;

// The property whose value carries the unit of the calculated levels.
int getTestRange(int, int, std::string& value) {
  value = "10 V";
  return 0;
}

// Registers the getter under AcqProp as "TestRange", the pair that the "range" settings of "Calc"
// refer to. The rows are static, so references to them stay valid after this function returns.
void registerLevelTestRows(PropertyTableBuilder& tables) {
  static constexpr Fanout kBoard{kSelectorRefused, nullptr, kSelectorRefused, nullptr};
  static constexpr PropertyTableEntry kRows[] = {{kNoCall, callSpec<GetterForm1>(getTestRange, kBoard), "TestRange"}};
  tables.add(TargetKind::AcqProp, kRows);
}

void setAttributes(Prop::Property& p, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  for (const auto& [name, text] : attributes) p.attributes.setText(name, text);
}

class CounterLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test row has to be in the tables, because reading a "Calc" level resolves its unit
    // through it.
    buildPropertyTables({registerCounterSignalSourceProperties, registerLevelTestRows});
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    g_boardProps[0] = BOARD_PROP{};
    g_boardProps[0].UpdateState.BoardPresent = 1;
    g_boardProps[0].FeatureInfo.Declared.CNT = 2;
    // Channel 0 is the one AI channel given a range, so the limits of -5 and 5 expected for
    // counter 0 come from here.
    g_boardProps[0].AiChnProp[0].RangeMin = -5.0f;
    g_boardProps[0].AiChnProp[0].RangeMax = 5.0f;
    auto model = std::make_shared<Prop::Board>(0);
    // Counter 0 is fed by an analog input, counter 1 by its own input;
    // counter 0's threshold may take the AI range.
    for (int c = 0; c < 2; ++c) {
      model->addChannel(c, Prop::kChannelCNT);
      Prop::ChannelElement* element = model->findChannelElement(c, Prop::kChannelCNT);
      element->properties.getOrCreate("SignalSource")
          .values.push_back({Prop::ValueVariant(c == 0 ? "AI1" : "Input_A"), {}});
      model->addMode(c, Prop::kChannelCNT, "Events");
      Prop::PropertyMap& events = model->findMode(c, Prop::kChannelCNT, "Events")->properties;
      // The two spellings differ in case on purpose of coverage: the threshold test reaches both
      // -5 and 5, so either spelling must resolve to the AI range.
      setAttributes(events.getOrCreate("Threshold"), {{"ProgMin", "ai_range"}, {"ProgMax", "AI_Range"}});
      setAttributes(events.getOrCreate("ReTrigger"), {{"ProgMin", "-10"}, {"ProgMax", "10"}});
      g_boardProps[0].CntChnProp[c].Mode = 1;  // "Events"
    }
    // "Calc" has calculated limits of 0 .. 10 in the unit of the test
    // range; "Plain" has neither; "NoLevel" no retrigger level.
    for (const char* level : {"Threshold", "ReTrigger"}) {
      Prop::Property& sub = model->signalSources.modes["Calc"].properties.getOrCreate(level);
      setAttributes(
          sub,
          {{"Calculated", "1"}, {"ProgMin", "0"}, {"ProgMax", "10"}, {"FullScaleMin", "0"}, {"FullScaleMax", "10"}});
      sub.settings["range"] = Prop::Setting{"AcqProp", "", "TestRange", ""};
      // A property without attributes: the level exists and can be looked up, but there is nothing
      // to convert a value with.
      model->signalSources.modes["Plain"].properties.getOrCreate(level);
    }
    model->signalSources.modes["NoLevel"].properties.getOrCreate("Threshold");
    getBoardMgr().partAt<BoardDocuments>(0)->setPropBoard(model);
    // Threshold first, then retrigger level, in percent of the full scale: 87.5 of 0 .. 10 reads
    // as 8.75 V and 62.5 as 6.25 V.
    g_boardProps[0].CntChannelMap["Calc"] = {87.5f, 62.5f};
    g_boardProps[0].CntChannelMap["Plain"] = {87.5f, 62.5f};
    g_boardProps[0].CntChannelMap["NoLevel"] = {87.5f, kNotUsed};
  }
  // The record is a global that outlives the fixture, so it is cleared here to keep one test's
  // levels and modes out of the next.
  void TearDown() override {
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
  }
  // Checks the result code itself and names the item on a mismatch, so callers that expect an
  // error can ignore the returned text.
  static std::string get(const std::string& source, const std::string& item, int expected = 0) {
    std::string text;
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0/CounterSignalSources/" + source, item, text), expected) << item;
    return text;
  }
  static int set(const std::string& source, const std::string& item, const std::string& value) {
    return InternalSetParamStruct_str("BoardId0/CounterSignalSources/" + source, item, value);
  }
};

// A threshold that is not above the retrigger level is replaced by twice that level: 1 with 2
// gives 4, equal levels of 2 also give 4, and -3 with -2 gives -4. If either level is the not-used
// marker, the threshold comes back unchanged.
TEST(CounterLevelChecks, EffectiveThresholdStaysAboveTheRetriggerLevel) {
  const struct {
    float threshold, reTrigger, effective;
  } cases[] = {{1.0f, 2.0f, 4.0f},    {3.0f, 2.0f, 3.0f},         {2.0f, 2.0f, 4.0f},
               {-3.0f, -2.0f, -4.0f}, {kNotUsed, 2.0f, kNotUsed}, {1.0f, kNotUsed, 1.0f}};
  for (const auto& c : cases) {
    float effective = 0.0f;
    EXPECT_EQ(CheckThreshHold(c.threshold, c.reTrigger, &effective), 0);
    EXPECT_EQ(effective, c.effective) << c.threshold << "/" << c.reTrigger;
  }
}

// The retrigger check gets the requested threshold, not the limited one, since it needs the ratio
// of the two. With a threshold of 0 there is no ratio to scale by, and 8 or -8 simply ends at the
// nearer limit.
TEST_F(CounterLevels, AnAiFedCounterKeepsItsLevelsInsideTheSameIndexRange) {
  const struct {
    int channel;
    float threshold, reTrigger;
    int thresholdResult, reTriggerResult;
    float effectiveThreshold, effectiveReTrigger;
  } cases[] = {
      // Inside the range: reported as adjusted all the same.
      {0, 2.0f, 1.0f, WARNING_CNT_THRESHOLD_ADJUSTED, WARNING_CNT_RETRIGGER_ADJUSTED, 2.0f, 1.0f},
      {0, 7.0f, 1.0f, WARNING_CNT_THRESHOLD_ADJUSTED, WARNING_CNT_RETRIGGER_ADJUSTED, 5.0f, 1.0f},
      // Above: scaled with the threshold (12 / 10 * 5 = 6), then kept at 5.
      {0, 10.0f, 12.0f, WARNING_CNT_THRESHOLD_ADJUSTED, WARNING_CNT_RETRIGGER_ADJUSTED, 5.0f, 5.0f},
      {0, 4.0f, 8.0f, WARNING_CNT_THRESHOLD_ADJUSTED, WARNING_CNT_RETRIGGER_ADJUSTED, 4.0f, 5.0f},
      {0, 0.0f, 8.0f, WARNING_CNT_THRESHOLD_ADJUSTED, WARNING_CNT_RETRIGGER_ADJUSTED, 0.0f, 5.0f},
      {0, 0.0f, -8.0f, WARNING_CNT_THRESHOLD_ADJUSTED, WARNING_CNT_RETRIGGER_ADJUSTED, 0.0f, -5.0f},
      // Not fed by an analog input: passed on.
      {1, 7.0f, 12.0f, ERR_NONE, ERR_NONE, 7.0f, 12.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + ": " + std::to_string(c.threshold) + "/" + std::to_string(c.reTrigger));
    // No row expects -1, so an output that was never written shows up as a mismatch.
    float threshold = -1.0f, reTrigger = -1.0f;
    EXPECT_EQ(CheckThresholdExtDep(0, c.channel, c.threshold, &threshold), c.thresholdResult);
    EXPECT_EQ(CheckRetriggerExtDep(0, c.channel, c.threshold, c.reTrigger, &reTrigger), c.reTriggerResult);
    EXPECT_EQ(threshold, c.effectiveThreshold);
    EXPECT_EQ(reTrigger, c.effectiveReTrigger);
  }
  // A refused board or channel index must leave the caller's output alone, hence one variable for
  // both calls and the check after them.
  float untouched = -1.0f;
  EXPECT_EQ(CheckThresholdExtDep(129, 0, 1.0f, &untouched), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(CheckRetriggerExtDep(0, 16, 1.0f, 1.0f, &untouched), ERR_CNT_CHANNEL_NOT_VALID);
  EXPECT_EQ(untouched, -1.0f);
}

// An out-of-range request returns an error and still stores the nearest limit: 7 is refused as too
// high and leaves 5 in the record, -6 leaves -5.
TEST_F(CounterLevels, TheThresholdTakesTheAiRangeAsItsLimits) {
  BOARD_CNT_CHANNEL_PROP requested{};
  requested.Threshold = 7.0f;
  EXPECT_EQ(SetChannelPropCntThreshold(0, 0, requested), ERROR_CNT_THRESHOLD_TO_HIGH);
  EXPECT_EQ(g_boardProps[0].CntChnProp[0].Threshold, 5.0f);
  requested.Threshold = -6.0f;
  EXPECT_EQ(SetChannelPropCntThreshold(0, 0, requested), ERROR_CNT_THRESHOLD_TO_LOW);
  EXPECT_EQ(g_boardProps[0].CntChnProp[0].Threshold, -5.0f);
  requested.Threshold = 3.0f;
  EXPECT_EQ(SetChannelPropCntThreshold(0, 0, requested), ERR_NONE);
  // Read after all three calls, so it shows that the channel is marked for update, not which call
  // marked it.
  EXPECT_EQ(g_boardProps[0].UpdateState.CntChannel[0], 1);
  std::string text;
  // The effective threshold of the AI-fed counter, inside the AI range.
  g_boardProps[0].CntChnProp[0].Threshold = 9.0f;
  // The 9 was written straight into the record, past the setter's limits. The getter limits its
  // reply to 5 and answers ERR_NONE, where CheckThresholdExtDep reports a warning for the same
  // counter.
  EXPECT_EQ(GetChannelPropCntThreshold_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "5");
}

// The rows run in order on one stored level. Values outside 0 .. 10 V are limited with a warning;
// a missing unit, a foreign unit or a NaN is refused, and those rows still read the 2.5 V left by
// "2500 mV".
TEST_F(CounterLevels, CalculatedLevelsAreValuesWithTheReferencedUnit) {
  EXPECT_EQ(get("Calc", "threshold"), "8.75 V");
  EXPECT_EQ(get("Calc", "Retrigger"), "6.25 V");
  const struct {
    const char* value;
    int result;
    const char* reads;
  } cases[] = {
      {"10 V", ERR_NONE, "10 V"},
      {"20 V", WARNING_CNT_THRESHOLD_ADJUSTED, "10 V"},
      {"-1 V", WARNING_CNT_THRESHOLD_ADJUSTED, "0 V"},
      {"2500 mV", ERR_NONE, "2.5 V"},
      {"5", ERROR_CNT_THRESHOLD_NOT_VALID, "2.5 V"},
      {"5 A", ERROR_CNT_THRESHOLD_NOT_VALID, "2.5 V"},
      {"nan V", ERROR_CNT_THRESHOLD_NOT_VALID, "2.5 V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(set("Calc", "threshold", c.value), c.result);
    EXPECT_EQ(get("Calc", "threshold"), c.reads);
  }
  // 2.5 V on a full scale of 10 V is stored as 25 percent.
  EXPECT_EQ(g_boardProps[0].CntChannelMap["Calc"].threshold, 25.0f);
  // With asUnit the reply is the bare number. The item name matches in any case here, but the
  // lower-case "asunit", a unit of another quantity and trailing text are refused.
  EXPECT_EQ(get("Calc", "Threshold[asUnit(mV)]"), "2500");
  EXPECT_EQ(get("Calc", "THRESHOLD[asUnit(NoUnit)]"), "2.5");
  get("Calc", "Threshold[asunit(V)]", ERR_COMMAND_INVALID);
  get("Calc", "Threshold[asUnit(A)]", ERR_COMMAND_INVALID);
  get("Calc", "Threshold[asUnit(mV)]x", ERR_COMMAND_INVALID);
}

TEST_F(CounterLevels, SourcesWithoutLimitsOrLevelsAndUnknownOnes) {
  EXPECT_EQ(set("Plain", "threshold", "1 V"), ERROR_CNT_THRESHOLD_NOT_VALID);
  // Without limits the request is refused before the stored percentage changes.
  EXPECT_EQ(g_boardProps[0].CntChannelMap["Plain"].threshold, 87.5f);
  EXPECT_EQ(get("NoLevel", "retrigger"), "PARAM_NOT_USED");
  // Setting a level whose stored value is the not-used marker gives a warning, not an error, while
  // an unknown source or item is an error.
  EXPECT_EQ(set("NoLevel", "retrigger", "1 V"), WARNING_CNT_RETRIGGER_NOT_USED);
  get("Nope", "threshold", ERR_TARGET_UNKNOWN);
  EXPECT_EQ(set("Nope", "threshold", "1 V"), ERR_TARGET_UNKNOWN);
  get("Calc", "level", ERR_TARGET_UNKNOWN);
}

}  // namespace
