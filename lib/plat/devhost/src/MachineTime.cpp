// The machine's clock in real time and the functions' way into host memory.
#include "devhost/MachineTime.h"

#include <sys/prctl.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "kos/device.h"

namespace devhost {

bool IommuBus::map(const void* address, std::uint64_t length, unsigned addressBits, std::vector<kos::DmaRun>* runs) {
  std::vector<pcisim::Iommu::Run> mapped;
  if (!iommu_.map(address, length, addressBits, &mapped)) return false;
  for (const pcisim::Iommu::Run& r : mapped) runs->push_back({r.busAddress, r.length});
  return true;
}

void MachineClock::start() {
  if (thread_.joinable()) return;
  running_ = true;
  machine_.setWakeHook([this] {
    {
      std::lock_guard lock(wakeMutex_);
      woken_ = true;
    }
    wakeChanged_.notify_one();
  });
  thread_ = std::thread([this] { run(); });
}

void MachineClock::stop() {
  {
    std::lock_guard lock(wakeMutex_);
    running_ = false;
  }
  wakeChanged_.notify_one();
  if (thread_.joinable()) thread_.join();
  machine_.setWakeHook(nullptr);
}

void MachineClock::run() {
  using clock = std::chrono::steady_clock;
  // An interrupt a step raises is served here at once, as a processor
  // serves its device: no hand-over to the device's interrupt thread per
  // block. The step holds no lock a driver takes.
  const kos::ServeRaisedInterrupts serving;
  // A wait for the end of a CAN FD frame on the bus (100 µs) ends when it
  // is due, not up to the 50 µs of the default timer slack later: every
  // frame a transmit buffer sends waits for the one before it.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  auto last = clock::now();
  std::chrono::nanoseconds wait = kPeriod;
  while (running_.load(std::memory_order_acquire)) {
    {
      std::unique_lock lock(wakeMutex_);
      wakeChanged_.wait_for(lock, wait, [this] { return woken_ || !running_.load(std::memory_order_acquire); });
      woken_ = false;
    }
    const auto now = clock::now();
    const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
    // The machine moves by what really passed, however late this thread
    // woke, so the boards' sample rates hold on a loaded computer.
    if (passed > 0) machine_.advanceInRealTime(static_cast<std::uint64_t>(passed));
    last = now;
    wait = kPeriod;
    if (const std::optional<std::uint64_t> next = machine_.nextEventTicks()) {
      const std::uint64_t reading = machine_.now();
      const std::chrono::nanoseconds until(*next > reading ? *next - reading : 0);
      if (until < wait) wait = until;
    }
  }
}

}  // namespace devhost
