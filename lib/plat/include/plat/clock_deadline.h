// A deadline on the steady clock (CLOCK_MONOTONIC, in nanoseconds) that a
// path taken on every poll tests without reading the clock. Armed with one
// reading of the clock, it becomes a stretch of the processor's time-stamp
// counter that certainly ends before the deadline: a counter value inside
// the stretch proves that the deadline has not been reached. Outside it,
// and on a machine whose counter cannot vouch for the clock, the test
// answers "not certain" and the caller reads the clock itself.
//
//   plat::ClockDeadline deadline;
//   const std::uint64_t now = plat::armClockDeadline(deadline, due);  // reads the clock
//   ...
//   if (!plat::certainlyBefore(deadline.armedCount, deadline.span) && readTheClock() >= due) ...
#pragma once
#include <cstdint>

namespace plat {

struct ClockDeadline {
  // The counter read just before the clock when armed.
  std::uint64_t armedCount = 0;
  // Counts after armedCount that certainly lie before the deadline; 0: none.
  std::uint64_t span = 0;
  // The clock's nanoseconds when armed (0: never armed); the next arming
  // checks the counter's pace against it.
  std::uint64_t armedNanoseconds = 0;
};

// Reads the steady clock, answers its nanoseconds and arms `deadline` for
// the clock reading `due`. The stretch assumes that the clock runs at most
// a quarter faster than the counter's pace measured since the library was
// loaded (the kernel slews the clock by a tenth at most, either way); it
// is empty unless the counter is invariant, the kernel keeps the clock on
// it, and no arming has yet found the clock ahead of that assumption.
std::uint64_t armClockDeadline(ClockDeadline& deadline, std::uint64_t due) noexcept;

namespace clock_deadline_detail {
// The counter reading lent by the export call running on this thread
// (plat::CallReadingScope), for its first deadline test; 0: none. Initial
// exec: one load at a fixed offset of the thread, no look-up call.
extern thread_local std::uint64_t t_lentReading __attribute__((tls_model("initial-exec")));
}  // namespace clock_deadline_detail

// Whether a moment of this call lies before the deadline armed as
// (armedCount, span), for certain: one read of the counter, or none when
// the export call running on this thread lent its start reading (taken
// once: a later test in the same call reads the counter). The lent moment
// lies within the call, and a deadline armed after it fails the test.
inline bool certainlyBefore(std::uint64_t armedCount, std::uint64_t span) noexcept {
#if defined(__x86_64__)
  std::uint64_t& lent = clock_deadline_detail::t_lentReading;
  std::uint64_t now = lent;
  if (now != 0) {
    lent = 0;
  } else {
    now = __builtin_ia32_rdtsc();
  }
  return now - armedCount < span;
#else
  (void)armedCount;
  (void)span;
  return false;
#endif
}

namespace clock_deadline_detail {
// A clock reading bracketed by two counter reads: the counter was at least
// `before` and at most `after` when the clock read `nanoseconds`.
struct CounterBracket {
  std::uint64_t before;
  std::uint64_t nanoseconds;
  std::uint64_t after;
};

// The most nanoseconds the clock may advance per count, judged from the
// bracket `load` and a later reading (`count` read just before the clock's
// `nanoseconds`); 0 while the pace is not known well enough.
double mostNanosecondsPerCount(const CounterBracket& load, std::uint64_t count, std::uint64_t nanoseconds) noexcept;
}  // namespace clock_deadline_detail

}  // namespace plat
