// The short delays: where they stop spinning and start sleeping, that no
// wait ends before its time, and that waits of 0 or less return at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include "Delay.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using delay_detail::microsecondsOfMs;
using delay_detail::spins;

TEST(Delay, ShortWaitsSpinAndWaitsFromTwentyMillisecondsSleep) {
  const struct Case {
    const char* name;
    std::int64_t microseconds;
    bool spins;
  } cases[] = {
      {"19 ms", microsecondsOfMs(19), true},
      {"20 ms", microsecondsOfMs(20), false},
      {"19999 us", 19999, true},
      {"20000 us", 20000, false},
      {"0", 0, true},
      {"-1 us", -1, true},
      {"-5 ms", microsecondsOfMs(-5), true},
      {"the longest 32-bit count of ms", microsecondsOfMs(std::numeric_limits<std::uint32_t>::max()), false},
  };
  for (const Case& c : cases) EXPECT_EQ(spins(c.microseconds), c.spins) << c.name;
}

TEST(Delay, MillisecondCountsBecomeMicrosecondsWithinTheLongestWait) {
  EXPECT_EQ(microsecondsOfMs(19), 19000);
  EXPECT_EQ(microsecondsOfMs(std::numeric_limits<std::uint32_t>::max()), 4294967295000);
  EXPECT_EQ(microsecondsOfMs(std::numeric_limits<std::int64_t>::max()), delay_detail::kLongestWaitUs);
  EXPECT_EQ(microsecondsOfMs(std::numeric_limits<std::int64_t>::min()), 0);
}

TEST(Delay, NoWaitEndsEarly) {
  const struct Case {
    const char* name;
    std::function<void()> wait;
    Clock::duration atLeast;
  } cases[] = {
      {"a literal count of ms (spin)", [] { delayMs(3); }, 3ms},
      {"an unsigned count of ms (spin)", [] { delayMs(std::uint32_t{2}); }, 2ms},
      {"a 64-bit count of ms (sleep)", [] { delayMs(std::int64_t{21}); }, 21ms},
      {"1500 us (spin)", [] { delayUs(1500); }, 1500us},
      {"20000 us (sleep)", [] { delayUs(20000); }, 20000us},
  };
  for (const Case& c : cases) {
    const Clock::time_point start = Clock::now();
    c.wait();
    EXPECT_GE(Clock::now() - start, c.atLeast) << c.name;
  }
}

// A wait of zero or less is held to nothing: it is not taken for a huge
// unsigned count, whatever its type.
TEST(Delay, WaitsOfZeroOrLessAreHeldToNothing) {
  const std::function<void()> waits[] = {
      [] { delayMs(0); }, [] { delayMs(-5); }, [] { delayMs(std::numeric_limits<std::int64_t>::min()); },
      [] { delayUs(0); }, [] { delayUs(-1); }, [] { delayUs(std::numeric_limits<std::int64_t>::min()); },
  };
  for (std::size_t i = 0; i < std::size(waits); ++i) {
    const std::int64_t before = delayedMicroseconds();
    waits[i]();
    EXPECT_EQ(delayedMicroseconds() - before, 0) << "wait " << i;
  }
}

// The sum a start reports as its settling floor: what each wait was held to,
// from every thread.
TEST(Delay, TheDelayedTimeAddsWhatEachWaitWasHeldTo) {
  const struct Case {
    const char* name;
    std::function<void()> wait;
    std::int64_t addsUs;
  } cases[] = {
      {"2 ms", [] { delayMs(2); }, 2000},
      {"an unsigned 1 ms", [] { delayMs(std::uint32_t{1}); }, 1000},
      {"1500 us", [] { delayUs(1500); }, 1500},
      {"21 ms (sleep)", [] { delayMs(std::int64_t{21}); }, 21000},
      {"0", [] { delayMs(0); }, 0},
      {"-5 ms", [] { delayMs(-5); }, 0},
      {"-1 us", [] { delayUs(-1); }, 0},
  };
  for (const Case& c : cases) {
    const std::int64_t before = delayedMicroseconds();
    c.wait();
    EXPECT_EQ(delayedMicroseconds() - before, c.addsUs) << c.name;
  }
  const std::int64_t before = delayedMicroseconds();
  std::thread other([] { delayUs(700); });
  delayUs(300);
  other.join();
  EXPECT_EQ(delayedMicroseconds() - before, 1000);
}

}  // namespace
