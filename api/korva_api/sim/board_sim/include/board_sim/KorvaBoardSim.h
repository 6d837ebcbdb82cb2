// One measurement board simulated at register level. The system simulator
// keeps one per simulated board index and routes every simulator-mode
// device call of that index here: register access, DMA rings, acquisition
// start and stop, sample counts and I2C bytes, answered with the driver
// result codes of a real board.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "board_sim/AOAmpGenSim.h"
#include "board_sim/BoardSimHost.h"
#include "board_sim/FilterCoefficientsSim.h"
#include "board_sim/KorvaI2CSim.h"
#include "board_sim/KorvaStateMachines.h"
#include "board_sim/SimBlock.h"

namespace sim {

// BAR1 0x40B0 reads back with bit 0 inverted.
class DioBusCon4RegisterSim : public IfKorvaSim {
 public:
  static constexpr std::uint32_t kRegister = 0x40B0;
  void init(SimBoardContext& board) { installHooks(board.bar, this, {{kRegister, &DioBusCon4RegisterSim::onWrite}}); }

 private:
  void onWrite(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
    bar.writeRegister(1, offset, value ^ 1u, false);
  }
};

// A register block that a board family or a later part of the simulator
// adds to the board (timing, UART, microcontroller, sub-board
// configuration, CAN controllers): bound at init after the board's own
// blocks, and run at every register and peripheral reset.
class IfBoardSimBlock : public IfKorvaSim {
 public:
  virtual const char* name() const = 0;
  virtual void bind(SimBoardContext& board) = 0;
  virtual void resetPeripherals() {}
  virtual void resetRegisters() {}
  // The board's own acquisition starts: times of the last one are void.
  virtual void acquisitionStarting() {}
};

class KorvaBoardSim {
 public:
  KorvaBoardSim();
  KorvaBoardSim(const KorvaBoardSim&) = delete;
  KorvaBoardSim& operator=(const KorvaBoardSim&) = delete;

  // Before init: blocks are bound in the order added.
  void addBlock(std::unique_ptr<IfBoardSimBlock> block);
  IfBoardSimBlock* block(const std::string& name) const;

  // False without a system simulator. Throws "Singleton not instantiated"
  // when the system has no board manager.
  bool init(std::int32_t boardIndex, IfSimSystem* system);
  // Creates the board's chips; 512, or the code of a board whose layout
  // cannot be built (531 when its AI channels do not fit its buses).
  std::int32_t resetPeripherals();
  void resetRegisters();
  void setOpen(bool open) { isOpen_ = open; }
  bool isOpen() const { return isOpen_; }

