// The high-resolution counter that times the simulated acquisition. The
// system's counter runs on the monotonic clock; tests drive a manual one.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace acq_sim {

class IfPerformanceCounter {
 public:
  virtual ~IfPerformanceCounter() = default;
  virtual std::uint64_t counter() const = 0;
  // Ticks per second; never 0.
  virtual std::uint64_t frequency() const = 0;
};

// The monotonic clock in nanoseconds.
std::shared_ptr<const IfPerformanceCounter> systemPerformanceCounter();
// The system counter's reading, without the call through the interface:
// the polls of an acquiring board read it where the processor's counter
// cannot prove the next block not due yet.
std::uint64_t systemCounterReading() noexcept;

// A counter that moves only when told to.
class ManualPerformanceCounter : public IfPerformanceCounter {
 public:
  explicit ManualPerformanceCounter(std::uint64_t frequency = 10000000, std::uint64_t start = 0)
      : frequency_(frequency == 0 ? 1 : frequency), ticks_(start) {}
  std::uint64_t counter() const override { return ticks_.load(std::memory_order_relaxed); }
  std::uint64_t frequency() const override { return frequency_; }
  void set(std::uint64_t ticks) { ticks_.store(ticks, std::memory_order_relaxed); }
  void advance(std::uint64_t ticks) { ticks_.fetch_add(ticks, std::memory_order_relaxed); }

 private:
  const std::uint64_t frequency_;
  std::atomic<std::uint64_t> ticks_;
};

}  // namespace acq_sim
