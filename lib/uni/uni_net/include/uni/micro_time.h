// The explorer's monotonic microsecond clock, its sleep for a span, and the
// linear estimator that maps the local clock to a node's values.
#pragma once
#include <atomic>
#include <cstdint>

namespace uni {

// The first call sets the clock up; both forms also write the reading to out.
std::uint64_t microTimeInit(std::uint64_t& out);
// Before microTimeInit has run it reads the millisecond tick (times 1000).
std::uint64_t microTime(std::uint64_t& out);
inline std::int64_t microTimeDiff(std::uint64_t a, std::uint64_t b) { return static_cast<std::int64_t>(a - b); }

struct TimeSpan {
  std::int32_t seconds = 0;
  std::int32_t nanoseconds = 0;
};
// Sleeps the whole milliseconds of the span (999,999 ns sleep 0 ms).
void sleepFor(TimeSpan span);

// A least-squares line y = slope * x + offset over the samples with
// exponential forgetting (factor (N - 1) / N). One thread feeds it; any
// thread may ask, without a lock and without blocking the feeder.
class LinearEstimator {
 public:
  LinearEstimator() = default;
  LinearEstimator(const LinearEstimator&) = delete;
  LinearEstimator& operator=(const LinearEstimator&) = delete;

  // presetSlope: the slope to publish with the first sample; NaN for none.
  void init(std::int32_t window, double presetSlope);
  void reset(double presetSlope);
  void addSample(double y, double x, double quality);
  // The published line at x, rounded half away from zero; 0 before a line
  // exists.
  std::int64_t estimate(double x) const;

 private:
  void publish(double slope, double offset);
  void clearSums();

  std::int32_t window_ = 1;
  double presetSlope_ = 0;
  std::uint64_t count_ = 0;
  // The sums are of x - x0 and y - y0 (x0, y0 the first sample after init
  // or reset): raw time stamps near 1e12 us lose the slope to cancellation.
  double x0_ = 0;
  double y0_ = 0;
  double weightSum_ = 0;
  double xSum_ = 0;
  double ySum_ = 0;
  double xySum_ = 0;
  double xxSum_ = 0;
  // The published pair, written only between an odd and the next even
  // sequence value; atomic so that a reader racing a publication reads
  // whole values and retries.
  std::atomic<double> slope_{0};
  std::atomic<double> offset_{0};
  std::atomic<std::int32_t> sequence_{0};
};

}  // namespace uni