  // 513 while closed; a read outside the register file answers 521
  // (ApiInvalidRegister) and leaves `out` alone; a write there is ignored.
  std::int32_t readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t* out);
  std::int32_t writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value);

  // Buffers 0 and 1; 513 for another buffer, a ring the geometry does not
  // fit, and while the board acquires.
  std::int32_t initDmaBuffer(std::int32_t buffer, std::uint64_t address, std::uint32_t scanSize,
                             std::uint32_t blockSize, std::uint32_t blockCount);
  std::int32_t getDmaBuffer(std::int32_t buffer, std::uint64_t* address, std::uint32_t* scanSize,
                            std::uint32_t* blockSize, std::uint32_t* blockCount);
  std::int32_t openDma(std::int32_t buffer);
  std::int32_t startDma(std::int32_t buffer);
  std::int32_t closeDma(std::int32_t buffer);

  bool prepareScanDescriptors();
  std::int32_t prepareAcquisition();
  std::int32_t startAcquisition();
  // The synchronised start of this board as the master; `followers` are
  // the boards of its armed group.
  std::int32_t startAllAcquisitions(const std::vector<std::int32_t>& followers);
  std::int32_t startAcquisitionState();
  std::int32_t stopAcquisition();
  std::int32_t stopAllAcquisitions();
  std::int32_t stopAcquisitionState();

  // Idle: 0 and 512. Buffer 0: the simulated acquisition's available scans.
  // Other buffers have no sample count: 0 and 513.
  std::int32_t getAvailSampleCount(std::int32_t buffer, std::uint32_t* count);
  // getAvailSampleCount's count when it answers 512 without a lock or a
  // clock read (idle, or published between two blocks); false when the
  // caller must ask it.
  bool quietAvailSampleCount(std::int32_t buffer, std::uint32_t& count) noexcept;
  std::int32_t setFreeSampleCount(std::int32_t buffer, std::uint32_t count);
  // Both waits poll at most 19 times with sleeps sized to the missing
  // scans (at least 1 ms, also for a rate of 0) and end early, as if
  // another thread had set the count, when interruptWaits is called.
  std::int32_t waitAvailSampleCount(std::int32_t buffer, std::uint32_t* count);
  std::int32_t getBufferFreeMem(std::int32_t buffer, std::uint32_t* freeScans);
  std::int32_t waitBufferFreeMem(std::int32_t buffer, std::uint32_t* freeScans);
  void interruptWaits();
  std::int32_t getBufferInfo(std::uint32_t code, std::uint64_t* value);
  std::uint64_t elapsedSamples(std::uint64_t rate);

  std::uint32_t i2cClockSelect(std::uint32_t chanSel, std::uint32_t clock400kHz);
  std::uint32_t i2cReadByte(bool start, bool stop, std::uint8_t* byte);
  std::uint32_t i2cWriteByte(bool start, bool stop, std::uint8_t byte);

  std::int32_t applySimBehaviour(int kind, const std::vector<std::string>& settings);

  // The "BoardState" query: the BAR 1 dump and the I2C chips.
  void describeState(pugi::xml_node parent);

  std::int32_t boardIndex() const { return context_.boardIndex; }
  KorvaBarSim& bar() { return context_.bar; }
  KorvaI2CSim& i2c() { return i2c_; }
  KorvaAcqSM& acquisitionStateMachine() { return acqSM_; }
  KorvaDmaSM& dmaStateMachine() { return dmaSM_; }
  KorvaAOAmpGenParameterSim& aoAmpGen() { return aoAmpGen_; }
  KorvaIIRCoefficientsSim& iir() { return iir_; }
  KorvaFIRCoefficientsSim& fir() { return fir_; }
  std::shared_ptr<IfSimRing> dmaRing(std::int32_t buffer) const;
  std::shared_ptr<IfSimRing> aoStreamRing() const { return aoStreamRing_; }
  const SimScanDescriptor& scanDescriptor(std::int32_t buffer) const { return scanDescriptors_[buffer & 1]; }

 private:
  // Set with the ring under the lock of the polls; the wait for samples,
  // which runs without the API lock, reads the block size.
  struct DmaGeometry {
    std::atomic<std::uint32_t> scanSize{0};
    std::atomic<std::uint32_t> blockSize{0};
    std::atomic<std::uint32_t> blockCount{0};
    void set(std::uint32_t scan, std::uint32_t block, std::uint32_t count) {
      scanSize.store(scan, std::memory_order_relaxed);
      blockSize.store(block, std::memory_order_relaxed);
      blockCount.store(count, std::memory_order_relaxed);
    }
  };
  bool isAoBoard() const { return context_.archetype() == 16; }
  void setUpAoStreamMemory();
  SimScanDescriptor buildScanDescriptor(const SimBoardScanLayout& layout) const;
  static std::int32_t mapStatus(std::int32_t status);
  // Sleeps up to `ms`; true when interruptWaits was called meanwhile.
  bool sleepInterruptible(std::uint32_t ms, std::uint64_t generation);
  std::uint32_t sleepFor(std::uint32_t missing, std::int32_t rateIndex) const;
  IfSimAcquisition& acq() { return context_.system->acquisition(); }

  SimBoardContext context_;
  SimScanDescriptor scanDescriptors_[2];
  std::shared_ptr<IfSimRing> dmaRings_[2];
  KorvaI2CSim i2c_;
  KorvaDmaSM dmaSM_;
  KorvaAcqSM acqSM_;
  KorvaAOAmpGenParameterSim aoAmpGen_;
  KorvaIIRCoefficientsSim iir_;
  KorvaFIRCoefficientsSim fir_;
  DioBusCon4RegisterSim dioBus_;
  std::vector<std::unique_ptr<IfBoardSimBlock>> blocks_;
  DmaGeometry dmaGeometry_[2];
  std::shared_ptr<IfSimRing> aoStreamRing_;
  std::vector<std::uint8_t> aoStreamMemory_;
  std::atomic<bool> isOpen_{false};

  std::mutex waitMutex_;
  std::condition_variable waitCondition_;
  std::uint64_t waitGeneration_ = 0;  // guarded by waitMutex_
};

}  // namespace sim
