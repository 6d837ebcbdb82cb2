// Levels, processes, locks, events and alerts. Each thread carries its
// level and its alert state in a thread-local record; an alert reaches a
// waiting thread through the event it waits on.
#include "kos/sync.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "kos/clock.h"
#include "kos/trace.h"
#include "lock_budget.h"

namespace kos {

class ThreadState {
 public:
  Irql irql = Irql::Passive;
  bool hasProcess = false;
  ProcessId process = 0;
  // Set by alertThread, taken by the next alertable wait; read under the
  // waited event's mutex, so an alert never falls between a check and the
  // sleep.
  std::atomic<bool> alertPending{false};
  Event* waitingOn = nullptr;  // guarded by alertMutex
  // Spin locks held, and the busy waits made since the outermost was taken.
  std::uint32_t spinDepth = 0;
  std::uint64_t stalledInHold = 0;
};

namespace {
thread_local ThreadState self;
// Lock order: alertMutex, then an event's mutex.
std::mutex alertMutex;

std::atomic<std::uint64_t> holdBreaches{0};
std::atomic<std::uint64_t> longestHold{0};

// A hold ends: one that busy-waited past the budget is recorded and named
// in the trace, so the test that caused it fails and says why.
void endHold() {
  const std::uint64_t held = self.stalledInHold;
  self.stalledInHold = 0;
  if (!manualClockActive()) return;
  std::uint64_t longest = longestHold.load();
  while (held > longest && !longestHold.compare_exchange_weak(longest, held)) {
  }
  if (held <= ManualClock::kLockHoldBudgetUs) return;
  ++holdBreaches;
  char line[128];
  std::snprintf(line, sizeof line, "kos: a spin lock was held through %llu us of busy waits (budget %llu us)",
                static_cast<unsigned long long>(held), static_cast<unsigned long long>(ManualClock::kLockHoldBudgetUs));
  traceMessage(TRACE_ERROR, 0, line);
}
}  // namespace

namespace detail {
void noteStall(std::uint64_t microseconds) {
  if (self.spinDepth) self.stalledInHold += microseconds;
}
void resetLockHoldRecord() {
  holdBreaches = 0;
  longestHold = 0;
}
std::uint64_t lockHoldBreaches() { return holdBreaches; }
std::uint64_t longestLockHoldUs() { return longestHold; }
}  // namespace detail

Irql currentIrql() { return self.irql; }

ProcessId currentProcess() { return self.hasProcess ? self.process : static_cast<ProcessId>(::getpid()); }

ProcessScope::ProcessScope(ProcessId process) : previous_(self.process), hadPrevious_(self.hasProcess) {
  self.process = process;
  self.hasProcess = true;
}

ProcessScope::~ProcessScope() {
  self.process = previous_;
  self.hasProcess = hadPrevious_;
}

IrqlScope::IrqlScope(Irql level) : previous_(self.irql) { self.irql = level; }
IrqlScope::~IrqlScope() { self.irql = previous_; }

void SpinLock::acquire() {
  const Irql before = self.irql;
  mutex_.lock();
  previous_ = before;
  if (self.irql < Irql::Dispatch) self.irql = Irql::Dispatch;
  if (self.spinDepth++ == 0) self.stalledInHold = 0;
}

void SpinLock::release() {
  const Irql restore = previous_;
  mutex_.unlock();
  self.irql = restore;
  if (self.spinDepth && --self.spinDepth == 0) endHold();
}

void WaitLock::acquire() {
  if (self.irql != Irql::Passive) fatal(FATAL_WAIT_ABOVE_PASSIVE);
  mutex_.lock();
}

void WaitLock::release() { mutex_.unlock(); }

void Event::set() {
  // Notified under the lock: a waiter that sees the signal may free the
  // event (a request's completion event on its waiter's stack) as soon as
  // it wakes, so set must be done with the event by then.
  std::lock_guard lock(mutex_);
  signalled_ = true;
  changed_.notify_one();
}

void Event::clear() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

NTSTATUS Event::wait(bool alertable) {
  if (self.irql != Irql::Passive) fatal(FATAL_WAIT_ABOVE_PASSIVE);
  if (alertable) {
    std::lock_guard lock(alertMutex);
    self.waitingOn = this;
  }
  NTSTATUS status = STATUS_SUCCESS;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (alertable && self.alertPending.exchange(false)) {
      status = STATUS_ALERTED;
      break;
    }
    if (signalled_) {
      signalled_ = false;
      break;
    }
    if (manualClockActive()) {
      // Time moves only when someone moves it: a waiter that would block
      // fires the next timer itself, so timer waits end at once.
      lock.unlock();
      const bool fired = fireNextManualTimer();
      lock.lock();
      // A set or an alert while the lock was open notified no one: look
      // again before sleeping, or the wake-up is lost.
      if (fired || signalled_ || (alertable && self.alertPending.load())) continue;
    }
    changed_.wait(lock);
  }
  lock.unlock();
  if (alertable) {
    std::lock_guard alert(alertMutex);
    self.waitingOn = nullptr;
  }
  return status;
}

ThreadState* currentThread() { return &self; }

void alertThread(ThreadState* thread) {
  std::lock_guard lock(alertMutex);
  thread->alertPending.store(true);
  if (Event* event = thread->waitingOn) {
    std::lock_guard eventLock(event->mutex_);
    event->changed_.notify_all();
  }
}

}  // namespace kos
