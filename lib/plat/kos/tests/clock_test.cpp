// Manual time: stalls, the interrupt time and timers that fire in order.
#include "kos/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "kos/sync.h"

namespace {

// Filled by record(), which appends to both vectors in one call, so entry i of order and entry i
// of levels belong to the same firing.
struct Fired {
  std::vector<int> order;
  std::vector<kos::Irql> levels;
};

struct Probe {
  Fired* fired;
  int id;
};

// The timer hands back its context pointer untyped. It has to be a Probe that is still alive at
// the firing, so the tests declare probes before their timers.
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
  // 10 + 990 us make 1000 us, and at ten units per microsecond that is 10000.
  EXPECT_EQ(kos::interruptTime() - before, 10000u);  // 100 ns units
  EXPECT_EQ(clock.nowUs(), 1000u);
}

TEST(KosManualClock, AdvanceFiresDueTimersInDueOrderAtDispatchLevel) {
  kos::ManualClock clock;
  Fired fired;
  Probe a{&fired, 1}, b{&fired, 2}, c{&fired, 3};
  kos::Timer ta(record, &a), tb(record, &b), tc(record, &c);
  // Timers take milliseconds while the clock advances in microseconds. The due times are 30000,
  // 10000 and 50000 us, so a step of 40000 fires tb, then ta, and leaves tc pending.
  ta.start(30);
  tb.start(10);
  tc.start(50);
  clock.advanceUs(40000);
  EXPECT_EQ(fired.order, (std::vector<int>{2, 1}));
  EXPECT_EQ(clock.nowUs(), 40000u);
  // The result tells whether a pending timer was cancelled, so a second stop finds nothing. The
  // later advance passes 50000 us without a third firing.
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
  // Nothing else sets the event, so the wait itself has to move manual time to the due time, 10 ms
  // or 10000 us, and run the callback.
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
  // Time is now 11000 us, past the first due time of 10000 but short of the new one, 5000 + 10000
  // = 15000. The last step lands exactly on it, which counts as due.
  clock.advanceUs(6000);
  EXPECT_TRUE(fired.order.empty());
  clock.advanceUs(4000);
  EXPECT_EQ(fired.order, (std::vector<int>{1}));
}

// The lock-hold budget counts the busy waits of the thread holding spin
// locks, from its outermost lock to its release; waits outside a lock and
// other threads' waits do not count.
TEST(KosManualClock, BusyWaitsPastTheBudgetUnderASpinLockAreCounted) {
  // The cases put the budget at 1000 us: a sum of 1000 passes, while 1001 and 101 * 10 = 1010 each
  // give one breach.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> under_lock;  // stalls while held
    bool nested;                            // a second lock taken and released in between
    std::uint64_t breaches;
  } cases[] = {
      {"exactly the budget", {500, 500}, false, 0},
      {"one microsecond over", {1000, 1}, false, 1},
      {"polls of 10 us", std::vector<std::uint32_t>(101, 10), false, 1},
      {"across a nested lock", {600, 600}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kos::ManualClock clock;
    kos::SpinLock outer, inner;
    kos::stallUs(5000);  // not under a lock
    outer.acquire();
    for (std::size_t i = 0; i < c.under_lock.size(); ++i) {
      // Releasing the inner lock must not restart the measurement: 600 + 600 = 1200 is a breach,
      // two separate spans of 600 would be none.
      if (c.nested && i == 1) {
        inner.acquire();
        inner.release();
      }
      kos::stallUs(c.under_lock[i]);
    }
    EXPECT_EQ(clock.lockHoldBreaches(), 0u);  // counted at the release
    outer.release();
    EXPECT_EQ(clock.lockHoldBreaches(), c.breaches);
    kos::stallUs(5000);
    EXPECT_EQ(clock.lockHoldBreaches(), c.breaches);
  }
}

TEST(KosManualClock, EachHoldIsMeasuredOnItsOwn) {
  kos::ManualClock clock;
  kos::SpinLock lock;
  // Added up, the three holds would reach 2700 us and pass the budget; measured singly, each stays
  // at 900.
  for (int i = 0; i < 3; ++i) {
    lock.acquire();
    kos::stallUs(900);
    lock.release();
  }
  EXPECT_EQ(clock.lockHoldBreaches(), 0u);
  EXPECT_EQ(clock.longestLockHoldUs(), 900u);
  lock.acquire();
  kos::stallUs(2000);
  lock.release();
  EXPECT_EQ(clock.lockHoldBreaches(), 1u);
  EXPECT_EQ(clock.longestLockHoldUs(), 2000u);
  clock.clearLockHoldBreaches();
  EXPECT_EQ(clock.lockHoldBreaches(), 0u);
}

}  // namespace
