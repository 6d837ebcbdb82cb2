// The mode checks over recording rows: the run context they read, the
// channel settings every test case takes along, the results one case hands
// on and the channel result document.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BackgroundAverage.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "ModeChecksAI.h"
#include "korva_test/captured_dev_log.h"
#include "rule_tables.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;
using selftest_rows::rows;

class ModeChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    selftest_rows::buildRuleRows();
    selftest_rows::presentBoards(2);
    rows() = {};
  }
  void TearDown() override { selftest_rows::releaseBoards(); }

  ModeChecksAITestTest& addCase(int channel, int kind, VALUEUNIT setValue, int state = kStatePending,
                                int operation = kOperationMeas) {
    ModeChecksAITestTest test(2, 0, channel);
    test.kind = kind;
    test.setValue = setValue;
    test.setValueText = valueUnitToText(setValue);
    test.state = state;
    test.operation = operation;
    checks.testList.tests.push_back(test);
    return checks.testList.tests.back();
  }
  std::vector<ModeChecksAITestTest*> channelCases(int channel) { return checks.testList.getTestsOfChannel(0, channel); }

  ModeChecksAI checks;
};

TEST_F(ModeChecks, LimitsWidenOnlyForTwoTemperaturesTenDegreesApart) {
  struct Case {
    const char* base;
    const char* cal;
    bool widened;
  };
  const Case cases[] = {
      {"25.5", "15.5", true},    {"25.25", "15.5", false}, {"5.0", "15.0", true},  {"24.5", "24.5", false},
      {"23.50", "False", false}, {"False", "15.0", false}, {"35", "24.5 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " / " + c.cal);
    checks.temperatures = {{"BoardId0_BaseTemp", c.base}, {"BoardId0_CalTemp", c.cal}};
    EXPECT_EQ(checks.checkAiTestLimitUpdate(0), c.widened);
    EXPECT_EQ(checks.tempDiffThreshold, 10.0f);
  }
}

TEST_F(ModeChecks, ABoardWithoutCalibrationTemperatureKeepsItsLimits) {
  rows().texts["BoardID0:BaseTemp"] = "45.0";
  rows().texts["BoardID0:ConTemp"] = "31.5";
  EXPECT_NE(checks.getBoardTemperatures(0), 0);
  EXPECT_EQ(checks.readBaseTemp(0), "45.0");
  EXPECT_EQ(checks.readConTemp(0), "31.5");
  EXPECT_FALSE(checks.checkAiTestLimitUpdate(0));
  // Board 1 took no part.
  EXPECT_EQ(checks.readConTemp(1), "False");
}

TEST_F(ModeChecks, TheCalibrationTemperatureEndsBeforeItsUnit) {
  struct Case {
    const char* eeprom;
    int code;
    bool widened;
  };
  const Case cases[] = {
      {"<E><BoardInfo><BaseCal><BaseBoardTemp>24.5degC</BaseBoardTemp></BaseCal></BoardInfo></E>", 0, true},
      {"<E><BoardInfo><BaseCal><BaseBoardTemp>24.5 degC</BaseBoardTemp></BaseCal></BoardInfo></E>", 0, false},
      {"<E><BoardInfo><BaseCal><BaseBoardTemp>24.0  </BaseBoardTemp></BaseCal></BoardInfo></E>", 0, true},
      {"<E><BoardInfo/></E>", 260801, false},
  };
  rows().texts["BoardID0:BaseTemp"] = "35.0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eeprom);
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(c.eeprom));
    getBoardMgr().part<BoardFacetAccess>(0)->setBaseE2PromXML(document, 0);
    ModeChecksAI fresh;
    EXPECT_EQ(fresh.getBoardTemperatures(0), c.code);
    EXPECT_EQ(fresh.checkAiTestLimitUpdate(0), c.widened);
  }
}

TEST_F(ModeChecks, TheExcitationRulesOutTheOtherUnit) {
  const std::pair<const char*, const char*> cases[] = {{"5 V", "mA"}, {"20 mA", "V"}, {"20mA", "V"},
                                                       {"off", "mA"}, {"mA", "V"},    {"", "mA"}};
  int channel = 0;
  for (const auto& [excitation, unit] : cases) {
    SCOPED_TRACE(excitation);
    const std::string target = "BoardId0/AI" + std::to_string(channel);
    rows().texts["BoardID0/AI" + std::to_string(channel) + ":Excitation"] = excitation;
    EXPECT_EQ(checks.getExcitationMode(0, channel), 0);
    EXPECT_EQ(checks.channelExcitations.at(target), excitation);
    EXPECT_EQ(checks.excitationUnits.at(target), unit);
    ++channel;
  }
}

