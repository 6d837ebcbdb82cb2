// The start of a call, marked cheaply, for a duration in milliseconds that
// is needed only now and then (a result line that the log level lets
// through). Reading the millisecond tick costs a clock read of the system;
// a mark on x86-64 is one read of the processor's time-stamp counter and
// is turned into the tick only when the duration is wanted.
//
//   const plat::CallMark start = plat::markCallStart();
//   ...
//   const DWORD startTick = plat::tickAtMark(start);   // timeGetTime() then
//   const DWORD elapsed = plat::timeGetTime() - startTick;
#pragma once
#include <cstdint>

#include "plat/clock_deadline.h"
#include "plat/error.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace plat {

// An opaque mark. Bit 63 set: steady-clock nanoseconds (the fallback);
// clear: a time-stamp counter value.
struct CallMark {
  std::uint64_t count;
};

namespace call_clock_detail {
inline constexpr std::uint64_t kSteadyMark = std::uint64_t{1} << 63;
// Whether marks read the time-stamp counter: set when the library is
// loaded, on processors whose counter runs at a constant rate in every
// power state.
extern bool g_counterMarks;
std::uint64_t steadyNanoseconds() noexcept;
}  // namespace call_clock_detail

inline CallMark markCallStart() noexcept {
#if defined(__x86_64__)
  if (call_clock_detail::g_counterMarks) return CallMark{__rdtsc()};
#endif
  return CallMark{call_clock_detail::steadyNanoseconds() | call_clock_detail::kSteadyMark};
}

// Lends the mark's counter reading, for as long as the scope lives, to the
// first clock-deadline test made on this thread (plat::certainlyBefore), so
// that a poll answered between two blocks reads the counter once, for the
// frame and the simulator together. A steady-clock mark lends nothing.
class CallReadingScope {
 public:
  explicit CallReadingScope(CallMark mark) noexcept {
    if ((mark.count & call_clock_detail::kSteadyMark) == 0) clock_deadline_detail::t_lentReading = mark.count;
  }
  ~CallReadingScope() { clock_deadline_detail::t_lentReading = 0; }
  CallReadingScope(const CallReadingScope&) = delete;
  CallReadingScope& operator=(const CallReadingScope&) = delete;
};

// The value timeGetTime() had at the moment of `mark` (to within a
// microsecond), so that timeGetTime() minus it is the milliseconds since.
DWORD tickAtMark(CallMark mark) noexcept;

}  // namespace plat
