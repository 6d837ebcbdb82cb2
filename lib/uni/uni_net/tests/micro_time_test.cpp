// The clock's sleep, and the estimator's line: before and after the window
// fills, with a preset slope, at uptimes where raw sums fail, without a
// slope, and read from another thread while it is fed.
#include "uni/micro_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr double kNoSlope = std::numeric_limits<double>::quiet_NaN();

TEST(MicroTime, SleepForWholeMilliseconds) {
  struct Case {
    uni::TimeSpan span;
    long expectedMs;
  } const cases[] = {{{0, 999999}, 0}, {{0, 30000000}, 30}, {{2, 500000000}, 2500}};
  for (const Case& c : cases) {
    const auto begin = std::chrono::steady_clock::now();
    uni::sleepFor(c.span);
    const long took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(took, c.expectedMs);
    // Nanoseconds read as microseconds would sleep a thousand times the
    // span: half of that holds however late a loaded machine wakes.
    if (c.expectedMs > 0) {
      EXPECT_LT(took, c.expectedMs * 1000 / 2) << c.expectedMs;
    }
  }
}

TEST(MicroTime, InitAndReadingsAdvance) {
  const auto outerBegin = std::chrono::steady_clock::now();
  std::uint64_t first = 0;
  const std::uint64_t answered = uni::microTimeInit(first);
  EXPECT_EQ(answered, first);
  uni::sleepFor({0, 20000000});
  std::uint64_t second = 0;
  uni::microTime(second);
  const auto outer = std::chrono::steady_clock::now() - outerBegin;
  EXPECT_GE(uni::microTimeDiff(second, first), 20000);
  // Microseconds: never more than the steady clock saw around both readings.
  EXPECT_LE(uni::microTimeDiff(second, first),
            std::chrono::duration_cast<std::chrono::microseconds>(outer).count() + 1);
  EXPECT_EQ(uni::microTimeDiff(first, second), -uni::microTimeDiff(second, first));
}

TEST(LinearEstimator, AnswersZeroUntilTheWindowFillsThenTheLine) {
  uni::LinearEstimator estimator;
  estimator.init(10, kNoSlope);
  for (int i = 1; i <= 9; ++i) {
    estimator.addSample(3.0 * i * 100 + 7, i * 100.0, 0);
    EXPECT_EQ(estimator.estimate(5000), 0) << i;
  }
  estimator.addSample(3.0 * 1000 + 7, 1000.0, 0);
  for (const double x : {0.0, 1000.0, 12345.0, -40.0}) EXPECT_EQ(estimator.estimate(x), std::llround(3 * x + 7)) << x;

  // A reset keeps the window: nine more samples answer 0 again.
  estimator.reset(kNoSlope);
  for (int i = 1; i <= 9; ++i) estimator.addSample(2.0 * i, i, 0);
  EXPECT_EQ(estimator.estimate(100), 0);
  estimator.addSample(20, 10, 0);
  EXPECT_EQ(estimator.estimate(100), 200);
}

TEST(LinearEstimator, PresetSlopeAnswersFromTheFirstSample) {
  uni::LinearEstimator estimator;
  estimator.init(10, 2.5);
  estimator.addSample(1000, 400, 0);
  for (const double x : {400.0, 500.0, 1401.0}) EXPECT_EQ(estimator.estimate(x), std::llround(2.5 * (x - 400) + 1000));
  // The preset is used once: a second sample inside the window changes nothing.
  estimator.addSample(0, 0, 0);
  EXPECT_EQ(estimator.estimate(500), 1250);
}

TEST(LinearEstimator, HoldsItsPrecisionAtLongUptimes) {
  // Eleven and a half days of local microseconds; the node counts at
  // 25.6 MHz from some start value.
  const double x0 = 1.0e12;
  const auto node = [x0](double x) { return 25.6 * (x - x0) + 987654321.0; };
  uni::LinearEstimator estimator;
  estimator.init(10, kNoSlope);
  double x = x0;
  for (int i = 0; i < 40; ++i, x += 1000) estimator.addSample(node(x), x, 0);
  const double ahead = x + 1.0e6;
  EXPECT_NEAR(static_cast<double>(estimator.estimate(ahead)), node(ahead), 1.0);
}

TEST(LinearEstimator, WithoutASlopeKeepsTheLastGoodLine) {
  uni::LinearEstimator single;
  single.init(1, kNoSlope);
  single.addSample(50, 10, 0);
  EXPECT_EQ(single.estimate(10), 0);

  // Every sample of the window at one x makes the fitted slope 0/0: the
  // preset line stays published.
  uni::LinearEstimator estimator;
  estimator.init(3, 2.0);
  for (int i = 0; i < 20; ++i) {
    estimator.addSample(10, 7, 0);
    EXPECT_EQ(estimator.estimate(10), 16) << i;
  }
}

TEST(LinearEstimator, ReaderNeverSeesAMixedPair) {
  // Publication k is the line k * (x - 1000): any slope read with an
  // offset of another publication answers nonzero at x = 1000.
  uni::LinearEstimator estimator;
  estimator.init(10, kNoSlope);
  std::atomic<bool> done{false};
  std::atomic<long> mixed{0};
  std::thread reader([&] {
    while (!done.load()) {
      if (estimator.estimate(1000) != 0) ++mixed;
    }
  });
  for (int k = 1; k <= 20000; ++k) {
    estimator.reset(static_cast<double>(k));
    estimator.addSample(0, 1000, 0);
  }
  done = true;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
