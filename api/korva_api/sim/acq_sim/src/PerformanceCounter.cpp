/*
 * Reads the monotonic clock in nanoseconds, directly or through one shared IfPerformanceCounter.
 */
#include "acq_sim/PerformanceCounter.h"

#include <time.h>

namespace acq_sim {

namespace {

class SteadyCounter : public IfPerformanceCounter {
 public:
  std::uint64_t counter() const override { return systemCounterReading(); }
  // Ticks per second; must agree with the nanosecond unit of systemCounterReading.
  std::uint64_t frequency() const override { return 1000000000; }
};

}  // namespace

// The clock std::chrono::steady_clock reads, asked directly.
std::uint64_t systemCounterReading() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened first, so the multiplication is done in 64 bits.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::shared_ptr<const IfPerformanceCounter> systemPerformanceCounter() {
  // Built on the first call; later calls share it.
  static const std::shared_ptr<const IfPerformanceCounter> counter = std::make_shared<SteadyCounter>();
  return counter;
}

}  // namespace acq_sim
