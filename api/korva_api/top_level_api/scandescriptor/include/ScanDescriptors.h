// The scan descriptors of the boards: the common state of every descriptor
// and the layouts of the Avalon, Cyclone III, analog-output, network-node and
// CAN FD boards, with the scan descriptor document the string items answer
// and the layout the simulator writes its samples by.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScanDescriptor.h"

namespace sim {
struct SimBoardScanLayout;
}

// The entry map, the scan size and the direction every descriptor shares.
class ScanDescriptorBase : public IfScanDescriptor {
 public:
  explicit ScanDescriptorBase(int direction) : direction_(direction) {}

  void clear() override { entries_.clear(); }
  int update(const ScanDescriptorBoard& board) override { return updateScanDescriptor(board, entries_); }
  bool hasChannel(const std::string& name) const override { return entries_.count(name) != 0; }
  const ScanDescriptorEntries& getChannelEntries(const std::string& name) const override { return entries_.at(name); }
  const ScanDescriptorMap& getEntryMap() const override { return entries_; }
  std::int32_t getScanSize() const override { return scanSize_; }
  int getDirection() const override { return direction_; }
  void setScanSize(std::int32_t bytes) { scanSize_ = bytes; }

 protected:
  // Rebuilds the entries and the scan size for the board's current channel
  // settings.
  virtual int updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) = 0;

 private:
  ScanDescriptorMap entries_;
  std::int32_t scanSize_ = 0;
  int direction_;
};

// Samples follow one another bit for bit; discrete channels are packed one
// bit each, one byte per group of `groupSize` channels that has a used one.
class ScanDescriptorAvalon : public ScanDescriptorBase {
 public:
  ScanDescriptorAvalon(int direction, std::int32_t groupSize)
      : ScanDescriptorBase(direction), groupSize_(groupSize == 0 ? 8 : groupSize) {}
  int getDescriptorKind() const override { return 1; }

 protected:
  int updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) override;
  // Each takes the next free bit offset and returns the one after its part.
  virtual std::int32_t addAnalogEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                        ScanDescriptorMap& entries);
  virtual std::int32_t addCounterEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                         ScanDescriptorMap& entries);
  virtual std::int32_t addBoardCounterEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                              ScanDescriptorMap& entries);
  virtual std::int32_t addDiscreteEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                          ScanDescriptorMap& entries);

 private:
  std::int32_t groupSize_;
};

// Buffer 0 of the analog-output board: the Avalon layout.
class ScanDescriptorAnalogOut0 : public ScanDescriptorAvalon {
 public:
  ScanDescriptorAnalogOut0() : ScanDescriptorAvalon(0, 8) {}
};

// Buffer 1 of the analog-output board: the samples the host writes for the
// "StreamOutput" channels.
class ScanDescriptorAnalogOut1 : public ScanDescriptorBase {
 public:
  ScanDescriptorAnalogOut1() : ScanDescriptorBase(1) {}
  int getDescriptorKind() const override { return 2; }

 protected:
  int updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) override;
};

// The Cyclone III core: every kind starts on a 32-bit word.
class ScanDescriptorCyclone3 : public ScanDescriptorBase {
 public:
  ScanDescriptorCyclone3() : ScanDescriptorBase(0) {}
  int getDescriptorKind() const override { return 0; }

 protected:
  int updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) override;
};

// A modular network node: channels may be sampled only every n-th instant
// (their sample-rate divider), so one scan covers a cycle of sub-scans, the
// least common multiple of the dividers in use. Within a sub-scan board
// counters, counters, analog inputs and discrete inputs follow one another
// packed bit for bit; each sub-scan ends on a 32-bit boundary.
class ScanDescriptorBRESK : public ScanDescriptorBase {
 public:
  // The longest cycle a layout accepts; a longer one fails the update.
  static constexpr std::uint64_t kMaxSubScans = 4096;

  explicit ScanDescriptorBRESK(int bufferIndex = 0) : ScanDescriptorBase(bufferIndex) {}
  int getDescriptorKind() const override { return 3; }
  // The number of sub-scans in one scan for the board's settings; 0 when
  // the cycle is longer than kMaxSubScans.
  static std::uint64_t cycleLength(const ScanDescriptorBoard& board);

 protected:
  int updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) override;
  // Each places the channels sampled in sub-scan `subScan` (from 1) from the
  // bit `offset` on and returns the bit after them.
  virtual std::int32_t addBoardCounterEntries(const ScanDescriptorBoard& board, std::uint32_t subScan,
                                              std::int32_t offset, ScanDescriptorMap& entries);
  virtual std::int32_t addCounterEntries(const ScanDescriptorBoard& board, std::uint32_t subScan, std::int32_t offset,
                                         ScanDescriptorMap& entries);
  virtual std::int32_t addAnalogEntries(const ScanDescriptorBoard& board, std::uint32_t subScan, std::int32_t offset,
                                        ScanDescriptorMap& entries);
  virtual std::int32_t addDiscretEntries(const ScanDescriptorBoard& board, std::uint32_t subScan, std::int32_t offset,
                                         ScanDescriptorMap& entries);
};

// A CAN FD board: its scan carries only the board counter and the discrete
// inputs, one byte per group of eight channels that has a used one.
class ScanDescriptorCanFd : public ScanDescriptorBase {
 public:
  explicit ScanDescriptorCanFd(int bufferIndex = 0) : ScanDescriptorBase(bufferIndex) {}
  int getDescriptorKind() const override { return 4; }

 protected:
  int updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) override;
  // Each takes the next free bit offset and returns the one after its part.
  virtual std::int32_t addAnalogEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                        ScanDescriptorMap& entries);
  virtual std::int32_t addCounterEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                         ScanDescriptorMap& entries);
  virtual std::int32_t addBoardCounterEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                              ScanDescriptorMap& entries);
  virtual std::int32_t addDiscretEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                         ScanDescriptorMap& entries);
};

// The descriptor of a family.
int makeScanDescriptor(ScanDescriptorKind kind, int buffer, std::shared_ptr<IfScanDescriptor>& descriptor);

// The layout of ring `buffer` of board object `board` as the simulator
// writes it: the descriptor's entries and sub-values with a sample, its
// packing kind and scan size; empty for a ring without descriptor. 0, or
// 100010 for a board index beyond the board objects.
int scanLayoutForSimulator(int board, int buffer, sim::SimBoardScanLayout& layout);

// The scan descriptor document of a board around `entries` (Channel
// elements); the scan size comes from the board's buffer-0 descriptor.
// Returns 0. Throws "Singleton not instantiated" without a board manager.
int writeScanDescriptorXML(int board, const std::string& entries, std::string& output, const std::string& version);

// The document of the channels of one kind, named as their target segments
// ("CNT3"): versions 1 and 2 take a channel's one valid entry (more than
// one: 100010, the output unchanged), version 3 all its entries. An empty
// output when no channel has an entry. 0.
int writeChannelScanDescriptors(int board, const std::vector<std::string>& channels, int version, std::string& output);

// Version 3 of one channel: the Channel element of the first entry with
// the Samples of every valid entry, sorted by offset; empty for no entries.
std::string scanDescriptorListToXML(const ScanDescriptorEntries& entries);
