// The engine behind every AI self-measurement: it prepares the boards a
// check runs itself for its background acquisition (the test cases'
// channels in use, the fixed and the list's acquisition properties, and a
// ring sized for the test cases' times). A board or channel that fails
// never stops a run: its test cases go to SetupError.
#pragma once

#include <vector>

#include "SelfTestTestList.h"

namespace background {
struct AvgDataAcq_tag;
}

template <class TestT>
struct SelfMeasListOf;
template <>
struct SelfMeasListOf<HWChecksAITestTest> {
  using type = HWChecksAITestList;
};
template <>
struct SelfMeasListOf<ModeChecksAITestTest> {
  using type = ModeChecksAITestList;
};

template <class TestT>
class SelfMeasExecutor {
 public:
  using hwctestvec_t = typename SelfMeasListOf<TestT>::type;
  using hwctestptrvec_t = std::vector<TestT*>;

  virtual ~SelfMeasExecutor() = default;

  virtual hwctestvec_t& getTestList() = 0;
  // Run-time data of one step's test cases: a measured Gain case reads the
  // board's analog reference as its reference value (SetupError without a
  // value with unit). 0.
  virtual int RetrieveDynamicTestcaseData(hwctestptrvec_t& tests);
  // The fixed acquisition properties of the board. Pure: a derived check
  // decides; the template's body, which a derived check may call, sets
  // 100000 Hz, slave, internal clock and trigger, and on the first failure
  // puts the board's test cases into SetupError and sets nothing further.
  // 0.
  virtual int SetupImplicitAcqProps(hwctestvec_t& list, int boardno) = 0;

  // Prepares every board of `boardvec` that has test cases. 0.
  int setupAcquisition(hwctestvec_t& list, const std::vector<int>& boardvec, bool resetFirst);
  // The ring of the board: one block covers the shortest time of its
  // measured test cases, the ring at least 5 s and three times the longest,
  // no block more than 0xFFFFFF bytes. 0 (outputs written and the board's
  // settings recorded in the list), the sample-rate read's error, or 100010
  // with the board's test cases in SetupError.
  int CalcBlockSizeBlockCount(hwctestvec_t& list, int boardno, int scanSize, int* pblocksize, int* pblockcount);
  // The board-level rules of the list (those kept for channel 0). 0, or a
  // positive error.
  int SetupExpliciteAcqProps(hwctestvec_t& list, int boardno);
  // Every rule of the list in turn, their results merged.
  int ExecuteRules(int boardno, int chnno, const HWChecksAITestSetupRuleList& rulelist,
                   hwupdateneeded_tag& hwupdateneeded);

  // One measurement step of the board, led by its first pending measured
  // test case: the step chosen, its rules and hardware updates applied, its
  // run-time data read and its channels' averaging armed; what is still
  // Pending then goes Running. The stages' results merged.
  int setupnextMeasTest(hwctestvec_t& list, int boardno, TestT* leader, background::AvgDataAcq_tag* pAvgDataAcq);
  // The pending test cases that join the leader's step: one a channel, of
  // the leader's kind, compatible with it.
  hwctestptrvec_t selectNextMeasTests(const hwctestptrvec_t& pending, const TestT* leader);
  // Each test case's own rules, then the updates they ask for; a failure
  // puts the test case into SetupError with its code. 0.
  int setupHWforTestcases(hwctestptrvec_t& tcvec);
  // The reference update, then the channel's AI update, as the flags ask.
  // 0 or the first error.
  int UpdateHWSettings(int boardno, int chnno, const hwupdateneeded_tag& hwupdateneeded);
  // A fresh averager and admin entry for each channel of the step, to skip
  // what the ring holds, two blocks and PreTime and to average MeasTime.
  // 0, 100010 (no record, or a board without its recorded ring settings),
  // -100005 (a channel the scan lacks) or the merged result of the reads
  // of the waiting samples.
  int SetupAvgAcqAdminData(hwctestvec_t& list, hwctestptrvec_t& tstvec, bool bAPIBoard,
                           background::AvgDataAcq_tag* pAvgDataAcq);
};

// True when no test case of the addressed boards (one index, or 100010
// every board) is unfinished (state 3 or below).
bool areAllTestsFinished(SelfMeasExecutor<HWChecksAITestTest>& executor, int BrdNo);

extern template class SelfMeasExecutor<HWChecksAITestTest>;
extern template class SelfMeasExecutor<ModeChecksAITestTest>;
