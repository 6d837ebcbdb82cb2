// Call marks and their conversion to the millisecond tick.
#include "plat/call_clock.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace plat {
namespace call_clock_detail {

std::uint64_t steadyNanoseconds() noexcept {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

namespace {

#if defined(__x86_64__)
// CPUID 0x80000007, EDX bit 8: the counter is invariant.
bool counterIsInvariant() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000007u) return false;
  if (__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (edx & (1u << 8)) != 0;
}

// The counter and the steady clock read together: the counter's value is
// the middle of the two reads around the clock's.
struct ClockPair {
  std::uint64_t counter;
  std::uint64_t nanoseconds;
};

ClockPair readClockPair() noexcept {
  const std::uint64_t before = __rdtsc();
  const std::uint64_t nanoseconds = steadyNanoseconds();
  const std::uint64_t after = __rdtsc();
  return ClockPair{before + (after - before) / 2, nanoseconds};
}

// The pair taken when the library is loaded: the counter's rate is
// measured from here to the moment a mark is converted, a stretch at least
// as long as any call that started after it.
const ClockPair g_loadPair = readClockPair();
#endif

}  // namespace

#if defined(__x86_64__)
bool g_counterMarks = counterIsInvariant();
#else
bool g_counterMarks = false;
#endif

}  // namespace call_clock_detail

namespace {
DWORD tickOfNanoseconds(std::uint64_t nanoseconds) noexcept { return static_cast<DWORD>(nanoseconds / 1000000u); }
}  // namespace

DWORD tickAtMark(CallMark mark) noexcept {
  using namespace call_clock_detail;
  if ((mark.count & kSteadyMark) != 0) return tickOfNanoseconds(mark.count & ~kSteadyMark);
#if defined(__x86_64__)
  const ClockPair now = readClockPair();
  const std::uint64_t countsSinceLoad = now.counter - g_loadPair.counter;
  const std::uint64_t nanosecondsSinceLoad = now.nanoseconds - g_loadPair.nanoseconds;
  if (countsSinceLoad == 0 || mark.count > now.counter) return tickOfNanoseconds(now.nanoseconds);
  const double nanosecondsPerCount = static_cast<double>(nanosecondsSinceLoad) / static_cast<double>(countsSinceLoad);
  // A mark cannot lie before the load; the bound keeps a counter that
  // differs between processors from giving a duration longer than that.
  const auto sinceMark =
      static_cast<std::uint64_t>(static_cast<double>(now.counter - mark.count) * nanosecondsPerCount);
  return tickOfNanoseconds(now.nanoseconds - std::min(sinceMark, nanosecondsSinceLoad));
#else
  return tickOfNanoseconds(steadyNanoseconds());
#endif
}

}  // namespace plat
