// The five process-wide locks of the exported functions and the decision
// which numeric commands run without the API lock.
//
// Lock order: apiMutex before the CAN locks (misc, read, write) and before
// dmaUartMutex; a thread that holds a CAN or DMA-UART lock never asks for
// apiMutex. None of the locks is recursive.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace korva_api {

// The API lock, counting its holds. Every change of the drivers' and the
// boards' configuration is made by a call that holds it (the stop, which
// tears the boards down without it, moves the count on itself). The count
// is odd while a call holds the lock and grows by two with every hold, so a
// reader that finds the same even count now as before it looked at the
// configuration knows that no call changed it since. The polls that run
// without the lock keep what they found that way (the ring commands' poll
// records).
class ApiMutex {
 public:
  void lock() {
    mutex_.lock();
    begin();
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    begin();
    return true;
  }
  void unlock() {
    holds_.fetch_add(1, std::memory_order_release);
    mutex_.unlock();
  }
  // The count; odd while the lock is held.
  std::uint64_t holds() const noexcept { return holds_.load(std::memory_order_acquire); }
  // For a change made without the lock: what readers kept before is stale.
  void markChange() noexcept { holds_.fetch_add(2, std::memory_order_acq_rel); }

 private:
  // The count turns odd before the holder changes anything: no write of the
  // holder moves before it.
  void begin() { holds_.fetch_add(1, std::memory_order_acq_rel); }

  std::mutex mutex_;
  std::atomic<std::uint64_t> holds_{0};
};

namespace detail {
// Made before any code runs (constant initialisation) and never torn down
// (nothing to destroy), so exports called from a host's static
// constructors and destructors find it.
extern constinit ApiMutex g_apiMutex;
}  // namespace detail

inline ApiMutex& apiMutex() { return detail::g_apiMutex; }
// The other locks are static for the life of the process, never destroyed,
// so exports called from a host's static destructors still find them.
std::mutex& canMiscMutex();
std::mutex& canReadMutex();
std::mutex& canWriteMutex();
std::mutex& dmaUartMutex();

// True when the numeric command must hold apiMutex. Only the low 16 bits of
// the command word count. The buffer-free commands of ring 0 take it only
// while a background measurement is registered on the board; asking that
// before the driver is started throws "Singleton not instantiated"; while
// the board commands that keep background measurements are not part of the
// library, the answer is the seam's SeamNotFilled.
bool needsApiLock(int32_t boardNo, int32_t commandId);

}  // namespace korva_api
