// The short delays: a yielding spin below 20 ms, a timed sleep above.
#include "Delay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "plat/processor_slots.h"

namespace {

std::atomic<std::int64_t> g_delayedUs{0};

void waitMicroseconds(std::int64_t microseconds) {
  using Clock = std::chrono::steady_clock;
  const std::int64_t wait = std::clamp<std::int64_t>(microseconds, 0, delay_detail::kLongestWaitUs);
  g_delayedUs.fetch_add(wait, std::memory_order_relaxed);
  const Clock::time_point end = Clock::now() + std::chrono::microseconds(wait);
  // A thread that gave its processor slot back for the wait sleeps through
  // a short one too: the processor is the slot holders'.
  const plat::WaitWithoutSlot slotFree;
  if (!delay_detail::spins(wait) || slotFree.gaveSlotBack()) {
    std::this_thread::sleep_until(end);
    return;
  }
  // A short wait keeps the processor: a sleep's wake-up could take longer
  // than the whole wait. The first yield happens whatever the count.
  do {
    std::this_thread::yield();
  } while (Clock::now() < end);
}

}  // namespace

// Every 32-bit unsigned count is a valid signed 64-bit one: the unsigned
// comparison and the signed one agree.
void delayMs(std::uint32_t milliseconds) { waitMicroseconds(delay_detail::microsecondsOfMs(milliseconds)); }

void delayMs(std::int64_t milliseconds) { waitMicroseconds(delay_detail::microsecondsOfMs(milliseconds)); }

void delayMs(int milliseconds) { delayMs(static_cast<std::int64_t>(milliseconds)); }

void delayUs(std::int64_t microseconds) { waitMicroseconds(microseconds); }

std::int64_t delayedMicroseconds() { return g_delayedUs.load(std::memory_order_relaxed); }
