#include "acq_sim/PerformanceCounter.h"

#include <chrono>

namespace acq_sim {

namespace {

class SteadyCounter : public IfPerformanceCounter {
 public:
  std::uint64_t counter() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  std::uint64_t frequency() const override { return 1000000000; }
};

}  // namespace

std::shared_ptr<const IfPerformanceCounter> systemPerformanceCounter() {
  static const std::shared_ptr<const IfPerformanceCounter> counter = std::make_shared<SteadyCounter>();
  return counter;
}

}  // namespace acq_sim
