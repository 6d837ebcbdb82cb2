// Levels, locks, events and alerts on one thread.
#include "kos/sync.h"

#include <gtest/gtest.h>

#include "kos/clock.h"
#include "kos/test_fatal.h"

namespace {

TEST(KosSpinLock, RaisesTheHolderToDispatchLevelAndRestoresIt) {
  kos::SpinLock lock;
  ASSERT_EQ(kos::currentIrql(), kos::Irql::Passive);
  lock.acquire();
  EXPECT_EQ(kos::currentIrql(), kos::Irql::Dispatch);
  lock.release();
  EXPECT_EQ(kos::currentIrql(), kos::Irql::Passive);
}

TEST(KosWaits, AboveThePassiveLevelAreFatal) {
  kos::FatalTrap trap;
  kos::SpinLock spin;
  kos::WaitLock waitLock;
  kos::Event event(true);
  spin.acquire();
  EXPECT_THROW(waitLock.acquire(), kos::FatalError);
  EXPECT_THROW(event.wait(false), kos::FatalError);
  spin.release();
  EXPECT_EQ(kos::lastFatal().code, kos::FATAL_WAIT_ABOVE_PASSIVE);
  // The event was not consumed by the refused wait.
  EXPECT_EQ(event.wait(false), kos::STATUS_SUCCESS);
}

TEST(KosEvent, ResetsAfterOneWaiter) {
  kos::ManualClock clock;  // no timer armed: a wait on a clear event would block
  kos::Event event;
  event.set();
  event.set();
  EXPECT_EQ(event.wait(false), kos::STATUS_SUCCESS);
  kos::alertThread(kos::currentThread());
  // Cleared by the first wait: only the alert ends the second one.
  EXPECT_EQ(event.wait(true), kos::STATUS_ALERTED);
}

TEST(KosAlert, EndsOnlyAlertableWaitsAndIsTakenOnce) {
  kos::Event event;
  kos::alertThread(kos::currentThread());
  event.set();
  // A wait that is not alertable leaves the alert pending.
  EXPECT_EQ(event.wait(false), kos::STATUS_SUCCESS);
  event.set();
  EXPECT_EQ(event.wait(true), kos::STATUS_ALERTED);
  // The alert is gone; the signal is still there.
  EXPECT_EQ(event.wait(true), kos::STATUS_SUCCESS);
}

TEST(KosProcess, ScopesNestAndRestore) {
  const kos::ProcessId real = kos::currentProcess();
  {
    kos::ProcessScope a(101);
    EXPECT_EQ(kos::currentProcess(), 101u);
    {
      kos::ProcessScope b(202);
      EXPECT_EQ(kos::currentProcess(), 202u);
    }
    EXPECT_EQ(kos::currentProcess(), 101u);
  }
  EXPECT_EQ(kos::currentProcess(), real);
}

}  // namespace
