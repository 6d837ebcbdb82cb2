// The acquisition part of a board object: its two rings with their open
// flags and sample counters, the scan layout and descriptors, the real
// sample rates, the CAN/UART frame memory of ring 1 and the polled values.
// The board object (KorvaBoard.h) is made of this part and its siblings; a
// caller that needs only the rings reaches them through the board manager's
// `part<BoardRings>(board)` and includes this header.
//
// The rings are used under the API lock, except the buffer polling calls,
// which touch only the atomic counters. The current-value array is used
// outside the API lock and has a lock of its own.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AcqBuffer.h"
#include "ScanDescriptor.h"

class BoardIdentity;
class BoardDocuments;
class BoardBackendAccess;

struct BoardChannelConfig {
  struct Entry {
    std::int32_t count = 0;
    std::int32_t size = 0;
  };
  std::array<Entry, 6> entries{};
  // Sum of count x size (widened, so a huge layout cannot wrap).
  std::int64_t scanSize() const;
};

// The current values of a board's polled registers. The entries live in
// fixed storage inside the board object: the host keeps the address that
// CMD_BOARD_ACT_SAMPLE_VALUE_POINTER hands out, so a rebuild changes the
// count and zeroes the entries in place and never moves them.
class CurrentValueArray {
 public:
  // More than any value block: 64 registers of 32 bits.
  static constexpr std::size_t kCapacity = 64;
  std::size_t size() const { return count_; }
  std::uint32_t* data() { return values_.data(); }
  const std::uint32_t* data() const { return values_.data(); }
  std::uint32_t& operator[](std::size_t index) { return values_[index]; }
  // `count` zeroed entries; false (no entries) above the capacity.
  bool resize(std::size_t count);

 private:
  std::array<std::uint32_t, kCapacity> values_{};
  std::size_t count_ = 0;
};

class BoardRings {
 public:
  BoardRings(const BoardRings&) = delete;
  BoardRings& operator=(const BoardRings&) = delete;

  // The ring objects: two plain rings, or on a Bresk board outside the
  // simulation one mapped ring of the driver's buffer size (none when that
  // size cannot be read). Nothing happens when the board has rings.
  void createDmaBuffers();
  void resetDmaBuffers();
  // The same, but a ring whose bit is set in `keepMask` (bit 0 ring 0,
  // bit 1 ring 1) keeps its memory: the driver may still write into it.
  void resetDmaBuffersExcept(unsigned keepMask);
  // getDmaBuffer throws std::out_of_range for an index the board has no
  // ring object for.
  std::shared_ptr<IfAcqBuffer> getDmaBuffer(std::size_t index) const;
  std::size_t dmaBufferCount() const { return dmaBuffers_.size(); }
  void setDmaBuffers(std::vector<std::shared_ptr<IfAcqBuffer>> buffers) { dmaBuffers_ = std::move(buffers); }
  void* getDmaBufferAddress(std::size_t index) const { return getDmaBuffer(index)->address(); }
  // The ring open flags (ring 0 and 1; other indices read false and are
  // never written).
  bool isDmaOpen(int ring) const;
  void setDmaOpen(int ring, bool open);
  bool isAcqBufferActive(int index) const;
  // The block size of an active ring, looked at in place like the test
  // above; 0 for a ring that is not active.
  std::uint32_t activeBlockScans(int index) const;
  // Whether `value` lies within the ProgMin..ProgMax of the setting `name`
  // in the ring's description section ("DMABuffer0", "DMABuffer1").
  bool isBufferSettingInRange(int buffer, const std::string& name, std::uint32_t value) const;
  // Sets the count (size) on the ring when it lies within the ring's
  // "BlockCount" ("BlockSize") ProgMin..ProgMax; false (nothing changed)
  // otherwise. Throws std::out_of_range for a ring the board has no object
  // for.
  bool setBlockCount(int ring, std::uint32_t count);
  bool setBlockSize(int ring, std::uint32_t size);
  // The "Default" block count, then block size, of the ring's description
  // section through setBlockCount and setBlockSize. A missing or
  // unconvertible default stops quietly where it is (a count already
  // applied stays); a default the ring refuses, or a ring the board has no
  // object for, is logged and not applied.
  void loadDmaBufferDefaults(int buffer);
  // The buffer-1 frame memory for CAN (8 words a frame) or UART (2 words);
  // the UART frames of a board with a DMA-UART back end go into the back
  // end's frame memory.
  DmaFrameMemory& dma1FrameMemory() { return dma1Frames_; }
  bool AllocateDMA1BufferCAN(std::uint32_t framecount);
  bool AllocateDMA1BufferUART(std::uint32_t framecount);

