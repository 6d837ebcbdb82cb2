// What the device host adds to the simulated machine so that a driver
// runs on it as on a board in a computer: the machine's clock follows the
// real time, and each function's bus master reaches the calling process's
// memory through the machine's IOMMU.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
// acquisitions run and their interrupts are served on that thread. An event
// a function scheduled before the next period (a CAN FD frame's end on the
// bus) is stepped to when it is due, so a transmitter takes its next frame
// at the bus's pace rather than one frame a period.
class MachineClock {
 public:
  // Each step runs every function's acquisition up to the clock, and a
  // step's cost is mostly its own, not its samples': steps this far apart
  // keep the samples' generation as cheap as on the library's direct
  // simulation, while a board's FIFO holds far more than a period's scans
  // and the driver sees each completed block within the period.
  static constexpr std::chrono::microseconds kPeriod{2000};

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
  // A function scheduled an event (a frame went on a bus): the thread steps
  // to its time instead of sleeping out its period. Guards woken_.
  std::mutex wakeMutex_;
  std::condition_variable wakeChanged_;
  bool woken_ = false;
};

}  // namespace devhost
