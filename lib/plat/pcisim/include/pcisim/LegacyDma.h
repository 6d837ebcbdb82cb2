// BAR 0 of the legacy board function: the two chain DMA engines with
// their control/status register, fill levels and descriptor tables, the
// interrupt enable and pending registers and the engine reset. A started
// engine walks its descriptors and writes its board FIFO's bytes into host
// memory through the IOMMU; at the descriptor marked last it raises its
// transfer-complete bit. Bytes pushed past a FIFO's capacity are dropped
// and raise the engine's board-buffer-overflow bit. The FIFOs' source (the
// acquisition) pushes with `pushFifo`. Not thread-safe: the function calls
// it under its lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pcisim/Iommu.h"

namespace pcisim {

class LegacyDma {
 public:
  static constexpr std::uint32_t kSize = 0x1000;
  static constexpr std::uint32_t kCsr = 0x000;
  static constexpr std::uint32_t kFillLevel0 = 0x024;
  static constexpr std::uint32_t kFillLevel1 = 0x028;
  static constexpr std::uint32_t kInterruptEnable = 0x100;
  static constexpr std::uint32_t kInterruptPending = 0x104;
  static constexpr std::uint32_t kEngineReset = 0x208;
  static constexpr std::uint32_t kTable0 = 0x400;
  static constexpr std::uint32_t kTable1 = 0x800;
  static constexpr std::uint32_t kDescriptors = 128;
  static constexpr std::uint32_t kGlobalEnable = 0x80000000u;

  struct Knobs {
    // The engines take no start or stop bit: both stay set.
    bool csrStuck = false;
    // Bytes each engine's FIFO holds.
    std::size_t fifoCapacity = 1 << 20;
  };

  // Without an IOMMU no host memory is reachable: every write of an
  // engine is a bus fault.
  explicit LegacyDma(Iommu* iommu = nullptr);

  // Offsets are multiples of 4 below kSize (the caller checks).
  std::uint32_t read32(std::uint32_t offset) const;
  void write32(std::uint32_t offset, std::uint32_t value);

  // The bytes of the acquisition for an engine: what the FIFO has room for
  // is taken (and moved on at once by a running engine), the rest dropped
  // with the overflow bit. Answers the bytes taken.
  std::size_t pushFifo(std::uint32_t engine, const std::uint8_t* data, std::size_t length);
  std::size_t fifoLevel(std::uint32_t engine) const { return engines_[engine].fifo.size(); }
  bool engineOn(std::uint32_t engine) const { return engines_[engine].on; }
  // Enabled pending bits with the global enable set: the interrupt line's
  // level.
  bool interruptAsserted() const;
  // Engine writes that reached no mapped page (their bytes are lost).
  std::uint64_t busFaults() const { return busFaults_; }

  void setKnobs(const Knobs& knobs) { knobs_ = knobs; }
  const Knobs& knobs() const { return knobs_; }
  void setIommu(Iommu* iommu) { iommu_ = iommu; }

 private:
  // A board FIFO's bytes, oldest first, in one piece of memory so that an
  // engine moves a run of them with one copy.
  class Fifo {
   public:
    std::size_t size() const { return bytes_.size() - head_; }
    bool empty() const { return size() == 0; }
    const std::uint8_t* data() const { return bytes_.data() + head_; }
    void append(const std::uint8_t* data, std::size_t length);
    void drop(std::size_t length);
    void clear();

   private:
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;  // bytes_ before it are gone
  };
  struct Engine {
    bool on = false;
    bool walking = false;     // between its start and the last descriptor
    std::uint32_t index = 0;  // the descriptor in progress
    std::uint32_t done = 0;   // its bytes written so far
    Fifo fifo;                // empty whenever the engine walks
  };
  std::uint32_t& reg(std::uint32_t offset) { return regs_[offset / 4]; }
  std::uint32_t reg(std::uint32_t offset) const { return regs_[offset / 4]; }
  void writeCsr(std::uint32_t value);
  void resetEngine(std::uint32_t engine);
  void run(std::uint32_t engine);
  std::size_t move(std::uint32_t engine, const std::uint8_t* data, std::size_t length);

  Iommu* iommu_;
  Knobs knobs_;
  std::vector<std::uint32_t> regs_;
  Engine engines_[2];
  std::uint32_t stuckBits_ = 0;  // start/stop bits not taken (csrStuck)
  std::uint64_t busFaults_ = 0;
};

}  // namespace pcisim
