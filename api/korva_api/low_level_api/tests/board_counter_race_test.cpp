// The sample counters under concurrent readers that free samples and
// raise the count, as the buffer polling calls do without the API lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "KorvaBoard.h"

namespace {

constexpr int kThreads = 4;
constexpr int kSteps = 2000;

template <class Body>
void runThreads(Body body) {
  std::vector<std::thread> threads;
  // Each thread gets its own copy of the body, but what the body captures by reference is shared,
  // which is where the race lies.
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
  for (auto& thread : threads) thread.join();
}

class BoardCounterRace : public testing::Test {
 protected:
  void SetUp() override {
    record.SampleRateInfo[0].SampleRate = 100.0f;  // countdown 1000
    board.bindBoardProp(0, &record);
    board.setBufferPosition(0, 0);
  }
  // Declared before the board that is bound to it, so it is destroyed after the board.
  BOARD_PROP record;
  KorvaBoard board;
};

TEST_F(BoardCounterRace, ConcurrentRaisesKeepTheLargestCount) {
  runThreads([&](int t) {
    for (int i = 0; i < kSteps; ++i) {
      // No two threads raise to the same value; the largest is 1999 * 4 + 3 = 7999.
      std::uint64_t value = static_cast<std::uint64_t>(i) * kThreads + static_cast<std::uint64_t>(t);
      EXPECT_GE(board.raiseBufferPosition(0, value), value) << "the count never stands below a raise";
    }
  });
  EXPECT_EQ(board.getBufferPosition(0), static_cast<std::uint64_t>(kSteps) * kThreads - 1);
}

TEST_F(BoardCounterRace, EveryFreeBeyondTheCountdownAsksForOneRefresh) {
  std::atomic<int> refreshes{0};
  runThreads([&](int) {
    for (int i = 0; i < kSteps; ++i)
      if (board.countDownSamples(1)) refreshes.fetch_add(1);
  });
  // Of 8000 frees the first 1000 use up the countdown, so 7000 ask for a refresh and the count
  // ends at -7000. A lost update would change both.
  EXPECT_EQ(refreshes.load(), kThreads * kSteps - 1000);
  EXPECT_EQ(board.pendingSamples(), 1000 - kThreads * kSteps);
}

}  // namespace
