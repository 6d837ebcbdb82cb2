// The executor's preparation of the boards over recording rows: the
// commands and items a board with test cases gets and their order, a
// failing step taking the board's or channel's test cases out of the run,
// and the ring geometry derived from the test cases' times; a mode-check
// run whose board cannot start or whose set-up throws.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "BackgroundMeasurementState.h"
#include "BoardAdapters.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "HwTestFacet.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ModeChecksAI.h"
#include "NumericTableBuilder.h"
#include "PropBoard.h"
#include "SelfMeasExecutor.h"
#include "SelfTestAI.h"
#include "board_fixture.h"
#include "korva_core/Seams.h"
#include "probe_executor.h"
#include "rule_tables.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;
using selftest_rows::rows;
using Calls = std::vector<std::string>;

// Numeric answers by command code; every set is recorded in the rows' call
// list as "set(<board>,<code>,<value>)".
std::map<std::uint32_t, int>& numericAnswers() {
  static std::map<std::uint32_t, int> answers;
  return answers;
}
int recordNumber(int board, std::uint32_t code, std::int32_t value) {
  rows().calls.push_back(fmt::format("set({},{:#x},{})", board, code, value));
  const auto found = numericAnswers().find(code);
  return found == numericAnswers().end() ? 0 : found->second;
}
// The scans waiting in a ring, as CMD_BUFFER_AVAIL_NO_SAMPLE reads them.
std::int32_t& waitingScans() {
  static std::int32_t scans = 0;
  return scans;
}
void registerNumbers(korva_dispatch::NumericTableBuilder& b) {
  for (const std::uint16_t code : {0x0003, 0x0004, 0x0005, 0x0010, 0x0011, 0x0102, 0x0107})
    b.set(code, [](const korva_dispatch::SetCall& a) { return recordNumber(a.board, a.code, a.value); });
  b.get(0x0025, [](const korva_dispatch::GetCall& a) {
    *a.value = waitingScans();
    const auto found = numericAnswers().find(0x25);
    return found == numericAnswers().end() ? 0 : found->second;
  });
}

class Executor : public ::testing::Test {
 protected:
  void SetUp() override {
    selftest_rows::buildRuleRows();
    selftest_rows::presentBoards(2);
    for (int b = 0; b < 2; ++b) {
      // The 4130 LV's ring: at most 1024 blocks.
      auto model = std::make_shared<Prop::Board>(b);
      model->sections["DMABuffer0"]
          .properties.getOrCreate("BlockCount")
          .attributes.set("ProgMax", Prop::ValueVariant("1024"));
      getBoardMgr().partAt<BoardDocuments>(b)->setPropBoard(model);
    }
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    korva_dispatch::installNumericRows({&registerNumbers});
    korva_seams::ParamUpdateChannelAI.refill([](int board, int channel) { return recordNumber(board, 0x17, channel); });
    korva_seams::ParamUpdateChannelARef.refill([](int board, int value) { return recordNumber(board, 0x33, value); });
    rows() = {};
    rows().texts["BoardID0/AcqProp:SampleRate"] = "100000";
    numericAnswers().clear();
    waitingScans() = 0;
  }
  void TearDown() override {
    record = background::AvgDataAcq_tag{};
    korva_dispatch::installNumericRows({});
    korva_seams::ParamUpdateChannelAI.clear();
    korva_seams::ParamUpdateChannelARef.clear();
    korva_seams::boardAccess.clear();
    selftest_rows::releaseBoards();
  }

  // An Offset case of the board and channel at 10 V, measured with the
  // times in ms (or calculated).
  HWChecksAITestTest& add(int board, int channel, float preMs = 100, float measMs = 500,
                          int operation = kOperationMeas) {
    HWChecksAITestTest& test = executor.list.tests.emplace_back(2, board, channel);
    test.kind = kHwOffset;
    test.operation = operation;
    test.parseValue("10 V");
    test.PreTime = {preMs, kMs};
    test.MeasTime = {measMs, kMs};
    test.Limit = {5, kMV};
    test.state = kStatePending;
    return test;
  }
  std::vector<int> states() const {
    std::vector<int> found;
    for (const HWChecksAITestTest& test : executor.list.tests) found.push_back(test.state);
    return found;
  }

