// Manual time: stalls, the interrupt time and timers that fire in order.
#include "kos/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "kos/sync.h"

namespace {

struct Fired {
  std::vector<int> order;
  std::vector<kos::Irql> levels;
};

struct Probe {
  Fired* fired;
  int id;
};

void record(void* context) {
  auto* p = static_cast<Probe*>(context);
  p->fired->order.push_back(p->id);
  p->fired->levels.push_back(kos::currentIrql());
}

TEST(KosManualClock, StallsMoveTimeAtOnce) {
  kos::ManualClock clock;
  const std::uint64_t before = kos::interruptTime();
  kos::stallUs(10);
  kos::stallUs(990);
  EXPECT_EQ(clock.stalledUs(), 1000u);
  EXPECT_EQ(kos::interruptTime() - before, 10000u);  // 100 ns units
  EXPECT_EQ(clock.nowUs(), 1000u);
}

TEST(KosManualClock, AdvanceFiresDueTimersInDueOrderAtDispatchLevel) {
  kos::ManualClock clock;
  Fired fired;
  Probe a{&fired, 1}, b{&fired, 2}, c{&fired, 3};
  kos::Timer ta(record, &a), tb(record, &b), tc(record, &c);
  ta.start(30);
  tb.start(10);
  tc.start(50);
  clock.advanceUs(40000);
  EXPECT_EQ(fired.order, (std::vector<int>{2, 1}));
  EXPECT_EQ(clock.nowUs(), 40000u);
  EXPECT_TRUE(tc.stop(false));
  EXPECT_FALSE(tc.stop(false));
  clock.advanceUs(100000);
  EXPECT_EQ(fired.order.size(), 2u);
  for (kos::Irql level : fired.levels) EXPECT_EQ(level, kos::Irql::Dispatch);
}

struct Expiry {
  kos::Event event;
  std::uint64_t firedAtUs = 0;
  kos::ManualClock* clock = nullptr;
};

TEST(KosManualClock, AWaitThatWouldBlockFiresThePendingTimer) {
  kos::ManualClock clock;
  Expiry expiry;
  expiry.clock = &clock;
  kos::Timer timer(
      [](void* context) {
        auto* e = static_cast<Expiry*>(context);
        e->firedAtUs = e->clock->nowUs();
        e->event.set();
      },
      &expiry);
  timer.start(10);
  EXPECT_EQ(expiry.event.wait(true), kos::STATUS_SUCCESS);
  EXPECT_EQ(expiry.firedAtUs, 10000u);
}

TEST(KosManualClock, RearmingMovesTheDueTime) {
  kos::ManualClock clock;
  Fired fired;
  Probe a{&fired, 1};
  kos::Timer timer(record, &a);
  timer.start(10);
  clock.advanceUs(5000);
  timer.start(10);
  clock.advanceUs(6000);
  EXPECT_TRUE(fired.order.empty());
  clock.advanceUs(4000);
  EXPECT_EQ(fired.order, (std::vector<int>{1}));
}

}  // namespace