TEST_F(ModeChecks, TheFirstRangeOfARunStays) {
  rows().texts["BoardID0/AI3:range"] = "10 V";
  EXPECT_EQ(checks.getAdjustedRange(0, 3), 0);
  rows().texts["BoardID0/AI3:range"] = "1 V";
  rows().answers["BoardID0/AI3:range"] = 2;
  EXPECT_EQ(checks.getAdjustedRange(0, 3), 2);
  EXPECT_EQ(checks.channelRanges.at("BoardId0/AI3"), "10 V");
}

TEST_F(ModeChecks, EveryCaseCarriesItsChannelsSettingsAfterItsKindsRules) {
  ModeChecksAITestTest& first = addCase(1, kModeGain, {10, kV});
  first.appendSetupRule(HWChecksAITestSetupRule(kRuleAI, "", "Mode", "Bridge"));
  addCase(1, kModeOffset, {10, kV});
  addCase(1, kModeExcitationVoltage, {5, kV});
  rows().texts["BoardID0/AI1:lpfilter_type"] = "Bessel";
  rows().texts["BoardID0/AI1:hpfilter_order"] = "2";
  rows().answers["BoardID0/AI1:hpfilter_order"] = -5;  // a warning only
  EXPECT_EQ(checks.addTestRulesInherent(checks.testList, 0, 1), -5);
  const char* items[] = {"lpfilter_type",  "lpfilter_order", "lpfilter_val", "hpfilter_type",
                         "hpfilter_order", "hpfilter_val",   "Excitation",   "bridgeres"};
  for (const ModeChecksAITestTest* test : channelCases(1)) {
    EXPECT_EQ(test->state, kStatePending);
    const auto& rules = test->inherentRules;
    const std::size_t own = test->kind == kModeGain ? 1 : 0;
    ASSERT_EQ(rules.size(), own + 8);
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(rules[own + i].item, items[i]);
      EXPECT_EQ(rules[own + i].type, kRuleAI);
      EXPECT_FALSE(rules[own + i].getSetting);
    }
    EXPECT_EQ(rules[own].value, "Bessel");
    EXPECT_EQ(rules[own + 4].value, "2");
  }
}

TEST_F(ModeChecks, AFailedSettingReadEndsOnlyItsCase) {
  addCase(2, kModeGain, {10, kV});
  addCase(2, kModeOffset, {10, kV});
  rows().answers["BoardID0/AI2:lpfilter_val"] = 7;
  EXPECT_EQ(checks.addTestRulesInherent(checks.testList, 0, 2), 7);
  for (const ModeChecksAITestTest* test : channelCases(2)) {
    EXPECT_EQ(test->state, kStateSetupError);
    EXPECT_EQ(test->inherentRules.size(), 8u);
  }
}