  // Board 0's scan: AI0 to AI3 in 64-byte scans.
  static void describeScan() {
    auto descriptor = std::make_shared<korva_test::FakeScanDescriptor>(64);
    for (int c = 0; c < 4; ++c) {
      const std::string name = "AI" + std::to_string(c);
      descriptor->entries[name] = {ScanDescriptorData(name, 0, c, 32 * c, 24)};
    }
    getBoardMgr().partAt<BoardRings>(0)->setScanDescriptor(0, descriptor);
  }
  HWChecksAITestTest& addGain(int channel, const char* set, int operation = kOperationMeas) {
    HWChecksAITestTest& test = add(0, channel, 100, 500, operation);
    test.kind = kHwGain;
    test.parseValue(set);
    test.Limit = {0.5f, kPercent};
    return test;
  }

  ProbeExecutor executor;
  background::AvgDataAcq_tag record;
};

TEST_F(Executor, RingGeometryAt100kHz) {
  struct Case {
    float preMs, measMs;
    int scanSize;
    int result;
    int blocksize = 0, blockcount = 0;
  } cases[] = {
      {100, 500, 64, 0, 10000, 50},
      // 20,480,000 bytes a block: halved, twice the blocks.
      {100, 500, 2048, 0, 5000, 100},
      // 3 x 2000 ms = 6000 ms in blocks of 40 ms.
      {40, 2000, 64, 0, 4000, 150},
      // 100.01 ms: 10001 scans of 2048 bytes halve to 5001.
      {100.01f, 500, 2048, 0, 5001, 100},
      {0, 500, 64, ERR_INTERNAL_ERROR},
      // 3 x 100 s in blocks of 10 ms: 30000 blocks, beyond the board's 1024.
      {10, 100000, 64, ERR_INTERNAL_ERROR},
      // One scan beyond the largest block.
      {100, 500, 0x1000000, ERR_INTERNAL_ERROR},
  };
  for (const Case& c : cases) {
    executor.list.clear();
    add(0, 0, c.preMs, c.measMs);
    int blocksize = -1, blockcount = -1;
    EXPECT_EQ(executor.CalcBlockSizeBlockCount(executor.list, 0, c.scanSize, &blocksize, &blockcount), c.result)
        << c.preMs << " " << c.measMs << " " << c.scanSize;
    if (c.result != 0) {
      EXPECT_EQ(blocksize, -1);
      EXPECT_EQ(executor.list.tests[0].state, kStateSetupError);
      EXPECT_EQ(executor.list.getBoardAcqSettings(0), nullptr);
      continue;
    }
    EXPECT_EQ(blocksize, c.blocksize) << c.preMs << " " << c.measMs << " " << c.scanSize;
    EXPECT_EQ(blockcount, c.blockcount) << c.preMs << " " << c.measMs << " " << c.scanSize;
    ASSERT_NE(executor.list.getBoardAcqSettings(0), nullptr);
    EXPECT_EQ(executor.list.getBoardAcqSettings(0)->blockSize, c.blocksize);
    EXPECT_EQ(executor.list.getBoardAcqSettings(0)->sampleRate, 100000.0f);
  }
}

