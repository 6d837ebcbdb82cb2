// BAR 0 of the Avalon board function: the interrupt demultiplexer (+0x40
// pending lines, +0x50 enable) and the four DMA engines, one per FIFO.
// An mSGDMA engine is a dispatcher (status and control with its stop and
// reset bits) and a prefetcher: set to run, it walks the 32-byte
// descriptors in host memory from its next-descriptor pointer until one
// that hardware does not own (the zero terminator), moves each one's bytes
// between the FIFO's board memory and host memory in the FIFO's direction,
// writes back bytes transferred, status and the control word without the
// owned bit, and raises its interrupt pending at descriptors that ask for
// it while the global interrupt enable is set. With the SGDMA variant the
// same bases hold the older SG-DMA core (status, control, next pointer and
// its own descriptor layout; board to host only). Host memory is reached
// only through the IOMMU. Not thread-safe: the function calls it under its
// lock.
#pragma once
#include <array>
#include <cstdint>

#include "pcisim/AvalonFifos.h"
#include "pcisim/Iommu.h"

namespace pcisim {

class AvalonMsgdma {
 public:
  static constexpr std::uint32_t kPending = 0x40;
  static constexpr std::uint32_t kEnable = 0x50;
  static constexpr std::uint32_t kEngines = 4;
  // Engine n serves FIFO n (sync#0, sync#1, async#0, async#1).
  static constexpr std::uint32_t kBase[kEngines] = {0x4040, 0x4100, 0x4080, 0x40C0};
  static constexpr std::uint32_t kLine[kEngines] = {2, 6, 3, 4};
  static constexpr std::uint32_t kPio0Line = 5;
  static constexpr std::uint32_t kPio1Line = 7;
  // mSGDMA registers from the engine's base.
  static constexpr std::uint32_t kDispatcherStatus = 0x00;
  static constexpr std::uint32_t kDispatcherControl = 0x04;
  static constexpr std::uint32_t kPrefetcherControl = 0x20;
  static constexpr std::uint32_t kNextDescriptor = 0x24;
  static constexpr std::uint32_t kPrefetcherStatus = 0x30;
  static constexpr std::uint32_t kStoppedBit = 1u << 5;
  static constexpr std::uint32_t kResettingBit = 1u << 6;
  static constexpr std::uint32_t kStopDispatcher = 1u << 0;
  static constexpr std::uint32_t kResetDispatcher = 1u << 1;
  static constexpr std::uint32_t kRun = 1u << 0;
  static constexpr std::uint32_t kResetPrefetcher = 1u << 2;
  static constexpr std::uint32_t kGlobalInterrupt = 1u << 3;
  static constexpr std::uint32_t kInterruptPending = 1u << 0;
  // mSGDMA descriptor control bits.
  static constexpr std::uint32_t kGo = 1u << 31;
  static constexpr std::uint32_t kOwnedByHardware = 1u << 30;
  static constexpr std::uint32_t kCompletionInterrupt = 1u << 14;
  // SG-DMA registers and bits.
  static constexpr std::uint32_t kSgStatus = 0x00;
  static constexpr std::uint32_t kSgControl = 0x10;
  static constexpr std::uint32_t kSgNextDescriptor = 0x20;
  static constexpr std::uint32_t kSgChainCompleted = 1u << 3;
  static constexpr std::uint32_t kSgInterruptOnChain = 1u << 3;
  static constexpr std::uint32_t kSgGlobalInterrupt = 1u << 4;
  static constexpr std::uint32_t kSgRun = 1u << 5;
  static constexpr std::uint32_t kSgReset = 1u << 16;
  static constexpr std::uint32_t kSgClearInterrupt = 1u << 31;
  static constexpr std::uint8_t kSgOwnedByHardware = 0x80;
  // Descriptor status words the engine writes back.
  static constexpr std::uint16_t kStatusBusError = 0x0100;
  // The longest chain one run walks; a chain that loops back on itself
  // ends at the first descriptor already handed back.
  static constexpr std::uint32_t kMaxDescriptorsPerRun = 1u << 20;

  AvalonMsgdma(AvalonFifos& fifos, Iommu* iommu) : fifos_(fifos), iommu_(iommu) {}

  // Offsets are multiples of 4 (the caller checks); other offsets read 0.
  std::uint32_t read32(std::uint32_t offset) const;
  void write32(std::uint32_t offset, std::uint32_t value);

  // The demultiplexer's lines: bit n set while line n's source asserts.
  std::uint32_t pendingLines() const;
  bool interruptAsserted() const { return (pendingLines() & enable_) != 0; }
  bool running(std::uint32_t engine) const;
  // Descriptor reads and writes, and data moves, that reached no mapped
  // host page.
  std::uint64_t busFaults() const { return busFaults_; }
  void setIommu(Iommu* iommu) { iommu_ = iommu; }

 private:
  struct Engine {
    std::uint32_t dispatcherControl = 0;
    bool stopped = false;
    std::uint32_t prefetcherControl = 0;
    std::uint32_t next = 0;
    std::uint32_t prefetcherStatus = 0;
    // SG-DMA
    std::uint32_t sgStatus = 0;
    std::uint32_t sgControl = 0;
    std::uint32_t sgNext = 0;
  };
  bool sgdma() const { return fifos_.knobs().sgdma; }
  std::uint32_t readEngine(const Engine& e, std::uint32_t reg) const;
  void writeEngine(std::uint32_t n, std::uint32_t reg, std::uint32_t value);
  void runMsgdma(std::uint32_t n);
  void runSgdma(std::uint32_t n);
  // Moves `length` bytes between the FIFO's board memory and host memory;
  // false when some host page was not mapped.
  bool move(std::uint32_t fifo, std::uint32_t from, std::uint32_t to, std::uint64_t length);

  AvalonFifos& fifos_;
  Iommu* iommu_;
  std::array<Engine, kEngines> engines_;
  std::uint32_t enable_ = 0;
  std::uint64_t busFaults_ = 0;
};

}  // namespace pcisim
