// The layout of one scan in an acquisition ring: where each channel's samples
// lie, in bits from the scan's start.
#pragma once
#include <cstdint>
#include <vector>

namespace acq_common {

struct ScanEntry {
  std::uint32_t channelType = 0;   // channel kind of the scan layout; valid below 10
  std::uint32_t channelIndex = 0;  // channel number within the kind
  std::uint32_t bitOffset = 0;     // from the scan's start
  std::uint64_t mask = 0;          // bits of the sample within its 32-bit word
  std::uint32_t bitSize = 0;
  std::int32_t mergeMark = -1;  // -1 plain, 0 merged from several entries

  ScanEntry() = default;
  ScanEntry(std::uint32_t type, std::uint32_t index, std::uint32_t offset, std::uint64_t bitMask, std::uint32_t bits)
      : channelType(type), channelIndex(index), bitOffset(offset), mask(bitMask), bitSize(bits) {}

  bool isValid() const { return channelType < 10 && mask != 0 && bitSize != 0; }
  std::uint32_t byteCount() const { return (bitSize + 7) / 8; }

  // Folds `other` into this entry: its channel type and mask, the given
  // index, offset and size. Returns whether the result is valid.
  bool merge(const ScanEntry& other, std::uint32_t index, std::uint32_t offset, std::uint32_t bits);
};

using ScanEntries = std::vector<ScanEntry>;

class IfScanDescriptor {
 public:
  virtual ~IfScanDescriptor() = default;
  virtual const ScanEntries& entries() const = 0;
  // The first entry of that channel, or a shared default entry.
  virtual const ScanEntry& find(std::uint32_t channelType, std::uint32_t channelIndex) const = 0;
  // Every entry of that channel, in list order.
  virtual ScanEntries select(std::uint32_t channelType, std::uint32_t channelIndex) const = 0;
  virtual std::uint32_t scanSize() const = 0;
};

class ScanDescriptor : public IfScanDescriptor {
 public:
  const ScanEntries& entries() const override { return entries_; }
  const ScanEntry& find(std::uint32_t channelType, std::uint32_t channelIndex) const override;
  ScanEntries select(std::uint32_t channelType, std::uint32_t channelIndex) const override;
  std::uint32_t scanSize() const override { return scanSize_; }

  // Filled by the board simulation from its scan layout.
  void setScanSize(std::uint32_t bytes) { scanSize_ = bytes; }
  void addEntry(const ScanEntry& entry) { entries_.push_back(entry); }
  void clear() {
    scanSize_ = 0;
    entries_.clear();
  }

 private:
  std::uint32_t scanSize_ = 0;
  ScanEntries entries_;
};

}  // namespace acq_common
