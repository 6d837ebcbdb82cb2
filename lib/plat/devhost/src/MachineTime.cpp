// The machine's clock in real time and the functions' way into host memory.
#include "devhost/MachineTime.h"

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
  thread_ = std::thread([this] { run(); });
}

void MachineClock::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

void MachineClock::run() {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  while (running_.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(kPeriod);
    const auto now = clock::now();
    const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
    // The machine moves by what really passed, however late this thread
    // woke, so the boards' sample rates hold on a loaded computer.
    if (passed > 0) machine_.advance(static_cast<std::uint64_t>(passed));
    last = now;
  }
}

}  // namespace devhost