TEST_F(Executor, RingGeometryNeedsMeasuredTimesAndANumberedRate) {
  add(0, 0, 100, 500, kOperationCalc);
  int blocksize = -1, blockcount = -1;
  EXPECT_EQ(executor.CalcBlockSizeBlockCount(executor.list, 0, 64, &blocksize, &blockcount), ERR_INTERNAL_ERROR);
  EXPECT_EQ(states(), std::vector<int>{kStateSetupError});
  for (const char* rate : {"fast", "1e5x", "", "0"}) {
    executor.list.clear();
    add(0, 0);
    rows().texts["BoardID0/AcqProp:SampleRate"] = rate;
    EXPECT_EQ(executor.CalcBlockSizeBlockCount(executor.list, 0, 64, &blocksize, &blockcount), ERR_INTERNAL_ERROR)
        << rate;
    EXPECT_EQ(states(), std::vector<int>{kStateSetupError}) << rate;
  }
  executor.list.clear();
  add(0, 0);
  rows().answers["BoardID0/AcqProp:SampleRate"] = ERR_AI_ITEM_NOT_VALID;
  EXPECT_EQ(executor.CalcBlockSizeBlockCount(executor.list, 0, 64, &blocksize, &blockcount), ERR_AI_ITEM_NOT_VALID);
  EXPECT_EQ(blocksize, -1);
}

TEST_F(Executor, ABoardIsSetUpInOrder) {
  add(0, 2);
  add(0, 2);
  add(0, 5);
  executor.list.getSetupRules(0, 0).push_back({kRuleAcqProp, "AcqProp", "OperationMode", "Slave"});
  EXPECT_EQ(executor.setupAcquisition(executor.list, {1, 0}, true), 0);
  const Calls expected = {"set(0,0x3,0)",
                          "BoardID0/AI2:Used=True",
                          "BoardID0/AI5:Used=True",
                          "set(0,0x17,2)",
                          "set(0,0x17,5)",
                          "BoardID0/AcqProp:SampleRate=100000",
                          "BoardID0/AcqProp:OperationMode=Slave",
                          "BoardID0/AcqProp:ExtClk=False",
                          "BoardID0/AcqProp:ExtTrigger=False",
                          "BoardID0/AcqProp:OperationMode=Slave",
                          "BoardID0/AcqProp:SampleRate?",
                          "set(0,0x102,10000)",
                          "set(0,0x107,50)",
                          "set(0,0x11,0)"};
  EXPECT_EQ(rows().calls, expected);
  EXPECT_EQ(states(), (std::vector<int>{kStatePending, kStatePending, kStatePending}));

  rows().calls.clear();
  EXPECT_EQ(executor.setupAcquisition(executor.list, {0}, false), 0);
  EXPECT_NE(rows().calls.front(), "set(0,0x3,0)");
}

