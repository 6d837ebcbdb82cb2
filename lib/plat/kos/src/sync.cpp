// Levels, processes, locks, events and alerts. Each thread carries its
// level and its alert state in a thread-local record; an alert reaches a
// waiting thread through the event it waits on.
#include "kos/sync.h"

#include <unistd.h>

#include <atomic>

#include "kos/clock.h"
#include "kos/trace.h"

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
};

namespace {
thread_local ThreadState self;
// Lock order: alertMutex, then an event's mutex.
std::mutex alertMutex;
}  // namespace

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
}

void SpinLock::release() {
  const Irql restore = previous_;
  mutex_.unlock();
  self.irql = restore;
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