  // Sample counters (lock free).
  std::uint64_t getBufferPosition(int buffer) const;
  void setBufferPosition(int buffer, std::uint64_t value);
  std::uint64_t raiseBufferPosition(int buffer, std::uint64_t value);
  bool countDownSamples(std::int32_t n);
  std::int64_t pendingSamples() const { return pendingSamples_.load(); }
  // The run of the board's acquisition in which a poll of ring 0 last
  // found scans, as the ring commands count runs; 0 while none did (lock
  // free).
  std::uint64_t scansFoundIn() const { return scansFoundIn_.load(std::memory_order_relaxed); }
  void noteScansFoundIn(std::uint64_t run) {
    // Written only when it changes: the polls of one run leave its line
    // alone.
    if (scansFoundIn() != run) scansFoundIn_.store(run, std::memory_order_relaxed);
  }
  // The 64-bit count whose low half is the hardware count and whose high
  // half follows the stored count (one wrap forward when the hardware
  // count is below the stored low half).
  static std::uint64_t extendSampleCount(std::uint64_t stored, std::uint32_t hardware);

  // Scan layout.
  BoardChannelConfig getChannelConfig() const { return channelConfig_; }
  void setChannelConfig(const BoardChannelConfig& config) { channelConfig_ = config; }
  std::shared_ptr<IfScanDescriptor> getScanDescriptor(int buffer) const;
  // Replaces the descriptor of ring 0 or 1 (the life cycle makes them for
  // the board's archetype); other rings have none.
  void setScanDescriptor(int buffer, std::shared_ptr<IfScanDescriptor> descriptor);
  bool hasScanDescriptor(int buffer) const { return getScanDescriptor(buffer) != nullptr; }
  // The entries kept under a channel name; one shared empty list when none.
  const ScanDescriptorEntries& getScanDescriptorProperty(int buffer, const std::string& name) const;
  std::int32_t getScanSize(int buffer) const;
  // Whether an acquisition has work on the device side: always on the
  // simulator, on the board driver only when a ring carries scans (a board
  // without one, the CAN FD board, never sets up its sync contexts, whose
  // start and finish-stop requests would be refused).
  bool acquisitionUsesDevice() const;
  double getRealSampleRate(int index) const;
  void setRealSampleRate(int index, double rate);
  // The rate (Hz) the clock path realised for the acquisition clock's
  // converters (with oversampling the converter rate); 0 when none was set.
  double getAdcClockRate() const { return adcClockRate_; }
  void setAdcClockRate(double rate) { adcClockRate_ = rate; }
  // The current-value array. The refresh, the rebuild and the polling
  // back end's read-modify-write of its control register run under
  // pollingLock(): the current-value commands run without the API lock.
  std::mutex& pollingLock() const { return pollingLock_; }
  std::size_t currentValueCount() const;
  // A copy of the entries.
  std::vector<std::uint32_t> currentValues() const;
  // `count` zeroed entries (none, logged, above the array's capacity).
  void sizeCurrentValues(std::size_t count);
  // The address of the first entry: the same for the board's life.
  std::uint32_t* currentValueAddress() { return actSampleValues_.data(); }
  // Reads the polled registers into the current-value array: 0, 774
  // without polling back end, 100010 when the array does not fit the
  // range, 775 at the first failing read.
  int readPolledValues();

 protected:
  // The part reads the board's record (sample rate, device) through
  // `identity`, the ring sections of its description through `documents`
  // and its polling back end through `backends`, all parts of the same
  // board object.
  BoardRings(const BoardIdentity& identity, const BoardDocuments& documents, const BoardBackendAccess& backends);
  ~BoardRings();
  // The countdown of the next free: ten times the record's sample rate.
  void rearmPendingSamples();

  std::vector<std::shared_ptr<IfAcqBuffer>> dmaBuffers_;
  // Changed by a ring set-up under the API lock, read by the read loop's
  // polls without it.
  std::atomic<bool> dmaOpen_[2] = {false, false};
  std::shared_ptr<IfScanDescriptor> scanDescriptors_[2];
  std::atomic<std::uint64_t> sampleCounts_[2];
  std::atomic<std::int64_t> pendingSamples_{0};
  std::atomic<std::uint64_t> scansFoundIn_{0};
  BoardChannelConfig channelConfig_;
  double realSampleRates_[2] = {0.0, 0.0};
  double adcClockRate_ = 0.0;
  DmaFrameMemory dma1Frames_;
  // Under pollingLock_.
  CurrentValueArray actSampleValues_;
  mutable std::mutex pollingLock_;

 private:
  const BoardIdentity& identity_;
  const BoardDocuments& documents_;
  const BoardBackendAccess& backendAccess_;
};