TEST_F(Executor, AFailingStepTakesItsTestCasesOut) {
  struct Case {
    const char* what;
    std::string failingItem;  // a string row's key, or empty
    std::uint32_t failingCode;
    int answer;
    std::vector<int> states;  // of the cases on AI2, AI2, AI5
    const char* absent;       // a call that must not be made, or null
    const char* present;      // one that still is, or null
  } cases[] = {
      {"reset", "", 0x3, ERR_INTERNAL_ERROR, {10, 10, 10}, "BoardID0/AI2:Used=True", nullptr},
      {"channel", "BoardID0/AI5:Used", 0, ERR_INTERNAL_ERROR, {1, 1, 10}, nullptr, "set(0,0x17,5)"},
      {"channel update", "", 0x17, ERR_INTERNAL_ERROR, {10, 10, 10}, nullptr, "set(0,0x102,10000)"},
      {"operation mode",
       "BoardID0/AcqProp:OperationMode",
       0,
       ERR_INTERNAL_ERROR,
       {10, 10, 10},
       "BoardID0/AcqProp:ExtClk=False",
       "set(0,0x11,0)"},
      {"reference too high", "BoardID0/ARef0:Value", 0, ERROR_AREF_VALUE_TO_HIGH, {1, 1, 1}, nullptr, "set(0,0x11,0)"},
      {"board rule", "BoardID0/ARef0:Value", 0, ERR_AI_ITEM_NOT_VALID, {10, 10, 10}, "set(0,0x102,10000)", nullptr},
      {"block count", "", 0x107, ERR_PARAM_INVALID, {10, 10, 10}, "set(0,0x11,0)", nullptr},
      {"acquisition update", "", 0x11, ERR_INTERNAL_ERROR, {10, 10, 10}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    executor.list.clear();
    add(0, 2);
    add(0, 2);
    add(0, 5);
    executor.list.getSetupRules(0, 0).push_back({kRuleARef, "", "Value", "7.5 V"});
    rows().calls.clear();
    rows().answers.clear();
    numericAnswers().clear();
    if (!c.failingItem.empty()) rows().answers[c.failingItem] = c.answer;
    if (c.failingCode) numericAnswers()[c.failingCode] = c.answer;
    EXPECT_EQ(executor.setupAcquisition(executor.list, {0}, true), 0) << c.what;
    EXPECT_EQ(states(), c.states) << c.what;
    const auto made = [&](const char* call) {
      return std::find(rows().calls.begin(), rows().calls.end(), call) != rows().calls.end();
    };
    if (c.absent) {
      EXPECT_FALSE(made(c.absent)) << c.what << ": " << c.absent;
    }
    if (c.present) {
      EXPECT_TRUE(made(c.present)) << c.what << ": " << c.present;
    }
  }
}

TEST_F(Executor, RulesRunAllTheirResultsMerged) {
  HWChecksAITestSetupRuleList rules = {
      {kRuleAI, "", "Mode", "Calibration"}, {kRuleAI, "", "range", "10 V"}, {kRuleARef, "", "Mode", "RefPosOutEn"}};
  rows().answers["BoardID1/AI3:Mode"] = ERR_AI_ITEM_NOT_VALID;
  hwupdateneeded_tag flags;
  EXPECT_EQ(executor.ExecuteRules(1, 3, rules, flags), ERR_AI_ITEM_NOT_VALID);
  EXPECT_EQ(rows().calls.size(), 3u);
  EXPECT_TRUE(flags.aiUpdateNeeded && flags.arefUpdateNeeded);
}

TEST_F(Executor, AllTestsFinished) {
  add(0, 0).state = kStateTrue;
  add(1, 0).state = kStateRunning;
  EXPECT_TRUE(areAllTestsFinished(executor, 0));
  EXPECT_FALSE(areAllTestsFinished(executor, 1));
  EXPECT_FALSE(areAllTestsFinished(executor, 100010));
  executor.list.tests[1].setFinalState(kStateSetupError, -1);
  EXPECT_TRUE(areAllTestsFinished(executor, 100010));
  EXPECT_TRUE(areAllTestsFinished(executor, 7));
}

TEST_F(Executor, TheTestCasesOfAStep) {
  using Step = HWChecksAITestList::hwctestptrvec_t;
  auto& tests = executor.list.tests;
  tests.reserve(8);
  // Gain at 1 V, 1 V and 2 V on channels 0, 0, 1: the leader alone.
  addGain(0, "1 V");
  addGain(0, "1 V");
  addGain(1, "2 V");
  Step pending = executor.list.getPendingTestsOfBoard(0);
  EXPECT_EQ(executor.selectNextMeasTests(pending, &tests[0]), Step{&tests[0]});
  // Offsets share a step whatever their ranges; a calculated Gain at the
  // leader's set value joins, one of another kind does not.
  executor.list.clear();
  add(0, 2).parseValue("10 V");
  add(0, 3).parseValue("1 V");
  addGain(1, "1 V");
  add(0, 1, 100, 500, kOperationCalc);
  pending = executor.list.getPendingTestsOfBoard(0);
  EXPECT_EQ(executor.selectNextMeasTests(pending, &tests[0]), (Step{&tests[0], &tests[1], &tests[3]}));
  // A calculated case before the leader on its channel takes the channel.
  executor.list.clear();
  addGain(0, "1 V", kOperationCalc);
  addGain(0, "1000 mV");
  pending = executor.list.getPendingTestsOfBoard(0);
  EXPECT_EQ(executor.selectNextMeasTests(pending, &tests[1]), Step{&tests[0]});
  EXPECT_TRUE(executor.selectNextMeasTests(pending, &tests[0]).empty());
}

TEST_F(Executor, AStepsRulesAndUpdates) {
  describeScan();
  executor.list.setBoardAcqSettings(0, 10000, 100000.0f);
  auto& tests = executor.list.tests;
  tests.reserve(3);
  add(0, 0).settingRules.push_back({kRuleARef, "", "Mode", "RefPosOutEn"});
  add(0, 1).settingRules.push_back({kRuleAI, "", "range", "10 V"});
  add(0, 2).inherentRules.push_back({kRuleAI, "", "Mode", "Calibration"});
  rows().answers["BoardID0/AI1:range"] = ERR_AI_ITEM_NOT_VALID;
  EXPECT_EQ(executor.setupnextMeasTest(executor.list, 0, &tests[0], &record), 0);
  const Calls expected = {"BoardID0/ARef0:Mode=RefPosOutEn", "BoardID0/AI1:range=10 V", "BoardID0/AI2:Mode=Calibration",
                          "set(0,0x33,0)", "set(0,0x17,2)"};
  EXPECT_EQ(Calls(rows().calls.begin(), rows().calls.begin() + 5), expected);
  EXPECT_EQ(states(), (std::vector<int>{kStateRunning, kStateSetupError, kStateRunning}));
  EXPECT_EQ(tests[1].getErrorValue(), ERR_AI_ITEM_NOT_VALID);
  // A failing update: the reference's stops the AI update.
  hwupdateneeded_tag both{true, true};
  numericAnswers()[0x33] = ERR_INTERNAL_ERROR;
  rows().calls.clear();
  EXPECT_EQ(executor.UpdateHWSettings(0, 3, both), ERR_INTERNAL_ERROR);
  EXPECT_EQ(rows().calls, Calls{"set(0,0x33,0)"});
  EXPECT_EQ(executor.UpdateHWSettings(0, 3, {}), 0);
}

TEST_F(Executor, TheAveragingOfAStep) {
  describeScan();
  executor.list.setBoardAcqSettings(0, 10000, 100000.0f);
  auto& tests = executor.list.tests;
  tests.reserve(3);
  add(0, 1);
  add(0, 7);               // not in the scan
  add(0, 2, 100, 0.001f);  // a tenth of a sample
  waitingScans() = 1500;
  HWChecksAITestList::hwctestptrvec_t step = executor.list.getTestsOfBoard(0);
  EXPECT_EQ(executor.SetupAvgAcqAdminData(executor.list, step, true, &record), WARNING_CHANNEL_NOT_AVAILABLE);
  EXPECT_TRUE(record.callerFlag);
  background::BackGroundAvgState* state = nullptr;
  ASSERT_TRUE(record.findChannel(&state, "AI1"));
  // 1500 waiting + 2 x 10000 + 0.1 s x 100000; 0.5 s x 100000.
  EXPECT_EQ(state->settlingNeeded, 31500u);
  EXPECT_EQ(state->measurementNeeded, 50000u);
  EXPECT_EQ(state->stride, 64);
  EXPECT_EQ(state->channel, 1);
  ASSERT_EQ(state->entries.size(), 1u);
  EXPECT_EQ(state->entries[0].bitOffset, 32u);
  background::AvgAdmin* admin = nullptr;
  ASSERT_TRUE(record.findAdmin(&admin, "AI7"));
  EXPECT_NE(admin->averager, nullptr);
  EXPECT_EQ(states(), (std::vector<int>{kStatePending, kStateSetupError, kStateSetupError}));

  // A board whose ring was never sized, and a failing read of the waiting
  // samples: every case of the step out.
  executor.list.boardAcqSettings.clear();
  tests[0].state = kStatePending;
  HWChecksAITestList::hwctestptrvec_t first{&tests[0]};
  EXPECT_EQ(executor.SetupAvgAcqAdminData(executor.list, first, false, &record), ERR_INTERNAL_ERROR);
  EXPECT_EQ(tests[0].state, kStateSetupError);
  executor.list.setBoardAcqSettings(0, 10000, 100000.0f);
  tests[0].state = kStatePending;
  numericAnswers()[0x25] = ERR_BUFFER_OVERWRITE;
  EXPECT_EQ(executor.SetupAvgAcqAdminData(executor.list, first, false, &record), ERR_BUFFER_OVERWRITE);
  EXPECT_EQ(tests[0].state, kStateSetupError);
  EXPECT_EQ(executor.SetupAvgAcqAdminData(executor.list, first, false, nullptr), ERR_INTERNAL_ERROR);
}

TEST_F(Executor, AGainStepReadsTheReference) {
  describeScan();
  executor.list.setBoardAcqSettings(0, 10000, 100000.0f);
  auto& tests = executor.list.tests;
  tests.reserve(3);
  addGain(0, "1 V");
  addGain(1, "1 V", kOperationCalc);
  rows().texts["BoardID0/ARef0:Value"] = "2.5 V";
  HWChecksAITestList::hwctestptrvec_t step = executor.list.getTestsOfBoard(0);
  EXPECT_EQ(executor.RetrieveDynamicTestcaseData(step), 0);
  EXPECT_EQ(tests[0].referenceValue.Val, 2.5f);
  EXPECT_EQ(tests[0].referenceValue.Unit, kV);
  EXPECT_EQ(tests[1].referenceValue.Unit, kNone);
  EXPECT_EQ(std::count(rows().calls.begin(), rows().calls.end(), "BoardID0/ARef0:Value?"), 1);
  rows().texts["BoardID0/ARef0:Value"] = "2.5";
  EXPECT_EQ(executor.RetrieveDynamicTestcaseData(step), 0);
  EXPECT_EQ(tests[0].state, kStateSetupError);
  EXPECT_EQ(tests[1].state, kStatePending);
}

// A host-acquiring board whose sample rate reads as no number: the check's
// arithmetic throws midway. The run ends at its boundary: its cases
// finished, the board's configuration popped and its documents stored, so
// the next check is not refused as one still running.
TEST_F(Executor, AThrowingConversionEndsTheCheckAndLeavesNothingOpen) {
  auto properties = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(properties->load_string(R"(<Board><BoardFeatures><AI><Channels>8</Channels></AI></BoardFeatures>
    <Variable><HardwareCheck Target="AI" TestType="StandardTest" Version="2"><Checkpoint Range="10" Unit="V">
      <Offset><Operation>Meas</Operation><PreTime Unit="ms">20</PreTime><MeasTime Unit="ms">100</MeasTime>
        <Limit Unit="mV">2</Limit></Offset></Checkpoint></HardwareCheck></Variable></Board>)"));
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(properties);
  g_boardProps[0].AcqRunning = true;
  rows().texts["BoardID0/AI1:Used"] = "True";
  rows().texts["BoardID0:Config"] = "<Config/>";
  rows().texts["BoardID0/AcqProp:SampleRate"] = "fast";
  SelfTestAI st;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    rows().calls.clear();
    EXPECT_EQ(st.performHWCheckAI(0, 100000, 1), ERR_INTERNAL_ERROR);
    ASSERT_EQ(st.testList.tests.size(), 1u) << "AI1 alone is in use";
    EXPECT_EQ(st.testList.tests[0].state, kStateSetupError);
    EXPECT_TRUE(st.storedConfigs.empty());
    EXPECT_NE(std::find(rows().calls.begin(), rows().calls.end(), "BoardID0:Config=<Config/>"), rows().calls.end());
    const auto stored = std::dynamic_pointer_cast<CheckDocument>(
        getBoardMgr().part<BoardFacetAccess>(0)->getHWCheckResults().slots.at(kAiCheckFirstSlot + 1));
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored->document.document_element().attribute("Passed").value(), "SetupError");
    EXPECT_FALSE(background::isBackgroundMeasurementRegistered(0));
  }
  g_boardProps[0].AcqRunning = false;
}

