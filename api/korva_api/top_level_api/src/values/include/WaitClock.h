// The clock of the library's bounded waits: polls of a busy bit, UART polls
// and time-outs of the on-board buses and the microcontroller. Waits read the
// time and pause through it, so that a test can put a manual clock in its
// place and run a 10 s time-out without sleeping.
#pragma once
#include <cstdint>

namespace korva {

class IfWaitClock {
 public:
  virtual ~IfWaitClock() = default;
  // Monotonic time in nanoseconds.
  virtual std::int64_t nowNs() = 0;
  // A pause of the calling thread (apiSleepMs for the library's clock).
  virtual void sleepMs(std::uint32_t milliseconds) = 0;
  // Gives the processor away between two polls without a pause of its own.
  virtual void yield() = 0;
};

// Whole milliseconds since startNs on the clock.
inline std::int64_t elapsedMs(IfWaitClock& clock, std::int64_t startNs) { return (clock.nowNs() - startNs) / 1000000; }

// The clock in use: the library's (steady clock, apiSleepMs) unless a test
// installed another.
IfWaitClock& waitClock();
// Installs `clock` (not owned; it must outlive its use) or, with nullptr,
// the library's clock again.
void setWaitClock(IfWaitClock* clock);

}  // namespace korva
