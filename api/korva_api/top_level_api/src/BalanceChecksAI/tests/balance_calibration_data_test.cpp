// The self-calibration offsets of an amplifier check over a recording
// sink: what is cleared before the check, what is written back when a
// board's part ends, and when the EEPROM is written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BalanceChecksAI.h"

namespace {

using namespace balance;

// One setOffsets call as the sink saw it. An empty optional stands for a null pointer, which
// differs from a pointer to 0.0. The defaulted comparison is exact on floats, so an expected
// offset has to be the same float literal that went into the test case.
struct Write {
  int board;
  int channel;
  float range;
  std::optional<float> offset;
  std::optional<float> offsetAC;
  bool operator==(const Write&) const = default;
};

// Copies the pointed-to values during the call, so the tests never read a pointer after it
// returns. Offsets, temperatures and EEPROM writes go to separate vectors: order is checked within
// each kind, not between them.
struct RecordingSink final : CalibrationDataSink {
  int setOffsets(int board, int channel, float range, const float* offset, const float* offsetAC) override {
    writes.push_back({board, channel, range, offset ? std::optional(*offset) : std::nullopt,
                      offsetAC ? std::optional(*offsetAC) : std::nullopt});
    // The call is recorded before the configured result is returned, so a write that reports an
    // error still appears in the list.
    return writeResult;
  }
  int setAdminData(int board, const std::string* baseTemp, const std::string* conTemp) override {
    admin.push_back(std::to_string(board) + ":" + (baseTemp ? *baseTemp : "kept") + "," +
                    (conTemp ? *conTemp : "kept"));
    return 0;
  }
  int writeEeprom(int board) override {
    eeprom.push_back(board);
    return eepromResult;
  }
  std::vector<Write> writes;
  std::vector<std::string> admin;
  std::vector<int> eeprom;
  int writeResult = 0;
  int eepromResult = 0;
};

// Coupling 1 is the AC case and 2 the DC case. `offset` is what the check measured, `stored` the
// value to fall back to when the case fails.
TestCase testCase(int coupling, std::uint32_t result, float offset, float stored) {
  TestCase t;
  t.eTestType = kAmplifierBalance;
  t.Coupling = coupling;
  t.Result = result;
  t.Offset = offset;
  t.StoredOffset = stored;
  return t;
}

// Board 1, channel 2, one group per entry of `groups`.
BalanceCheckState stateWith(std::vector<BalanceRangeGroup> groups) {
  BalanceCheckState state;
  state.eTestType = kAmplifierBalance;
  BalanceBoardEntry& board = state.testMap[1];
  board.info.BaseTemp = 35.5f;
  board.info.ConTemp = 35.2f;
  // Board and channel are stamped into the groups before the move below, to match the map keys 1
  // and 2 they are filed under.
  for (BalanceRangeGroup& g : groups) {
    g.BoardNo = 1;
    g.ChannelNo = 2;
  }
  board.channels[2].rangeGroups = std::move(groups);
  return state;
}

BalanceRangeGroup group(const char* range, std::vector<TestCase> cases) {
  BalanceRangeGroup g;
  g.range = range;
  g.testCases = std::move(cases);
  return g;
}

TEST(BalanceCalibrationData, AFailedCaseKeepsItsOldOffsetAndASuccessWritesTheEeprom) {
  BalanceCheckState state =
      stateWith({group("10 V", {testCase(1, eTR_Success, 0.01f, 0.5f), testCase(2, eTR_MeasError, 0.3f, 0.25f)})});
  RecordingSink sink;
  sink.eepromResult = 1030;
  EXPECT_EQ(storeCalibrationData(1, state, sink), 1030) << "the EEPROM write's result";
  // The offsets build up over a group's cases. The AC success gives (none, 0.01); the failed DC
  // case then adds its stored 0.25, not the measured 0.3, and the AC value is sent again beside
  // it.
  EXPECT_EQ(sink.writes, (std::vector<Write>{{1, 2, 10.0f, std::nullopt, 0.01f}, {1, 2, 10.0f, 0.25f, 0.01f}}));
  // 35.2f has no exact binary form and shows as 35.2000008 at nine significant digits, while 35.5
  // is exact.
  EXPECT_EQ(sink.admin, std::vector<std::string>{"1:35.5degC,35.2000008degC"});
  EXPECT_EQ(sink.eeprom, std::vector<int>{1});
}

// The AC case failed, the DC case passed: the old AC offset comes back
// beside the measured DC one.
TEST(BalanceCalibrationData, AFailedAcCaseKeepsTheOldAcOffset) {
  BalanceCheckState state =
      stateWith({group("10 V", {testCase(1, eTR_MeasError, 0.3f, 0.5f), testCase(2, eTR_Success, 0.01f, 0.25f)})});
  RecordingSink sink;
  EXPECT_EQ(storeCalibrationData(1, state, sink), 0);
  EXPECT_EQ(sink.writes, (std::vector<Write>{{1, 2, 10.0f, std::nullopt, 0.5f}, {1, 2, 10.0f, 0.01f, 0.5f}}));
  EXPECT_EQ(sink.eeprom, std::vector<int>{1});
}

// A temperature that could not be read (NaN) is no "nandegC": the record
// keeps its old one, the other is written as usual.
TEST(BalanceCalibrationData, AnUnreadTemperatureIsNotRecorded) {
  BalanceCheckState state = stateWith({group("10 V", {testCase(2, eTR_Success, 0.01f, 0.25f)})});
  RecordingSink sink;
  state.testMap[1].info.BaseTemp = std::nanf("");
  EXPECT_EQ(storeCalibrationData(1, state, sink), 0);
  state.testMap[1].info.BaseTemp = 35.5f;
  state.testMap[1].info.ConTemp = -std::numeric_limits<float>::infinity();
  EXPECT_EQ(storeCalibrationData(1, state, sink), 0);
  // The sink collects over both calls: NaN drops the base temperature in the first, minus infinity
  // the other one in the second.
  EXPECT_EQ(sink.admin, (std::vector<std::string>{"1:kept,35.2000008degC", "1:35.5degC,kept"}));
  EXPECT_EQ(sink.eeprom, (std::vector<int>{1, 1}));
}

TEST(BalanceCalibrationData, WithoutSuccessTheOldOffsetsComeBackAndNothingReachesTheEeprom) {
  // A round that averaged nothing leaves NaN: never written, even marked a
  // success.
  BalanceCheckState state = stateWith(
      {group("10 V", {testCase(1, eTR_Success, std::nanf(""), 0.5f), testCase(2, eTR_MeasError, 0.3f, 0.25f)}),
       group("", {testCase(2, eTR_InvalidTest, 0.0f, 0.0f)})});
  RecordingSink sink;
  // Each offset write reports an error, yet both are still expected below: a failed write does not
  // stop the ones after it.
  sink.writeResult = ERR_INTERNAL_ERROR;
  EXPECT_EQ(storeCalibrationData(1, state, sink), ERR_INTERNAL_ERROR) << "the last offset write's result";
  EXPECT_EQ(sink.writes, (std::vector<Write>{{1, 2, 10.0f, std::nullopt, 0.5f}, {1, 2, 10.0f, 0.25f, 0.5f}}))
      << "the invalid test's group is not written";
  EXPECT_TRUE(sink.admin.empty());
  EXPECT_TRUE(sink.eeprom.empty());
}

TEST(BalanceCalibrationData, OnlyAnAmplifierCheckOfABoardInTheMapWrites) {
  BalanceCheckState state = stateWith({group("10 V", {testCase(2, eTR_Success, 0.01f, 0.5f)})});
  RecordingSink sink;
  EXPECT_EQ(storeCalibrationData(0, state, sink), ERR_TARGET_UNKNOWN);
  // The case is still marked a success, so it is the check type alone that keeps the sink
  // untouched, and this counts as 0, not as an error.
  state.eTestType = kSensorBalance;
  EXPECT_EQ(storeCalibrationData(1, state, sink), 0);
  EXPECT_TRUE(sink.writes.empty());
  EXPECT_TRUE(sink.eeprom.empty());
}

TEST(BalanceCalibrationData, ClearingZeroesEveryGroupDoneOrNot) {
  BalanceCheckState state =
      stateWith({group("0.5 V", {testCase(1, eTR_Pending, 0, 0)}), group("", {testCase(2, eTR_InvalidTest, 0, 0)})});
  state.testMap[1].channels[2].rangeGroups[0].Done = true;
  RecordingSink sink;
  sink.writeResult = ERR_INTERNAL_ERROR;
  // Clearing returns 0 although the sink reports an error for both writes.
  EXPECT_EQ(clearOffsetData(state, sink), 0);
  // Both offsets are sent as real zeros, not as null pointers. The invalid test's group is cleared
  // too, although storing skips such a group.
  EXPECT_EQ(sink.writes, (std::vector<Write>{{1, 2, 0.5f, 0.0f, 0.0f}, {1, 2, 0.0f, 0.0f, 0.0f}}));
}

}  // namespace
