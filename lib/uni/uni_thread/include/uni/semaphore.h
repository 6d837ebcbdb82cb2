// A counting semaphore with waits by time-out, answering the utility
// library's codes (0, or -8 for a time-out).
#pragma once
#include <cstdint>
#include <memory>

namespace uni {

class Semaphore {
 public:
  explicit Semaphore(std::int32_t initialCount);
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds one to the count and wakes one waiter.
  void post();
  // Waits until the count is positive and takes one. Returns 0.
  std::int32_t wait();
  // The same with a deadline of now plus `milliseconds` (steady clock); 0 or
  // less checks once. 0 with the count taken, -8 at the deadline.
  std::int32_t waitFor(std::int32_t milliseconds);
  // Takes one count without waiting for one: 0, or -8 when the count is 0.
  // The internal lock is only ever held for a count change, so it is taken
  // rather than tried: a busy lock is no reason to miss a count.
  std::int32_t tryWait();
  // Takes every count.
  void drain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace uni
