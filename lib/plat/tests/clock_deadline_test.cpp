// Clock deadlines: a counter read inside the armed stretch proves the
// deadline not reached; the stretch is empty for a deadline already due.
#include "plat/clock_deadline.h"

#include <gtest/gtest.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "plat/call_clock.h"

namespace {

using namespace plat;

std::uint64_t clockNanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Where the kernel keeps the clock on the counter, the stretches are used.
bool kernelClockOnTheCounter() {
  std::ifstream source("/sys/devices/system/clocksource/clocksource0/current_clocksource");
  std::string name;
  return static_cast<bool>(source >> name) && name == "tsc";
}

TEST(ClockDeadline, ADeadlineAlreadyDueHasNoStretch) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the counter's pace is known from here on
  ClockDeadline deadline;
  const std::uint64_t now = armClockDeadline(deadline, 0);
  EXPECT_GT(now, 0u);
  EXPECT_EQ(deadline.span, 0u);
  EXPECT_FALSE(certainlyBefore(deadline.armedCount, deadline.span));
  armClockDeadline(deadline, clockNanoseconds());
  EXPECT_EQ(deadline.span, 0u);
  EXPECT_FALSE(certainlyBefore(0, 0));
}

// Around deadlines 3 ms ahead, re-armed ten times and, where the kernel
// keeps the clock on the counter, until an answer was certain: no answer
// "certainly before" follows a clock reading at or after the deadline. A
// thread held off its core for every 3 ms stretch meets no certain answer;
// none within the time-out is a stretch that is never used.
TEST(ClockDeadline, ACertainAnswerIsNeverLate) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ClockDeadline deadline;
  int certain = 0, late = 0;
  const bool onTheCounter = kernelClockOnTheCounter();
  constexpr auto kCertainTimeout = std::chrono::seconds(10);
  const auto until = std::chrono::steady_clock::now() + kCertainTimeout;
  for (int round = 0; round < 10 || (onTheCounter && certain == 0 && std::chrono::steady_clock::now() < until);
       ++round) {
    const std::uint64_t due = clockNanoseconds() + 3000000u;
    const std::uint64_t armed = armClockDeadline(deadline, due);
    ASSERT_LT(armed, due);
    for (std::uint64_t now = armed; now < due + 500000u;) {
      // The clock is read first: a reading at or past the deadline taken
      // before a "certainly before" proves that answer late, while a
      // reading after it may follow a pause of the thread.
      now = clockNanoseconds();
      const bool before = certainlyBefore(deadline.armedCount, deadline.span);
      certain += before;
      late += before && now >= due;
    }
  }
  EXPECT_EQ(late, 0);
  if (onTheCounter) {
    EXPECT_GT(certain, 0) << "no certain answer in " << kCertainTimeout.count() << " s";
  }
}

// A counter running at one count per nanosecond, its load bracket read
// with a pause of 10 ms before, after or not at all around the clock read;
// an arming 2 ms after the load's clock read. However the pause fell, the
// most nanoseconds per count never lie below the true pace of 1 (a lower
// figure would stretch the deadline past its clock reading).
TEST(ClockDeadline, ThePaceBoundHoldsWhateverPausedTheLoadReads) {
  using clock_deadline_detail::CounterBracket;
  using clock_deadline_detail::mostNanosecondsPerCount;
  struct Case {
    const char* pause;
    CounterBracket load;
  };
  const Case cases[] = {
      {"none", {10000000, 10000000, 10000000}},
      {"before the clock read", {0, 10000000, 10000000}},
      {"after the clock read", {10000000, 10000000, 20000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pause);
    const double most = mostNanosecondsPerCount(c.load, 12000000, 12000000);
    if (most != 0.0) {
      EXPECT_GE(most, 1.0);
    }
  }
  EXPECT_DOUBLE_EQ(mostNanosecondsPerCount(cases[0].load, 12000000, 12000000), 1.25);
  EXPECT_DOUBLE_EQ(mostNanosecondsPerCount(cases[1].load, 12000000, 12000000), 1.25);
  // The counter not yet past the bracket, or under a millisecond since it:
  // no pace.
  EXPECT_EQ(mostNanosecondsPerCount(cases[2].load, 12000000, 12000000), 0.0);
  EXPECT_EQ(mostNanosecondsPerCount(cases[0].load, 10500000, 10500000), 0.0);
}

#if defined(__x86_64__)
// A call's start reading serves the first test of its thread inside the
// scope, once: deadlines armed a count before it with a stretch of two
// counts, whose real tests fail a few counts later.
TEST(ClockDeadline, ACallLendsItsStartReadingToTheFirstTestOnly) {
  const std::uint64_t start = __rdtsc();
  {
    const CallReadingScope scope(CallMark{start});
    EXPECT_TRUE(certainlyBefore(start - 1, 2));
    EXPECT_FALSE(certainlyBefore(start - 1, 2));
  }
  {
    // A deadline armed after the start reading is not vouched for by it.
    const CallReadingScope scope(CallMark{start});
    EXPECT_FALSE(certainlyBefore(start + 5, std::uint64_t{1} << 62));
    EXPECT_FALSE(certainlyBefore(start - 1, 2));
  }
  {
    // Unused, the reading ends with its scope.
    const CallReadingScope scope(CallMark{start});
  }
  EXPECT_FALSE(certainlyBefore(start - 1, 2));
  std::thread other([&] { const CallReadingScope scope(CallMark{start}); });
  other.join();
  EXPECT_FALSE(certainlyBefore(start - 1, 2));
  {
    // A steady-clock mark lends nothing.
    const CallReadingScope scope(CallMark{call_clock_detail::kSteadyMark | start});
    EXPECT_FALSE(certainlyBefore(start - 1, 2));
  }
}
#endif

}  // namespace
