// What the device host adds to the simulated machine so that a driver
// runs on it as on a board in a computer: the machine's clock follows the
// real time, and each function's bus master reaches the calling process's
// memory through the machine's IOMMU.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "kos/dma.h"
#include "pcisim/PciMachine.h"

namespace devhost {

// A device's DMA bus: the driver's locked buffers as the bus runs the
// machine's IOMMU gives them, so the function's engines write into the
// memory the driver locked.
class IommuBus : public kos::DmaBus {
 public:
  explicit IommuBus(pcisim::Iommu& iommu) : iommu_(iommu) {}
  bool map(const void* address, std::uint64_t length, unsigned addressBits, std::vector<kos::DmaRun>* runs) override;
  void unmap(const void* address, std::uint64_t length) override { iommu_.unmap(address, length); }

 private:
  pcisim::Iommu& iommu_;
};

// Steps the machine's clock by the real time that passed, every `period`
// or sooner, on a thread of its own from `start` to `stop`. The functions'
// acquisitions run and their interrupts are served on that thread.
class MachineClock {
 public:
  static constexpr std::chrono::microseconds kPeriod{500};

  explicit MachineClock(pcisim::PciMachine& machine) : machine_(machine) {}
  ~MachineClock() { stop(); }
  MachineClock(const MachineClock&) = delete;
  MachineClock& operator=(const MachineClock&) = delete;

  void start();
  // Returns once the last step ended; no step runs after it.
  void stop();

 private:
  void run();

  pcisim::PciMachine& machine_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace devhost
