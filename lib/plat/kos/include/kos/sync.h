// Locks, events and alerts of the kernel services, with their level rules:
// a spin lock raises the holder to dispatch level, and a wait lock or an
// event wait above passive level is a fatal error.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "kos/status.h"

namespace kos {

class SpinLock {
 public:
  void acquire();
  void release();

 private:
  std::mutex mutex_;
  Irql previous_ = Irql::Passive;
};

// A passive-level lock (the framework's wait lock).
class WaitLock {
 public:
  void acquire();
  void release();

 private:
  std::mutex mutex_;
};

class ThreadState;

// A synchronisation event: auto-reset, one waiter wakes per signal.
class Event {
 public:
  explicit Event(bool signalled = false) : signalled_(signalled) {}
  void set();
  void clear();
  // STATUS_SUCCESS when signalled (the event resets), STATUS_ALERTED when
  // the wait is alertable and the thread was alerted. Under the manual
  // clock a wait that would block first fires the pending timers.
  NTSTATUS wait(bool alertable);

 private:
  friend void alertThread(ThreadState*);
  std::mutex mutex_;  // guards signalled_
  std::condition_variable changed_;
  bool signalled_;
};

// The calling thread, as another thread names it for an alert; valid while
// the thread lives.
ThreadState* currentThread();
// Ends the thread's current or next alertable wait with STATUS_ALERTED.
void alertThread(ThreadState* thread);

// Raises the calling thread to a level for the scope (the framework does
// this around timer, deferred and interrupt callbacks).
class IrqlScope {
 public:
  explicit IrqlScope(Irql level);
  ~IrqlScope();
  IrqlScope(const IrqlScope&) = delete;
  IrqlScope& operator=(const IrqlScope&) = delete;

 private:
  Irql previous_;
};

}  // namespace kos