TEST_F(ModeChecks, ACompletionVoltageTakesItsChannelsBridgeResistance) {
  struct Case {
    const char* text;
    int code;
    int state;
    float ohms;
  };
  const Case cases[] = {{"350", 0, kStatePending, 350},
                        {"120.5", -3, kStatePending, 120.5f},
                        {"abc", 0, kStateSetupError, 0},
                        {"350 Ohm", 0, kStateSetupError, 0},
                        {"350", 4, kStateSetupError, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    checks.testList.tests.clear();
    rows() = {};
    ModeChecksAITestTest& test = addCase(0, kModeCompletionVoltage, {5, kV});
    rows().texts["BoardID0/AI0:BridgeRes"] = c.text;
    rows().answers["BoardID0/AI0:BridgeRes"] = c.code;
    std::vector<ModeChecksAITestTest*> step{&test};
    EXPECT_EQ(checks.RetrieveDynamicTestcaseData(step), 0);
    EXPECT_EQ(test.state, c.state);
    if (c.state == kStatePending) {
      EXPECT_EQ(test.getBridgeResistance().Unit, kOhm);
      EXPECT_EQ(test.getBridgeResistance().Val, c.ohms);
    }
  }
}

TEST_F(ModeChecks, AnOffsetReachesTheGainsOfItsSetValue) {
  ModeChecksAITestTest& offset = addCase(0, kModeOffset, {10, kV}, kStateTrue);
  offset.rawValue = {0.004f, kV};
  addCase(0, kModeGain, {10000, kMV});
  addCase(0, kModeGain, {5, kV});
  addCase(1, kModeGain, {10, kV});
  addCase(0, kModeGain, {10, kV}, kStatePending, kOperationCalc);
  checks.passOffsetToGainTests(checks.testList.tests[0]);
  const auto& t = checks.testList.tests;
  EXPECT_EQ(t[1].offsetValue.Val, 0.004f);
  EXPECT_EQ(t[1].offsetValue.Unit, kV);
  for (std::size_t i : {2u, 3u, 4u}) EXPECT_EQ(t[i].offsetValue.Unit, kNone) << i;
}

TEST_F(ModeChecks, ACompletionVoltageOverTheBridgeGivesTheLineCurrent) {
  ModeChecksAITestTest& completion = addCase(0, kModeCompletionVoltage, {5, kV}, kStateTrue);
  completion.rawValue = {2, kV};
  completion.setBridgeResistance({350, kOhm});
  addCase(0, kModeLineResistance, {5, kV});
  addCase(0, kModeLineResistance, {5, kV}, kStateTrue);
  checks.passCurrentToLineResistanceTests(checks.testList.tests[0]);
  const auto& t = checks.testList.tests;
  EXPECT_EQ(t[1].getMeasuredCurrent().Unit, kA);
  EXPECT_FLOAT_EQ(t[1].getMeasuredCurrent().Val, 2.0f / 350.0f);
  EXPECT_EQ(t[2].getMeasuredCurrent().Unit, kNone);

  // A raw value that is no voltage passes nothing.
  checks.testList.tests[0].rawValue = {500, kMVPerV};
  checks.testList.tests[1].setMeasuredCurrent({1, kMA});
  checks.passCurrentToLineResistanceTests(checks.testList.tests[0]);
  EXPECT_EQ(checks.testList.tests[1].getMeasuredCurrent().Unit, kMA);
}

// An averaging record of board 0 with one averager per channel, fed the
// given raw samples.
background::AvgDataAcq_tag averages(const std::vector<std::pair<int, std::vector<int>>>& channels) {
  background::AvgDataAcq_tag record;
  for (const auto& [channel, samples] : channels) {
    const std::string name = "AI" + std::to_string(channel);
    record.channels[name].channel = channel;
    auto averager = std::make_shared<background::Int64RawSampleAverager>();
    averager->scale = 0.001;
    for (const int raw : samples) averager->add(raw);
    record.admins[name] = background::AvgAdmin{0, channel, averager};
  }
  return record;
}

TEST_F(ModeChecks, EachAverageReachesTheFirstRunningCaseOfItsChannel) {
  for (int c = 0; c < 3; ++c) g_boardProps[0].AiChnProp[c].RangeUnit = kV;
  ModeChecksAITestTest& offset = addCase(0, kModeOffset, {10, kV}, kStateRunning);
  offset.Limit = {5, kMV};
  addCase(0, kModeOffset, {10, kV}, kStateRunning);
  addCase(0, kModeGain, {10000, kMV});
  ModeChecksAITestTest& completion = addCase(1, kModeCompletionVoltage, {5, kV}, kStateRunning);
  completion.setBridgeResistance({350, kOhm});
  addCase(1, kModeLineResistance, {5, kV});
  addCase(2, kModeOffset, {10, kV}, kStateRunning);
  // 2 and 4 counts of 1 mV: 3 mV on channel 0; 2 V on channel 1 (which
  // the completion case sees in V); nothing on channel 2.
  background::AvgDataAcq_tag record = averages({{0, {2, 4}}, {1, {2000}}, {2, {}}});
  EXPECT_EQ(checks.ProcessingUpdateResults(record), 0);
  const auto& t = checks.testList.tests;
  EXPECT_EQ(t[0].state, kStateTrue);
  EXPECT_FLOAT_EQ(t[0].rawValue.Val, 0.003f);
  EXPECT_EQ(t[1].state, kStateRunning);
  EXPECT_FLOAT_EQ(t[2].offsetValue.Val, 0.003f);
  EXPECT_NE(t[3].state, kStateRunning);
  EXPECT_EQ(t[4].getMeasuredCurrent().Unit, kA);
  EXPECT_FLOAT_EQ(t[4].getMeasuredCurrent().Val, 2.0f / 350.0f);
  // An averager without samples measured nothing.
  EXPECT_EQ(t[5].state, kStateSetupError);
}

TEST_F(ModeChecks, CalculatedCasesUseTheirRowsValues) {
  struct Case {
    VALUEUNIT setValue;
    CalcValues values;
    int state;
    float result;
  };
  // 1.005 x 1.003 - 1 = 0.008015 exactly.
  const Case cases[] = {
      {{100, kV}, {{"D0.02", 0.5}, {"A1_B1", 0.3}}, kStateTrue, 0.008015f},
      {{100000, kMV}, {{"D0.02", 0.5}, {"A1_B1", 0.3}}, kStateTrue, 0.008015f},
      {{50, kV}, {}, kStateNA, 0},
      {{10, kV}, {{"D0.02", 0.5}}, kStateNA, 0},
      {{20, kV}, {{"D0.02", 0.5}, {"A1_B1", 0.3}}, kStateFalse, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(valueUnitToText(c.setValue));
    ModeChecksAITestTest test(2, 0, 0);
    test.kind = kModeGain;
    test.operation = kOperationCalc;
    test.state = kStatePending;
    test.setValue = c.setValue;
    test.Limit = {1, kPercent};
    EXPECT_EQ(evaluateModeCheckCalcTest(test, c.values), 0);
    EXPECT_EQ(test.state, c.state);
    if (c.state == kStateTrue) {
      EXPECT_EQ(test.resultValue.Unit, kPercent);
      EXPECT_NEAR(test.resultValue.Val, c.result, 1e-7);
    }
  }
}

TEST_F(ModeChecks, ABoardWithoutCalculatedCasesHasNothingToDo) {
  addCase(0, kModeGain, {10, kV});
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  EXPECT_EQ(checks.performcalctests(0), 0);
  EXPECT_EQ(checks.testList.tests[0].state, kStatePending);
  EXPECT_TRUE(log.records().empty());
}

TEST_F(ModeChecks, EveryCalculatedCaseOfTheBoardEnds) {
  // The 4130 LV (1) offers no values: its cases read "NA"; any other
  // board cannot calculate them.
  const std::pair<int, int> cases[] = {{1, kStateNA}, {7, kStateSetupError}};
  for (const auto& [archetype, state] : cases) {
    SCOPED_TRACE(archetype);
    getBoardMgr().part<BoardIdentity>(0)->setArchetype(archetype);
    checks.testList.tests.clear();
    addCase(0, kModeGain, {100, kV}, kStatePending, kOperationCalc);
    addCase(1, kModeGain, {10, kV}, kStatePending, kOperationCalc);
    addCase(1, kModeGain, {10, kV});
    checks.performcalctests(0);
    EXPECT_EQ(checks.testList.tests[0].state, state);
    EXPECT_EQ(checks.testList.tests[1].state, state);
    EXPECT_EQ(checks.testList.tests[2].state, kStatePending);
  }
}

TEST_F(ModeChecks, TheSelfTestHolderKeepsTheThreeExecutors) {
  ASSERT_EQ(createSelfTestAISingleton(), 0);
  const ModeCheckExecutors& executors = modeCheckExecutors();
  ASSERT_TRUE(executors.modeCheck && executors.completionVoltage && executors.lineResistance);
  const auto facets = getBoardMgr().part<BoardFacetAccess>(0);
  ASSERT_TRUE(facets);
  struct Row {
    ModeChecksAI* executor;
    const char* list;
    const char* xpath;
    ChannelResultStore* store;
  };
  const Row rows[] = {
      {executors.modeCheck.get(), "ModeCheck", "Variable/ModeCheck[@Target='AI']", &facets->getModeCheckResults()},
      {executors.completionVoltage.get(), "CompletionVoltageMeasurement",
       "Variable/CompletionVoltageMeasurement[@Target='AI']", &facets->getCompletionVoltageResults()},
      {executors.lineResistance.get(), "LineResistanceMeasurement", "Variable/LineResistanceMeasurement[@Target='AI']",
       &facets->getLineResistanceResults()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.list);
    EXPECT_EQ(r.executor->getTestList().definitionName, r.list);
    EXPECT_EQ(r.executor->getTestDefinitionXPath(), r.xpath);
    EXPECT_EQ(&r.executor->getResultStore(*facets), r.store);
  }
  ASSERT_EQ(releaseSelfTestAISingleton(), 0);
  EXPECT_FALSE(modeCheckExecutors().modeCheck || modeCheckExecutors().lineResistance);
}

}  // namespace
