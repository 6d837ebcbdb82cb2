// The counting semaphore behind the event queue.
#include "uni/semaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "uni/uni_codes.h"

namespace uni {

struct Semaphore::Impl {
  std::int32_t count;        // never negative; guarded by mutex
  std::int32_t waiters = 0;  // threads blocked in wait or waitFor; guarded by mutex
  std::mutex mutex;
  std::condition_variable available;
};

Semaphore::Semaphore(std::int32_t initialCount) : impl_(std::make_unique<Impl>()) {
  impl_->count = initialCount < 0 ? 0 : initialCount;
}

Semaphore::~Semaphore() = default;

void Semaphore::post() {
  bool wake;
  {
    std::lock_guard lock(impl_->mutex);
    ++impl_->count;
    wake = impl_->waiters > 0;
  }
  // Most posts find the receiver busy, not waiting: no signal to pay for.
  if (wake) impl_->available.notify_one();
}

std::int32_t Semaphore::wait() {
  std::unique_lock lock(impl_->mutex);
  ++impl_->waiters;
  impl_->available.wait(lock, [this] { return impl_->count > 0; });
  --impl_->waiters;
  --impl_->count;
  return kUniOk;
}

std::int32_t Semaphore::waitFor(std::int32_t milliseconds) {
  if (milliseconds <= 0) return tryWait();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock lock(impl_->mutex);
  ++impl_->waiters;
  const bool counted = impl_->available.wait_until(lock, deadline, [this] { return impl_->count > 0; });
  --impl_->waiters;
  if (!counted) return failure(Failure::Timeout);
  --impl_->count;
  return kUniOk;
}

std::int32_t Semaphore::tryWait() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->count == 0) return failure(Failure::Timeout);
  --impl_->count;
  return kUniOk;
}

void Semaphore::drain() {
  std::lock_guard lock(impl_->mutex);
  impl_->count = 0;
}

}  // namespace uni
