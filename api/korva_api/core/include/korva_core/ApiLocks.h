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
// boards' configuration is made by a call that holds it, the driver's start
// and stop included. The count
// is odd while a call holds the lock and grows by two with every hold, so a
// reader that finds the same even count now as before it looked at the
// configuration knows that no call changed it since. The polls that run
// without the lock keep what they found that way (the ring commands' poll
// records). What they found stays alive while they use it because they
// pass their board's gate (BoardGates.h), which a call that releases a
// board's objects retires first.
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
  // The count again, for a reader that looked at the configuration without
  // the lock since it read holds(): a read-modify-write that adds nothing,
  // so that it reads the latest count and none of the reader's loads moves
  // after it. Equal to the count read before: no call began in between,
  // and a call that begins later (its acquiring increment follows this
  // release) sees the reader's loads done before any of its writes. No
  // fence, which ThreadSanitizer could not follow.
  std::uint64_t holdsAfterReads() noexcept { return holds_.fetch_add(0, std::memory_order_release); }
  // For a change made without the lock (a test's board set up by hand):
  // what readers kept before is stale.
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
