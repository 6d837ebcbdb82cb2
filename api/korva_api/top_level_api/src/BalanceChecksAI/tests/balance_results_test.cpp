// The evaluation of an averaging round, the check documents and the
// progress form of the balance checks, over hand-built test maps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BalanceChecksAI.h"

namespace {

using namespace balance;

// A case with DC coupling, a limit of 0.2 and the 10 V range unless told otherwise. The range is
// set both as text and as a value with its unit.
TestCase makeCase(int type, std::uint32_t result, int coupling = 2, float limit = 0.2f, float offset = 0.0f) {
  TestCase test;
  test.eTestType = type;
  test.Result = result;
  test.Coupling = coupling;
  test.Limit = limit;
  test.Offset = offset;
  test.ChannelInfo.Range.sRange = "10 V";
  test.ChannelInfo.Range.RangeValue = VALUEUNIT{10.0f, unitFromName("V")};
  return test;
}

// Each inner vector becomes one range group, in order. Only the cases are filled in, so the "10 V"
// expected in the documents comes from the case's own channel info.
BalanceChannelEntry channelOf(const std::vector<std::vector<TestCase>>& groups) {
  BalanceChannelEntry channel;
  for (const auto& cases : groups) {
    BalanceRangeGroup group;
    group.testCases = cases;
    channel.rangeGroups.push_back(group);
  }
  return channel;
}

// Input of one averaging round and the result it must lead to. The expected offset is scale x sum
// / count, so 0.5, 3 and 2 give 0.75.
struct EvalCase {
  const char* name;
  int type;
  double scale;  // the averager's mean is scale x sum
  std::int64_t sum;
  std::uint64_t count;
  bool overload;
  std::uint32_t result;
};

class Evaluation : public testing::TestWithParam<EvalCase> {};

TEST_P(Evaluation, JudgesTheAveragedOffset) {
  const EvalCase& c = GetParam();
  TestCase test = makeCase(c.type, eTR_InProgress);
  background::AvgDataAcq_tag record;
  background::AvgAdmin& admin = record.admins["AI0"];
  auto averager = std::make_shared<background::Int64RawSampleAverager>();
  averager->scale = c.scale;
  averager->sum = c.sum;
  averager->count = c.count;
  admin.averager = averager;
  admin.overload = c.overload;
  // The record holds a plain pointer to the local test case, and the result is read back through
  // that object, so it has to outlive the call.
  admin.testCase = &test;
  // A case that fails its evaluation is not an error of the call: it returns ERR_NONE for each
  // row, and the verdict is only in the case's Result.
  EXPECT_EQ(ProcessBalanceResults(&record), ERR_NONE);
  EXPECT_EQ(test.Result, c.result);
  // The offset is compared for successes only, which also keeps the rows with a count of 0 out of
  // the division.
  if (c.result == eTR_Success) {
    EXPECT_FLOAT_EQ(test.Offset, static_cast<float>(c.scale * c.sum / c.count));
  }
}

// The amplifier limit of 0.2 applies to the magnitude and is exclusive: 0.05 x -3 = -0.15 passes,
// 0.1 x 2 = 0.2 fails. The sensor's 0.75 passes although it is above 0.2, so that limit does not
// judge a sensor. A count of 0 is a measuring error for both types.
INSTANTIATE_TEST_SUITE_P(Rounds, Evaluation,
                         testing::Values(EvalCase{"AmplifierWithinLimit", 3, 0.05, -3, 1, false, eTR_Success},
                                         EvalCase{"AmplifierAtLimit", 3, 0.1, 2, 1, false, eTR_MeasError},
                                         EvalCase{"AmplifierNothingAveraged", 3, 1.0, 0, 0, false, eTR_MeasError},
                                         EvalCase{"SensorMeasured", 4, 0.5, 3, 2, false, eTR_Success},
                                         EvalCase{"SensorOverloaded", 4, 0.5, 3, 2, true, eTR_Overload},
                                         EvalCase{"SensorNothingAveraged", 4, 1.0, 0, 0, false, eTR_MeasError}),
                         [](const auto& info) { return std::string(info.param.name); });

// AI0's case already has a final result, and its untouched averager must not turn that into a
// measuring error. AI1 has an averager but no case, so evaluation has to check the pointer before
// using it.
TEST(Evaluation, LeavesFinishedCasesAndEntriesWithoutCaseAlone) {
  TestCase done = makeCase(3, eTR_InvalidTest);
  background::AvgDataAcq_tag record;
  record.admins["AI0"].averager = std::make_shared<background::Int64RawSampleAverager>();
  record.admins["AI0"].testCase = &done;
  record.admins["AI1"].averager = std::make_shared<background::Int64RawSampleAverager>();
  EXPECT_EQ(ProcessBalanceResults(&record), ERR_NONE);
  EXPECT_EQ(done.Result, eTR_InvalidTest);
}

TEST(TestResultText, ShortTextsAndNames) {
  // The flag selects the enumerator's name instead of the short text. The short texts of 8 and 1
  // are also what the amplifier document shows as Passed for those results.
  EXPECT_STREQ(TestResultAsString(8, false), "OverLimit");
  EXPECT_STREQ(TestResultAsString(8, true), "eTR_MeasError");
  EXPECT_STREQ(TestResultAsString(2, false), "");
  EXPECT_STREQ(TestResultAsString(2, true), "");
  EXPECT_STREQ(TestResultAsString(1, false), "False");
  EXPECT_STREQ(TestResultAsString(10, false), "SetupError");
  EXPECT_STREQ(TestResultAsString(11, false), "");
}

// Expected return of writeAmplifierBalance for one channel: 0 when it passed, 1 when it failed, 2
// when there was nothing to judge.
struct VerdictCase {
  const char* name;
  std::vector<std::uint32_t> results;
  int outcome;
};

class AmplifierVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(AmplifierVerdict, FollowsTheCaseResults) {
  std::vector<TestCase> cases;
  for (std::uint32_t r : GetParam().results) cases.push_back(makeCase(3, r));
  pugi::xml_document doc;
  EXPECT_EQ(writeAmplifierBalance(doc.append_child("Check"), channelOf({cases})), GetParam().outcome);
}

// Result 5 marks an untestable case and has no say: {6, 6, 5} passes, and {5, 5} ends like a
// channel without cases. A single 8, or a case still pending (1), fails the channel even beside a
// success.
INSTANTIATE_TEST_SUITE_P(Channels, AmplifierVerdict,
                         testing::Values(VerdictCase{"PassedAndUntestable", {6, 6, 5}, 0},
                                         VerdictCase{"NothingTestable", {5, 5}, 2},
                                         VerdictCase{"OneOverLimit", {6, 8}, 1},
                                         VerdictCase{"CancelledWhilePending", {6, 1}, 1},
                                         VerdictCase{"NoCases", {}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AmplifierDocument, NumbersTheCasesOverAllGroups) {
  pugi::xml_document doc;
  pugi::xml_node check = doc.append_child("Check");
  // The ID number runs on across groups: two groups of two cases give ID0 to ID3, so the second
  // group starts at ID2 and not at ID0 again.
  writeAmplifierBalance(check, channelOf({{makeCase(3, 6, 1, 0.2f, -0.15f), makeCase(3, 6, 2, 0.2f, 0.01f)},
                                          {makeCase(3, 8, 1, 0.02f, 0.5f), makeCase(3, 1, 2, 0.02f)}}));
  const char* names[] = {"ID0", "ID1", "ID2", "ID3"};
  pugi::xml_node item = check.first_child();
  for (const char* name : names) {
    ASSERT_TRUE(item);
    EXPECT_STREQ(item.name(), name);
    EXPECT_STREQ(item.attribute("Device").value(), "AmplifierBalance");
    EXPECT_STREQ(item.attribute("Range").value(), "10 V");
    EXPECT_STREQ(item.child("Offset").attribute("RefValRaw").value(), "0");
    EXPECT_STREQ(item.child("Offset").attribute("Unit").value(), "V");
    item = item.next_sibling();
  }
  pugi::xml_node first = check.child("ID0");
  EXPECT_STREQ(first.attribute("Limit").value(), "0.200000");
  EXPECT_STREQ(first.attribute("Passed").value(), "True");
  EXPECT_STREQ(first.attribute("Coupling").value(), "AC");
  // The offset appears twice, as the element's text and as RawMeas, with its sign and six
  // decimals.
  EXPECT_STREQ(first.child_value("Offset"), "-0.150000");
  EXPECT_STREQ(first.child("Offset").attribute("RawMeas").value(), "-0.150000");
  EXPECT_STREQ(check.child("ID1").attribute("Coupling").value(), "DC");
  EXPECT_STREQ(check.child("ID2").attribute("Passed").value(), "OverLimit");
  // The case a cancel left pending shows nothing measured.
  pugi::xml_node cancelled = check.child("ID3");
  // Only the measured side turns to NA. The loop above has already found this case's Range, Unit
  // and RefValRaw filled in like the others.
  EXPECT_STREQ(cancelled.attribute("Limit").value(), "NA");
  EXPECT_STREQ(cancelled.child_value("Offset"), "NA");
  EXPECT_STREQ(cancelled.attribute("Passed").value(), "False");
}

TEST(SensorDocument, ShowsTheDecidingCase) {
  struct Case {
    std::vector<std::uint32_t> results;  // the first case of one group each
    const char* passed;
    bool outcome;
  };
  // A success in a later group outweighs an earlier overload. With overloads only, the channel
  // fails as "Overload"; a measuring error reads "False" here, where the amplifier document says
  // "OverLimit".
  const Case cases[] = {{{3, 6}, "True", true}, {{3, 3, 3}, "Overload", false}, {{8}, "False", false}};
  for (const Case& c : cases) {
    std::vector<std::vector<TestCase>> groups;
    float offset = 1.0f;
    // The running offset gives each group its own value (1, 2, 3), so the groups stay
    // distinguishable in the document.
    for (std::uint32_t r : c.results) groups.push_back({makeCase(4, r, 2, 0.0f, offset++)});
    pugi::xml_document doc;
    pugi::xml_node check = doc.append_child("Check");
    EXPECT_EQ(writeSensorBalance(check, channelOf(groups)), c.outcome);
    pugi::xml_node id0 = check.child("ID0");
    EXPECT_STREQ(id0.attribute("Device").value(), "SensorBalance");
    EXPECT_STREQ(id0.attribute("Passed").value(), c.passed);
    EXPECT_STREQ(id0.child("Offset").attribute("Passed").value(), c.passed);
    // One element is written per sensor channel, however many groups were tried.
    EXPECT_FALSE(id0.next_sibling());
  }
  // Overload then success: the second case (offset 2) decides.
  pugi::xml_document doc;
  pugi::xml_node check = doc.append_child("Check");
  writeSensorBalance(check, channelOf({{makeCase(4, 3, 2, 0, 1.0f)}, {makeCase(4, 6, 2, 0, 2.0f)}}));
  EXPECT_STREQ(check.child("ID0").child_value("Offset"), "2.000000");
}

// Everything sits on board 0. The connector temperature is NaN on purpose, so each document built
// from this state also exercises the unreadable case.
BalanceCheckState stateWith(int type, const std::map<int, std::vector<std::vector<TestCase>>>& channels) {
  BalanceCheckState state;
  state.eTestType = type;
  state.averagingMs = 100;
  BalanceBoardEntry& board = state.testMap[0];
  board.info.BaseTemp = 35.5f;
  board.info.ConTemp = std::nanf("");
  for (const auto& [channel, groups] : channels) board.channels[channel] = channelOf(groups);
  return state;
}

TEST(CheckDocument, HeaderAndVerdictOfAChannel) {
  struct Case {
    int type;
    std::map<int, std::vector<std::vector<TestCase>>> channels;
    const char* passed;
    const char* typeText;
  };
  // A channel without cases is judged by check type: "NA" for the amplifier, where nothing was
  // testable, but "False" for the sensor, which needs a success to pass.
  const Case cases[] = {
      {3, {{1, {}}}, "NA", "Amplifier Balance Test"},
      {4, {{1, {}}}, "False", "Sensor Balance Test"},
      {3, {{1, {{makeCase(3, 6)}}}}, "True", "Amplifier Balance Test"},
  };
  for (const Case& c : cases) {
    const BalanceCheckState state = stateWith(c.type, c.channels);
    pugi::xml_document doc;
    ASSERT_EQ(buildCheckDocument(state, 0, 1, doc), ERR_NONE);
    pugi::xml_node check = doc.document_element();
    EXPECT_STREQ(check.name(), "Check");
    EXPECT_STREQ(check.attribute("Target").value(), "AI1");
    EXPECT_STREQ(check.attribute("Type").value(), c.typeText);
    EXPECT_STREQ(check.attribute("Test").value(), "BalanceCheck");
    EXPECT_STREQ(check.attribute("Passed").value(), c.passed);
    // The verdict has to follow Target, Type and Test, so its place in the attribute order is part
    // of what is checked.
    EXPECT_STREQ(check.last_attribute().name(), "Passed");
    EXPECT_STREQ(check.child_value("Averaging"), "100msec");
    // Only the presence of the date is checked, since its text changes with each run.
    EXPECT_TRUE(check.child("Date"));
    EXPECT_STREQ(check.child_value("BaseBoardTemp"), "35.5");
    // A temperature that could not be read is not written as a number.
    EXPECT_STREQ(check.child_value("ConPanelTemp"), "NA");
  }
  const BalanceCheckState state = stateWith(3, {{1, {}}});
  pugi::xml_document doc;
  // Board 0 exists but has no channel 2. The document must stay empty on this error, and an
  // unknown board gets its own error code.
  EXPECT_EQ(buildCheckDocument(state, 0, 2, doc), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_FALSE(doc.document_element());
  EXPECT_EQ(buildCheckDocument(state, 1, 1, doc), ERR_BOARD_NOT_FOUND);
}

TEST(BoardVerdict, FromTheCopiedDocuments) {
  // Upper and lower case do not matter, one "False" outweighs a "True", and "NA" beside a "True"
  // is ignored. For an empty list the flag decides between "False" and "NA".
  EXPECT_STREQ(boardVerdict({"True", "NA"}, true), "True");
  EXPECT_STREQ(boardVerdict({"true", "False"}, true), "False");
  EXPECT_STREQ(boardVerdict({"na", ""}, true), "NA");
  EXPECT_STREQ(boardVerdict({}, true), "False");
  EXPECT_STREQ(boardVerdict({}, false), "NA");
}

TEST(Progress, CountsTheBusiestChannelWhileCasesRemain) {
  // Channel 0 has three cases left: one in progress (2) and two pending (1), while its success (6)
  // no longer counts. Channel 1 has one. The count is the maximum, 3, and not the sum, 4.
  BalanceCheckState state = stateWith(
      3, {{0, {{makeCase(3, 2), makeCase(3, 1)}, {makeCase(3, 1), makeCase(3, 6)}}}, {1, {{makeCase(3, 1)}}}});
  state.averagingMs = 500;
  // The state stays an amplifier check in both passes; the type argument only changes the root's
  // name, not the numbers.
  for (int type : {3, 4}) {
    pugi::xml_document doc;
    ASSERT_TRUE(buildProgressDocument(state, type, doc));
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), type == 3 ? "AmplifierOffset" : "SensorOffset");
    EXPECT_STREQ(root.attribute("TestCount").value(), "3");
    EXPECT_STREQ(root.attribute("EstDuration").value(), "4500");
    EXPECT_FALSE(root.first_child());
  }
  // Finished groups and channels count nothing.
  state.testMap[0].channels[0].rangeGroups[0].Done = true;
  state.testMap[0].channels[1].Done = true;
  EXPECT_EQ(countRemainingTestCases(state), 1);
  state.testMap[0].channels[0].Done = true;
  EXPECT_EQ(countRemainingTestCases(state), 0);
  pugi::xml_document doc;
  EXPECT_FALSE(buildProgressDocument(state, 3, doc));
  EXPECT_FALSE(hasPendingTestCase(state, 0));
}

TEST(Progress, ASensorChannelEndsWithItsFirstSuccess) {
  // Channel 0 overloaded in its first group and still has two pending. Channel 1 succeeded at
  // once, so its pending second group will not be needed.
  BalanceCheckState state = stateWith(
      4, {{0, {{makeCase(4, 3)}, {makeCase(4, 1)}, {makeCase(4, 1)}}}, {1, {{makeCase(4, 6)}, {makeCase(4, 1)}}}});
  std::map<std::int32_t, int> counts;
  getRemainingTestCasesPerChannel(state, 0, counts);
  // A channel with nothing left is missing from the map; it is not listed with a count of 0.
  EXPECT_EQ(counts, (std::map<std::int32_t, int>{{0, 2}}));
  EXPECT_TRUE(hasPendingTestCase(state, 0));
  // Asking about a board that is not in the map gives false, not an error.
  EXPECT_FALSE(hasPendingTestCase(state, 5));
}

}  // namespace