// A hardware check of both boards, board 1 acquiring for the host on its
// AI0: board 0 is armed but cannot be started, so it delivers no samples.
// It leaves the run at once — cases ended, configuration back, documents
// stored, not registered — rather than wait in the host board's list and
// refuse every later check.
TEST_F(Executor, AHardwareCheckBoardThatCannotStartLeavesTheRun) {
  auto properties = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(properties->load_string(R"(<Board><BoardFeatures><AI><Channels>2</Channels></AI></BoardFeatures>
    <Variable><HardwareCheck Target="AI" TestType="StandardTest" Version="2"><Checkpoint Range="10" Unit="V">
      <Offset><Operation>Meas</Operation><PreTime Unit="ms">20</PreTime><MeasTime Unit="ms">100</MeasTime>
        <Limit Unit="mV">2</Limit></Offset></Checkpoint></HardwareCheck></Variable></Board>)"));
  for (int b = 0; b < 2; ++b) {
    getBoardMgr().partAt<BoardDocuments>(b)->setPropertiesXML(properties);
    rows().texts[fmt::format("BoardID{}:Config", b)] = "<Config/>";
    rows().texts[fmt::format("BoardID{}/AcqProp:SampleRate", b)] = "100000";
  }
  describeScan();
  getBoardMgr().partAt<BoardRings>(1)->setScanDescriptor(0, getBoardMgr().partAt<BoardRings>(0)->getScanDescriptor(0));
  const auto previousRange = korva_seams::getHWRangeNode.refill([](int, int, std::int32_t& id, float& value) {
    id = 3;
    value = 10.0f;
    return 0;
  });
  g_boardProps[1].AcqRunning = true;
  rows().texts["BoardID1/AI0:Used"] = "True";
  numericAnswers()[0x4] = ERR_DAQ_CANNOT_START;
  // The block processing reaches the check through the singleton.
  ASSERT_EQ(createSelfTestAISingleton(), 0);
  SelfTestAI& st = *selfTestAIInstance();
  EXPECT_EQ(st.performHWCheckAI(100010, 100000, 1), 0);
  EXPECT_NE(std::find(rows().calls.begin(), rows().calls.end(), "set(0,0x4,0)"), rows().calls.end()) << "started";
  BackgroundMeasurementState& board0 = getBoardMgr().getBoard(0)->getBackgroundMeasurementState();
  BackgroundMeasurementState& board1 = getBoardMgr().getBoard(1)->getBackgroundMeasurementState();
  EXPECT_FALSE(background::isBackgroundMeasurementRegistered(0));
  EXPECT_TRUE(board1.freeSamplesCallback()) << "the host's board measures";
  EXPECT_TRUE(board1.otherBoards().empty()) << "and has nothing to drain";
  ASSERT_FALSE(st.testList.getTestsOfBoard(0).empty());
  for (const HWChecksAITestTest* test : st.testList.getTestsOfBoard(0)) EXPECT_EQ(test->state, kStateSetupError);
  EXPECT_NE(std::find(rows().calls.begin(), rows().calls.end(), "BoardID0:Config=<Config/>"), rows().calls.end());
  const auto stored = std::dynamic_pointer_cast<CheckDocument>(
      getBoardMgr().part<BoardFacetAccess>(0)->getHWCheckResults().slots.at(kAiCheckFirstSlot));
  ASSERT_TRUE(stored);
  EXPECT_STREQ(stored->document.document_element().attribute("Passed").value(), "SetupError");
  board1.setFreeSamplesCallback(nullptr);
  board1.setCompletion(nullptr, nullptr);
  board1.setAbnormalTermination(nullptr, nullptr);
  board1.setDataAcq(nullptr);
  board0.clearOtherBoards();
  g_boardProps[1].AcqRunning = false;
  korva_seams::getHWRangeNode.refill(previousRange);
  releaseSelfTestAISingleton();
}

// A mode-check run over the same rows: board 0 idle, board 1 acquiring for
// the host on its AI0, each with an Offset case on AI0.
class ModeCheckRun : public Executor {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Executor::SetUp());
    auto properties = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(properties->load_string(
        "<Board><BoardFeatures><AI><Channels>2</Channels></AI></BoardFeatures><Variable>"
        "<ModeCheck Target='AI' Version='2'><Checkpoint Range='10' Unit='V'><Offset><Operation>Meas</Operation>"
        "<PreTime Unit='ms'>100</PreTime><MeasTime Unit='ms'>500</MeasTime><Limit Unit='mV'>5</Limit></Offset>"
        "</Checkpoint></ModeCheck></Variable></Board>"));
    for (int b = 0; b < 2; ++b) {
      getBoardMgr().partAt<BoardDocuments>(b)->setPropertiesXML(properties);
      rows().texts[fmt::format("BoardID{}/AI0:Excitation", b)] = "5 V";
      rows().texts[fmt::format("BoardID{}/AI0:range", b)] = "10 V";
      rows().texts[fmt::format("BoardID{}/AcqProp:SampleRate", b)] = "100000";
    }
    previousRange = korva_seams::getHWRangeNode.refill([](int, int, std::int32_t& id, float& value) {
      id = 3;
      value = 10.0f;
      return 0;
    });
    describeScan();
    g_boardProps[1].AcqRunning = true;
    rows().texts["BoardID1/AI0:Used"] = "True";
  }
  void TearDown() override {
    for (int b = 0; b < 2; ++b) {
      BackgroundMeasurementState& block = blockOf(b);
      block.setFreeSamplesCallback(nullptr);
      block.clearOtherBoards();
      g_boardProps[b].AcqRunning = false;
    }
    korva_seams::getHWRangeNode.refill(previousRange);
    Executor::TearDown();
  }
  static BackgroundMeasurementState& blockOf(int board) {
    return getBoardMgr().getBoard(board)->getBackgroundMeasurementState();
  }
  bool called(const std::string& call) const {
    return std::find(rows().calls.begin(), rows().calls.end(), call) != rows().calls.end();
  }
  // Board 0 ended SetupError, restored, published and not registered.
  void expectBoard0Ended() {
    EXPECT_FALSE(blockOf(0).isRegistered());
    const auto cases = checks.testList.getTestsOfBoard(0);
    ASSERT_FALSE(cases.empty());
    for (const ModeChecksAITestTest* test : cases) EXPECT_EQ(test->state, kStateSetupError);
    EXPECT_TRUE(called("set(0,0x10,0)")) << "restored";
    const auto stored = std::dynamic_pointer_cast<CheckDocument>(
        getChannelResult(getBoardMgr().part<BoardFacetAccess>(0)->getModeCheckResults(), 0));
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored->document.document_element().attribute("Passed").value(), "SetupError");
  }

  ModeChecksAI checks;
  decltype(korva_seams::getHWRangeNode.refill({})) previousRange;
};

