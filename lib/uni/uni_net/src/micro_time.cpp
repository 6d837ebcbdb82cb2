// The monotonic microsecond clock, the sleep for a span, and the estimator
// with its sequence-locked publication.
#include "uni/micro_time.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>

#include "plat/system.h"

namespace uni {
namespace {

// Written once by the first microTimeInit, read by every later reading.
std::atomic<bool> clockReady{false};

std::uint64_t monotonicMicroseconds() { return (plat::monotonicNanoseconds() + 500) / 1000; }

std::uint64_t tickMicroseconds() { return static_cast<std::uint64_t>(plat::timeGetTime()) * 1000; }

}  // namespace

std::uint64_t microTimeInit(std::uint64_t& out) {
  clockReady.store(true, std::memory_order_release);
  out = monotonicMicroseconds();
  return out;
}

std::uint64_t microTime(std::uint64_t& out) {
  out = clockReady.load(std::memory_order_acquire) ? monotonicMicroseconds() : tickMicroseconds();
  return out;
}

void sleepFor(TimeSpan span) {
  const std::int64_t milliseconds =
      static_cast<std::int64_t>(span.seconds) * 1000 + static_cast<std::int64_t>(span.nanoseconds) / 1000000;
  if (milliseconds <= 0) return;
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal does not cut the sleep short.
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void LinearEstimator::clearSums() {
  weightSum_ = xSum_ = ySum_ = xySum_ = xxSum_ = 0;
  x0_ = y0_ = 0;
}

void LinearEstimator::init(std::int32_t window, double presetSlope) {
  window_ = window < 1 ? 1 : window;
  sequence_.store(0, std::memory_order_relaxed);
  reset(presetSlope);
}

void LinearEstimator::reset(double presetSlope) {
  clearSums();
  presetSlope_ = presetSlope;
  count_ = 0;
  publish(0, 0);
}

void LinearEstimator::publish(double slope, double offset) {
  std::int32_t even = sequence_.load(std::memory_order_relaxed) & ~1;
  while (!sequence_.compare_exchange_weak(even, even + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    even &= ~1;
    std::this_thread::yield();
  }
  // Released, so that a reader that reads either value also sees the odd
  // sequence before it (see estimate).
  slope_.store(slope, std::memory_order_release);
  offset_.store(offset, std::memory_order_release);
  sequence_.store(even + 2, std::memory_order_release);
}

void LinearEstimator::addSample(double y, double x, double quality) {
  if (count_ == 0) {
    x0_ = x;
    y0_ = y;
  }
  const double dx = x - x0_;
  const double dy = y - y0_;
  const double f = static_cast<double>(window_ - 1) / window_;
  const double w = std::max(0.01, 1 - std::fabs(quality));
  weightSum_ = f * weightSum_ + w;
  xSum_ = f * xSum_ + w * dx;
  ySum_ = f * ySum_ + w * dy;
  xySum_ = f * xySum_ + w * dx * dy;
  xxSum_ = f * xxSum_ + w * dx * dx;

  const bool fitted = count_ + 1 >= static_cast<std::uint64_t>(window_);
  ++count_;
  bool changed = false;
  double slope = 0;
  double offset = 0;
  if (!std::isnan(presetSlope_)) {
    slope = presetSlope_;
    offset = y - slope * x;
    presetSlope_ = std::numeric_limits<double>::quiet_NaN();
    changed = true;
  }
  if (fitted) {
    const double fittedSlope = (xySum_ - xSum_ * ySum_ / weightSum_) / (xxSum_ - xSum_ * xSum_ / weightSum_);
    // All samples at one x (or N = 1) leave no slope: the last good line
    // stays published.
    if (std::isfinite(fittedSlope)) {
      slope = fittedSlope;
      offset = y0_ + (ySum_ - fittedSlope * xSum_) / weightSum_ - fittedSlope * x0_;
      changed = true;
    }
  }
  if (changed) publish(slope, offset);
}

std::int64_t LinearEstimator::estimate(double x) const {
  double slope = 0;
  double offset = 0;
  for (;;) {
    const std::int32_t before = sequence_.load(std::memory_order_acquire);
    // Acquire loads of the pair, not a fence after them: a value of a
    // publication still under way synchronises with its release store, so
    // the second sequence reading below sees that publication's odd value
    // (or a later one) and the pair is read again. ThreadSanitizer checks
    // this ordering; it does not model fences.
    slope = slope_.load(std::memory_order_acquire);
    offset = offset_.load(std::memory_order_acquire);
    if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) break;
    std::this_thread::yield();
  }
  const double value = std::round(slope * x + offset);
  // Out of range of the result (or not a number): the nearest bound, never
  // an undefined conversion.
  if (!(value > -9.2e18)) return std::isnan(value) ? 0 : std::numeric_limits<std::int64_t>::min();
  if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(value);
}

}  // namespace uni
