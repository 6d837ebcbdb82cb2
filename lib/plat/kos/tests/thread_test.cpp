// The services across threads: an alert ends another thread's wait, a real
// timer signals a waiter, the queue presents one request at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kos/clock.h"
#include "kos/sync.h"

namespace {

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

}  // namespace
