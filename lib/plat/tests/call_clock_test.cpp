// Call marks: converted to the millisecond tick, they give the tick of the
// moment they were taken, so durations measured from them are those of
// timeGetTime.
#include "plat/call_clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "plat/system.h"

namespace {

using namespace plat;

TEST(CallClock, AMarkConvertsToTheTickOfItsMoment) {
  for (int round = 0; round < 100; ++round) {
    const DWORD before = timeGetTime();
    const CallMark mark = markCallStart();
    const DWORD after = timeGetTime();
    const DWORD tick = tickAtMark(mark);
    // The conversion may land a microsecond off, across a tick boundary,
    // on either side.
    EXPECT_LE(static_cast<DWORD>(before - 1), tick) << round;
    EXPECT_LE(tick, static_cast<DWORD>(after + 1)) << round;
  }
}

TEST(CallClock, TheDurationSinceAMarkIsTheTimeThatPassed) {
  struct Case {
    DWORD sleepMs;
  } cases[] = {{0}, {3}, {40}};
  for (const Case& c : cases) {
    const auto wallStart = std::chrono::steady_clock::now();
    const CallMark mark = markCallStart();
    Sleep(c.sleepMs);
    const DWORD startTick = tickAtMark(mark);
    const DWORD elapsed = timeGetTime() - startTick;
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GE(elapsed + 1, c.sleepMs) << c.sleepMs;
    EXPECT_LE(static_cast<long long>(elapsed), wallMs + 1) << c.sleepMs;
  }
}

TEST(CallClock, ASteadyClockMarkIsItsOwnTick) {
  const std::uint64_t nanoseconds = 123456789012345ull;
  EXPECT_EQ(tickAtMark(CallMark{nanoseconds | call_clock_detail::kSteadyMark}),
            static_cast<DWORD>(nanoseconds / 1000000u));
}

}  // namespace
