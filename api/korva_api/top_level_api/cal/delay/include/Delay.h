// The library's short delays, never skipped (apiSleepMs is the wait that a
// simulation may skip). Below 20 ms (20000 us) the calling thread spins on
// the steady clock and yields the processor in every round, at least once
// even for a wait of 0 or less; from 20 ms on it blocks in a timed sleep. A
// thread that holds a processor slot (plat/processor_slots.h) gives it back
// for the wait and sleeps through a short one as well.
// A wait is never shorter than asked; one of more than 10^15 us (about 31
// years) is cut to that, and a negative count waits as 0 does.
#pragma once
#include <cstdint>

void delayMs(std::uint32_t milliseconds);
void delayMs(std::int64_t milliseconds);
// For an int count (a literal among them), which would else fit both
// overloads above equally well.
void delayMs(int milliseconds);
void delayUs(std::int64_t microseconds);

// The microseconds of every delay asked in this process so far (each held to
// 0 .. the longest wait, as it is waited), whichever thread asked it: the
// settling time a start cannot go below.
std::int64_t delayedMicroseconds();

namespace delay_detail {

inline constexpr std::int64_t kSpinLimitUs = 20000;
inline constexpr std::int64_t kLongestWaitUs = 1'000'000'000'000'000;

// Whether a wait of that many microseconds spins rather than sleeps.
constexpr bool spins(std::int64_t microseconds) { return microseconds < kSpinLimitUs; }

// A count of milliseconds in microseconds, held to 0 .. the longest wait.
constexpr std::int64_t microsecondsOfMs(std::int64_t milliseconds) {
  if (milliseconds <= 0) return 0;
  return milliseconds > kLongestWaitUs / 1000 ? kLongestWaitUs : milliseconds * 1000;
}

}  // namespace delay_detail
