// The control-register step of bring-ups that run on several threads at
// once: the write and the wait after it are never interleaved across
// boards. The wait clock keeps its bookkeeping in plain fields, so
// ThreadSanitizer reports any overlap.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BringUpCommon.h"
#include "WaitClock.h"

namespace {

class OverlapClock final : public korva::IfWaitClock {
 public:
  std::int64_t nowNs() override { return 0; }
  void sleepMs(std::uint32_t milliseconds) override {
    ++inside;
    if (inside != 1) ++overlaps;
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    waitedMs += milliseconds;
    --inside;
  }
  void yield() override {}

  int inside = 0;
  int overlaps = 0;
  std::uint64_t waitedMs = 0;
};

TEST(ControlRegisterRace, BoardsTakeTheirTurns) {
  OverlapClock clock;
  korva::setWaitClock(&clock);
  constexpr int kBoards = 4;
  std::vector<std::thread> threads;
  for (int board = 0; board < kBoards; ++board)
    threads.emplace_back([board] {
      for (int i = 0; i < 3; ++i) bic::initControlRegister140(board);
    });
  for (std::thread& t : threads) t.join();
  korva::setWaitClock(nullptr);
  EXPECT_EQ(clock.overlaps, 0);
  EXPECT_EQ(clock.waitedMs, 75u * kBoards * 3);
}

}  // namespace
