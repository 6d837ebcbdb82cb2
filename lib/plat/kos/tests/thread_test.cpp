// The services across threads: an alert ends another thread's wait, a real
// timer signals a waiter, the queue presents one request at a time; boards'
// registers are reached while other boards' BARs are mapped and unmapped.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fifo_gate.h"
#include "kos/clock.h"
#include "kos/memory.h"
#include "kos/sync.h"

namespace {

TEST(KosThreads, RegistersOfMappedBarsBesideOtherBarsComingAndGoing) {
  constexpr std::uint64_t kLength = 0x1000;
  constexpr int kSteady = 3;
  std::vector<std::unique_ptr<kos::MemoryIoSpace>> bars;
  for (int b = 0; b <= kSteady; ++b) bars.push_back(std::make_unique<kos::MemoryIoSpace>(kLength));
  volatile std::uint32_t* bases[kSteady] = {};
  for (int b = 0; b < kSteady; ++b) {
    kos::registerIoSpace(0xC0000000 + 0x10000 * static_cast<std::uint64_t>(b), kLength, bars[b].get());
    bases[b] = static_cast<volatile std::uint32_t*>(
        kos::mapIoSpace(0xC0000000 + 0x10000 * static_cast<std::uint64_t>(b), kLength, kos::CacheType::NonCached));
    ASSERT_NE(bases[b], nullptr);
  }
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> users;
  for (int b = 0; b < kSteady; ++b) {
    users.emplace_back([&, b] {
      for (std::uint32_t i = 0; i < 2000; ++i) {
        kos::writeRegisterUlong(bases[b] + (i % 1024), i);
        if (kos::readRegisterUlong(bases[b] + (i % 1024)) != i) ++wrong;
      }
    });
  }
  std::thread mapper([&] {
    constexpr std::uint64_t kComing = 0xC0000000 + 0x10000 * kSteady;
    while (!done) {
      kos::registerIoSpace(kComing, kLength, bars[kSteady].get());
      auto* base = static_cast<volatile std::uint32_t*>(kos::mapIoSpace(kComing, kLength, kos::CacheType::NonCached));
      if (base) {
        kos::writeRegisterUlong(base, 1);
        kos::unmapIoSpace(const_cast<std::uint32_t*>(base), kLength);
      }
      kos::unregisterIoSpace(kComing);
    }
  });
  for (std::thread& t : users) t.join();
  done = true;
  mapper.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int b = 0; b < kSteady; ++b) {
    kos::unmapIoSpace(const_cast<std::uint32_t*>(bases[b]), kLength);
    kos::unregisterIoSpace(0xC0000000 + 0x10000 * static_cast<std::uint64_t>(b));
  }
}

TEST(KosThreads, AnAlertEndsAnotherThreadsAlertableWait) {
  kos::Event event;
  std::atomic<kos::ThreadState*> waiter{nullptr};
  kos::NTSTATUS status = kos::STATUS_SUCCESS;
  std::thread t([&] {
    waiter = kos::currentThread();
    status = event.wait(true);
  });
  while (!waiter) std::this_thread::yield();
  kos::alertThread(waiter);
  t.join();
  EXPECT_EQ(status, kos::STATUS_ALERTED);
}

TEST(KosThreads, ASignalWakesOneWaiterPerSet) {
  kos::Event event;
  std::atomic<int> woken{0};
  std::thread a([&] {
    event.wait(false);
    ++woken;
  });
  std::thread b([&] {
    event.wait(false);
    ++woken;
  });
  event.set();
  while (woken < 1) std::this_thread::yield();
  event.set();
  a.join();
  b.join();
  EXPECT_EQ(woken, 2);
}

struct Shared {
  kos::SpinLock lock;
  int pending = 1;  // guarded by lock
  kos::Event event;
};

TEST(KosThreads, ARealTimerFiresOnItsOwnThread) {
  Shared shared;
  kos::Timer timer(
      [](void* context) {
        auto* s = static_cast<Shared*>(context);
        s->lock.acquire();
        s->pending = 0;
        s->lock.release();
        s->event.set();
      },
      &shared);
  const std::uint64_t start = kos::interruptTime();
  timer.start(5);
  ASSERT_EQ(shared.event.wait(false), kos::STATUS_SUCCESS);
  EXPECT_GE(kos::interruptTime() - start, 50000u);
  shared.lock.acquire();
  EXPECT_EQ(shared.pending, 0);
  shared.lock.release();
  EXPECT_FALSE(timer.stop(true));
}

TEST(KosThreads, SpinLocksExcludeEachOther) {
  kos::SpinLock lock;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      lock.acquire();
      ++counter;
      lock.release();
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 20000);
}

// The gate serves its holders in the order they came, also when more of
// them wait than it has wake-up slots (two tickets then share a slot, and
// a release may wake a holder whose turn it is not yet), and excludes them
// from each other while they run.
TEST(KosThreads, TheQueuesGateServesWaitersInTheOrderTheyCameOneAtATime) {
  for (const int waiters : {3, 70}) {
    SCOPED_TRACE(std::to_string(waiters) + " waiters");
    kos::FifoGate gate;
    std::vector<int> order;  // guarded by the gate
    int inside = 0, overlaps = 0;
    gate.lock();
    std::vector<std::thread> threads;
    for (int i = 0; i < waiters; ++i) {
      threads.emplace_back([&, i] {
        std::lock_guard held(gate);
        if (++inside != 1) ++overlaps;
        order.push_back(i);
        std::this_thread::yield();
        --inside;
      });
      // The next one comes only once this one waits.
      while (gate.waiting() < static_cast<std::uint64_t>(i + 1)) std::this_thread::yield();
    }
    gate.unlock();
    for (std::thread& t : threads) t.join();
    std::vector<int> expected(static_cast<std::size_t>(waiters));
    for (int i = 0; i < waiters; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(gate.waiting(), 0u);
  }
}

// Callers that come back to back exclude each other: three on the
// processors of the process (the next one spins), and eight on one
// processor (more callers than processors: the next one offers its
// processor, the others sleep).
TEST(KosThreads, TheQueuesGateExcludesCallersThatComeBackToBack) {
  struct Case {
    int callers;
    bool oneProcessor;
  };
  for (const Case c : {Case{3, false}, Case{8, true}}) {
    SCOPED_TRACE(std::to_string(c.callers) + (c.oneProcessor ? " callers on one processor" : " callers"));
    cpu_set_t one;
    CPU_ZERO(&one);
    if (c.oneProcessor) {
      cpu_set_t all;
      CPU_ZERO(&all);
      ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &one);
          break;
        }
    }
    kos::FifoGate gate;
    long counter = 0;  // guarded by the gate
    int inside = 0, overlaps = 0;
    const int rounds = 20000 / c.callers * 3;
    auto work = [&] {
      if (c.oneProcessor) ::sched_setaffinity(0, sizeof one, &one);
      for (int i = 0; i < rounds; ++i) {
        std::lock_guard held(gate);
        if (++inside != 1) ++overlaps;
        ++counter;
        --inside;
      }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < c.callers; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, static_cast<long>(rounds) * c.callers);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(gate.waiting(), 0u);
  }
}

}  // namespace
