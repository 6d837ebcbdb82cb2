// Time of the kernel services: busy waits, the interrupt time and one-shot
// timers. A ManualClock replaces real time for unit tests, so stalls and
// timers cost nothing and happen in a fixed order.
#pragma once
#include <cstdint>

namespace kos {

// Interrupt time in 100 ns units since an arbitrary start.
std::uint64_t interruptTime();
// Busy-waits (under the manual clock: advances it).
void stallUs(std::uint32_t microseconds);
// Whether a stall in real time waits out its time (the default). A host
// whose simulated hardware takes every access at once turns it off when
// told to skip the settling waits: a stall then returns at once, the
// driver's accesses around it stay as they are.
void setRealTimeStalls(bool wait);

// A one-shot timer whose callback runs at dispatch level on a timer thread
// (under the manual clock: on the thread that advances the clock or waits).
class Timer {
 public:
  using Callback = void (*)(void* context);
  Timer(Callback callback, void* context);
  ~Timer();  // stops the timer and waits for a running callback
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Arms (or re-arms) the timer to fire once after the period.
  void start(std::uint32_t milliseconds);
  // Disarms it; true when it was armed. With wait, a callback that is
  // running on another thread ends first.
  bool stop(bool wait);

 private:
  friend class TimerService;
  Callback callback_;
  void* context_;
  std::uint64_t due_ = 0;  // interrupt time; guarded by the timer service
  bool armed_ = false;
  int running_ = 0;
  Timer* next_ = nullptr;
};

// Installed for its lifetime: time starts at 0 and moves only by stalls,
// advance and waits that fire pending timers.
class ManualClock {
 public:
  ManualClock();
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  std::uint64_t nowUs() const;
  // Moves time forward, firing the timers that fall due, in order.
  void advanceUs(std::uint64_t microseconds);
  // The total of every stall so far, in microseconds.
  std::uint64_t stalledUs() const;

  // The lock-hold budget: a thread that busy-waits more than this while it
  // holds spin locks (the interrupt lock is one) keeps other processors
  // and the interrupt out for as long. Each such hold is counted and
  // logged as an error when its outermost lock is released; tests fail on
  // a count that is not 0.
  static constexpr std::uint64_t kLockHoldBudgetUs = 1000;
  std::uint64_t lockHoldBreaches() const;
  // The most busy waiting seen in one hold.
  std::uint64_t longestLockHoldUs() const;
  void clearLockHoldBreaches();
};

bool manualClockActive();
// Fires the earliest armed timer, moving manual time to its due time; false
// when none is armed. Used by waits under the manual clock.
bool fireNextManualTimer();

}  // namespace kos
