// Call marks and their conversion to the millisecond tick, and the clock
// deadlines tested on the counter: both take the counter's pace from the
// pair of readings taken when the library is loaded.
#include "plat/call_clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

#include "plat/clock_deadline.h"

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

// The counter and the steady clock read together: the counter was at
// least `before` and at most `after` when the clock was read.
struct ClockPair : clock_deadline_detail::CounterBracket {
  std::uint64_t counter() const noexcept { return before + (after - before) / 2; }
};

ClockPair readClockPair() noexcept {
  const std::uint64_t before = __rdtsc();
  const std::uint64_t nanoseconds = steadyNanoseconds();
  const std::uint64_t after = __rdtsc();
  return ClockPair{{before, nanoseconds, after}};
}

// The tightest of a few pairs: a thread paused between the reads widens
// a pair, and every bound taken from it, by the length of the pause.
ClockPair readTightClockPair() noexcept {
  ClockPair best = readClockPair();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ClockPair next = readClockPair();
    if (next.after - next.before < best.after - best.before) best = next;
  }
  return best;
}

// The pair taken when the library is loaded: the counter's rate is
// measured from here to the moment a mark is converted, a stretch at least
// as long as any call that started after it.
const ClockPair g_loadPair = readTightClockPair();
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
  const ClockPair pair = readClockPair();
  const std::uint64_t nowCount = pair.counter();
  const std::uint64_t countsSinceLoad = nowCount - g_loadPair.counter();
  const std::uint64_t nanosecondsSinceLoad = pair.nanoseconds - g_loadPair.nanoseconds;
  if (countsSinceLoad == 0 || mark.count > nowCount) return tickOfNanoseconds(pair.nanoseconds);
  const double nanosecondsPerCount = static_cast<double>(nanosecondsSinceLoad) / static_cast<double>(countsSinceLoad);
  // A mark cannot lie before the load; the bound keeps a counter that
  // differs between processors from giving a duration longer than that.
  const auto sinceMark = static_cast<std::uint64_t>(static_cast<double>(nowCount - mark.count) * nanosecondsPerCount);
  return tickOfNanoseconds(pair.nanoseconds - std::min(sinceMark, nanosecondsSinceLoad));
#else
  return tickOfNanoseconds(steadyNanoseconds());
#endif
}

// ---------------------------------------------------------------------------
// Clock deadlines

thread_local std::uint64_t clock_deadline_detail::t_lentReading __attribute__((tls_model("initial-exec"))) = 0;

namespace {

#if defined(__x86_64__)
// The kernel's clock source: only when it is the counter itself does the
// clock advance in step with the counter on every processor.
bool clockRunsOnTheCounter() noexcept {
  try {
    std::ifstream source("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string name;
    return static_cast<bool>(source >> name) && name == "tsc";
  } catch (...) {
    return false;
  }
}

// Cleared for good once an arming finds the clock ahead of the pace the
// stretches assume, or the counter behind an earlier arming's.
std::atomic<bool> g_deadlinesTrusted{true};

#endif

}  // namespace

// The most the clock may advance per count: an upper bound of the pace
// since the load, and a quarter on top (the kernel may have slewed the
// clock by a tenth one way over that time and slew it by a tenth the other
// way now). The counts between the two clock readings are at least `count`
// (read before the clock now) less the load bracket's `after`, so the
// bound holds however long either bracket's reads were apart. None (0)
// within the first millisecond, whose pace is not known well enough.
double clock_deadline_detail::mostNanosecondsPerCount(const CounterBracket& load, std::uint64_t count,
                                                      std::uint64_t nanoseconds) noexcept {
  if (count <= load.after || nanoseconds < load.nanoseconds + 1000000u) return 0.0;
  const double pace = static_cast<double>(nanoseconds - load.nanoseconds) / static_cast<double>(count - load.after);
  return pace * 1.25;
}

std::uint64_t armClockDeadline(ClockDeadline& deadline, std::uint64_t due) noexcept {
#if defined(__x86_64__)
  static const bool usable = call_clock_detail::g_counterMarks && clockRunsOnTheCounter();
  // The counter before and after the clock: the stretch starts at the
  // earlier value, the check of the pace below ends at the later one, so
  // that a pause between the reads makes neither claim more.
  const std::uint64_t count = __rdtsc();
  const std::uint64_t nanoseconds = call_clock_detail::steadyNanoseconds();
  const std::uint64_t countAfter = __rdtsc();
  const double most =
      usable ? clock_deadline_detail::mostNanosecondsPerCount(call_clock_detail::g_loadPair, count, nanoseconds) : 0.0;
  // The previous arming's stretch held only if the clock has not outrun the
  // assumed pace since (a microsecond allowed for the reads' own spread).
  if (most > 0.0 && deadline.armedNanoseconds != 0) {
    const bool counterWentBack = countAfter < deadline.armedCount;
    const double allowed =
        counterWentBack ? 0.0 : static_cast<double>(countAfter - deadline.armedCount) * most + 1000.0;
    if (counterWentBack || static_cast<double>(nanoseconds - deadline.armedNanoseconds) > allowed)
      g_deadlinesTrusted.store(false, std::memory_order_relaxed);
  }
  deadline.armedCount = count;
  deadline.armedNanoseconds = nanoseconds;
  deadline.span = 0;
  if (most > 0.0 && due > nanoseconds && g_deadlinesTrusted.load(std::memory_order_relaxed)) {
    const double counts = static_cast<double>(due - nanoseconds) / most;
    // Whole counts, one fewer for the rounding of the division.
    deadline.span = counts >= 1.8e19 ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(counts);
    if (deadline.span > 0) --deadline.span;
  }
  return nanoseconds;
#else
  deadline = ClockDeadline{0, 0, call_clock_detail::steadyNanoseconds()};
  (void)due;
  return deadline.armedNanoseconds;
#endif
}

}  // namespace plat
