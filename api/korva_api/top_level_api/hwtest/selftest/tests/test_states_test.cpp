// The state and result texts, the final-state rule and the split of a
// board list by acquisition state.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "SelfMeasTestCases.h"

namespace {

TEST(TestStates, Texts) {
  // States 8 and 9 share one text. An unknown state is printed as unsigned 32-bit, so -1 becomes
  // 4294967295.
  const std::pair<int, const char*> states[] = {{0, ""},
                                                {1, "Pending"},
                                                {4, "True"},
                                                {8, "HardwareError"},
                                                {9, "HardwareError"},
                                                {10, "SetupError"},
                                                {11, "False"},
                                                {12, "Unknown TestState: 12"},
                                                {-1, "Unknown TestState: 4294967295"}};
  for (const auto& [state, text] : states) EXPECT_EQ(TestStateAsString(state), text) << state;
  const std::pair<int, const char*> results[] = {{0, "OverLimit"},   {1, "UnknownText"}, {2, "Undone"},
                                                 {9, "eTR_Failure"}, {10, "Timeout"},    {11, "UnknownText"},
                                                 {-1, "UnknownText"}};
  for (const auto& [code, text] : results) EXPECT_STREQ(TestResultTextOf(code), text) << code;
}

TEST(TestStates, OnlyAnEvaluationSetsTrue) {
  // Runs from -1 to 12, one past each end of the known states.
  for (int state = -1; state <= 12; ++state) {
    HWChecksAITestTest test(2, 0, 0);
    test.state = kStatePending;
    // State 4, the one whose text is "True", is among the refused.
    const bool accepted = state == 3 || state == 5 || state == 6 || state == 9 || state == 10 || state == 11;
    EXPECT_EQ(test.setFinalState(state, 7), accepted) << state;
    EXPECT_EQ(test.state, accepted ? state : kStatePending) << state;
    // The error value is stored even when the state is refused.
    EXPECT_EQ(test.getErrorValue(), 7);
  }
}

TEST(TestStates, CopiesAreDeep) {
  HWChecksAITestTest test(2, 1, 2);
  test.appendSetupRule({kRuleAI, "", "range", "10 V"});
  test.Limit = {0.5f, 0x00090000};
  HWChecksAITestTest copy = test;
  copy.inherentRules[0].value = "5 V";
  // Doubles the limit of the copy, 0.5 to 1.0, while the source keeps 0.5.
  copy.doubleSetting();
  EXPECT_EQ(test.inherentRules[0].value, "10 V");
  EXPECT_EQ(test.Limit.Val, 0.5f);
  EXPECT_EQ(copy.Limit.Val, 1.0f);
}

TEST(TestStates, BoardsSplitByAcquisition) {
  // These board records are global to the process, so the flag set here is taken back at the end
  // of the test.
  g_boardProps[3].AcqRunning = true;
  g_boardProps[4].AcqRunning = false;
  g_boardProps[5].AcqRunning = false;
  std::vector<int> idle, acquiring;
  EXPECT_EQ(splitBoardsByAcquisitionState({5, 3, 4}, idle, acquiring), 0);
  // Each output keeps the order of the input, 5 before 4, and is not sorted.
  EXPECT_EQ(idle, (std::vector<int>{5, 4}));
  EXPECT_EQ(acquiring, (std::vector<int>{3}));
  idle.clear(), acquiring.clear();
  // The split stops at the unknown board 200. Board 3 was already placed and stays in its output,
  // while 4 is never reached, so after an error the outputs are partial.
  EXPECT_EQ(splitBoardsByAcquisitionState({3, 200, 4}, idle, acquiring), ERR_BOARD_NOT_FOUND);
  EXPECT_TRUE(idle.empty());
  EXPECT_EQ(acquiring, (std::vector<int>{3}));
  g_boardProps[3].AcqRunning = false;
}

}  // namespace
