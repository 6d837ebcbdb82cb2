// The first fault that a thread test's threads report, and the stop that a
// report asks of all of them: the reader and the thread that changes the
// board both end their loops once either has found something wrong.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace korva_test {

class FirstFault {
 public:
  // Keeps the first text only; every report asks the threads to stop.
  void report(const std::string& what) {
    std::lock_guard lock(mutex_);
    if (fault_.empty()) fault_ = what;
    stop_.store(true);
  }
  void stop() { stop_.store(true); }
  bool stopped() const { return stop_.load(); }
  // Empty while nothing was reported.
  std::string text() const {
    std::lock_guard lock(mutex_);
    return fault_;
  }

 private:
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;  // guards fault_
  std::string fault_;
};

}  // namespace korva_test
