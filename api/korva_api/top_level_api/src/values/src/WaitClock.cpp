/*
 * Provides the process-wide clock for waiting through an atomic pointer, which starts at a
 * steady-clock default and can be replaced at run time.
 */
#include "WaitClock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "SharedHelpers.h"

namespace korva {
namespace {

class LibraryWaitClock final : public IfWaitClock {
 public:
  std::int64_t nowNs() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleepMs(std::uint32_t milliseconds) override { apiSleepMs(milliseconds); }
  void yield() override { std::this_thread::yield(); }
};

LibraryWaitClock g_libraryWaitClock;
std::atomic<IfWaitClock*> g_waitClock{&g_libraryWaitClock};

}  // namespace

IfWaitClock& waitClock() { return *g_waitClock.load(std::memory_order_acquire); }

// Null restores the default. The pointer is not owned, so the clock must outlive its use.
void setWaitClock(IfWaitClock* clock) {
  g_waitClock.store(clock != nullptr ? clock : &g_libraryWaitClock, std::memory_order_release);
}

}  // namespace korva