// A board that was armed but cannot be started delivers no samples: it
// leaves the run at once rather than wait registered on the frees of the
// host's board, where it would refuse every later run.
TEST_F(ModeCheckRun, ABoardThatCannotStartLeavesTheRun) {
  numericAnswers()[0x4] = ERR_DAQ_CANNOT_START;
  EXPECT_EQ(checks.performModeChecks(100010, 0), 0);
  EXPECT_TRUE(called("set(0,0x4,0)")) << "started";
  EXPECT_TRUE(blockOf(1).freeSamplesCallback()) << "the host's board measures";
  EXPECT_TRUE(blockOf(1).otherBoards().empty()) << "and has nothing to drain";
  expectBoard0Ended();
}

// A host's sample rate that is no number breaks the run off before any
// board is registered or started: the boards end as a failed start does.
TEST_F(ModeCheckRun, ARunThatThrowsEndsItsBoards) {
  rows().texts["BoardID1/AcqProp:SampleRate"] = "fast";
  EXPECT_EQ(checks.performModeChecks(100010, 0), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(called("set(0,0x4,0)"));
  EXPECT_FALSE(blockOf(1).isRegistered());
  expectBoard0Ended();
  for (const ModeChecksAITestTest* test : checks.testList.getTestsOfBoard(1)) EXPECT_EQ(test->state, kStateSetupError);
  EXPECT_FALSE(called("set(1,0x5,0)")) << "the host's acquisition is the host's";
}

}  // namespace
