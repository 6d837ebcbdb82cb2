// The engine behind every AI self-measurement: it prepares the boards a
// check runs itself for its background acquisition (the test cases'
// channels in use, the fixed and the list's acquisition properties, and a
// ring sized for the test cases' times). A board or channel that fails
// never stops a run: its test cases go to SetupError.
#pragma once

#include <vector>

#include "SelfTestTestList.h"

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
  // Run-time data of one step's test cases; the template's has none. 0.
  virtual int RetrieveDynamicTestcaseData(hwctestptrvec_t& tests);
  // The fixed acquisition properties of the board: 100000 Hz, slave,
  // internal clock and trigger. On the first failure the board's test cases
  // go to SetupError and nothing further is set. 0.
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

 protected:
  int SetupImplicitAcqPropsOfTemplate(hwctestvec_t& list, int boardno);
};

// True when no test case of the addressed boards (one index, or 100010
// every board) is unfinished (state 3 or below).
bool areAllTestsFinished(SelfMeasExecutor<HWChecksAITestTest>& executor, int BrdNo);

extern template class SelfMeasExecutor<HWChecksAITestTest>;
extern template class SelfMeasExecutor<ModeChecksAITestTest>;
