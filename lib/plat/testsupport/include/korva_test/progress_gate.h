// A gate that holds one side of a concurrency test until the other side
// made progress: the side that would close the window waits until the
// other side's count passed the value it had when the window opened, so
// "the other side ran meanwhile" holds on any schedule. A count that does
// not move within the time-out is the fault the test names: the gate then
// records it and opens at once from then on, so the test ends and fails
// instead of hanging.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace korva_test {

class ProgressGate {
 public:
  static constexpr std::chrono::seconds kTimeout{10};

  ProgressGate() = default;
  ProgressGate(const ProgressGate&) = delete;
  ProgressGate& operator=(const ProgressGate&) = delete;

  // One more step of progress (from the side that is waited for).
  void advance() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    moved_.notify_all();
  }
  std::uint64_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  // Returns once the count is above `mark` (a value of count()); false
  // when the time-out of this or an earlier pass ran out first.
  bool pass(std::uint64_t mark) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (moved_.wait_for(lock, kTimeout, [&] { return count_ > mark || stuck_; }) && !stuck_) return true;
    stuck_ = true;
    return false;
  }
  // Whether a pass ran out of time.
  bool stuck() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stuck_;
  }

 private:
  mutable std::mutex mutex_;  // guards the count and the mark of a time-out
  std::condition_variable moved_;
  std::uint64_t count_ = 0;
  bool stuck_ = false;
};

}  // namespace korva_test
