// A wait clock for tests: time moves only by the pauses and yields of the
// code under test, and every pause is recorded.
#pragma once
#include <cstdint>
#include <vector>

#include "WaitClock.h"

namespace korva_test {

class ManualWaitClock final : public korva::IfWaitClock {
 public:
  // Installs itself for its lifetime.
  ManualWaitClock() { korva::setWaitClock(this); }
  ~ManualWaitClock() override { korva::setWaitClock(nullptr); }
  ManualWaitClock(const ManualWaitClock&) = delete;
  ManualWaitClock& operator=(const ManualWaitClock&) = delete;

  std::int64_t nowNs() override { return now; }
  void sleepMs(std::uint32_t milliseconds) override {
    sleeps.push_back(milliseconds);
    now += std::int64_t{milliseconds} * 1000000;
  }
  void yield() override {
    ++yields;
    now += yieldNs;
  }

  std::int64_t elapsedMs() const { return now / 1000000; }
  std::uint64_t sleptMs() const {
    std::uint64_t total = 0;
    for (std::uint32_t s : sleeps) total += s;
    return total;
  }

  std::int64_t now = 0;
  std::int64_t yieldNs = 10000;  // what one yield costs
  std::vector<std::uint32_t> sleeps;
  int yields = 0;
};

}  // namespace korva_test
