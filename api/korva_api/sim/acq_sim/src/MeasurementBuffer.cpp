#include "acq_sim/MeasurementBuffer.h"

#include <algorithm>
#include <cstring>

namespace acq_sim {

void MeasurementBuffer::reset() {
  capacity_ = 0;
  base_ = end_ = write_ = read_ = nullptr;
}

bool MeasurementBuffer::setup(std::uint64_t scanSize, std::uint64_t blockSize, std::uint64_t blockCount, void* memory,
                              std::uint64_t length) {
  scanSize_ = scanSize;
  blockSize_ = blockSize;
  blockCount_ = blockCount;
  lastMoveWasWrite_ = false;
  std::uint64_t bytesPerBlock = 0;
  std::uint64_t capacity = 0;
  if (__builtin_mul_overflow(scanSize, blockSize, &bytesPerBlock) ||
      __builtin_mul_overflow(bytesPerBlock, blockCount, &capacity) || length < capacity) {
    // A refused ring must not keep the memory of an earlier set-up: with
    // capacity 0 every advance would be meaningless.
    reset();
    return false;
  }
  // Memory without a byte of ring on it (a zero scan size, block size or
  // block count) is no ring either: its users divide by the scan size and
  // step through the capacity once the ring counts as set up.
  if ((memory == nullptr && length != 0) || (memory != nullptr && capacity == 0)) {
    reset();
    return false;
  }
  capacity_ = capacity;
  base_ = static_cast<std::uint8_t*>(memory);
  write_ = read_ = base_;
  end_ = base_ == nullptr ? nullptr : base_ + capacity_;
  return true;
}

bool MeasurementBuffer::setup(std::uint64_t scanSize, std::uint64_t blockSize, std::uint64_t blockCount, void* memory) {
  std::uint64_t length = 0;
  if (__builtin_mul_overflow(scanSize, blockSize, &length) || __builtin_mul_overflow(length, blockCount, &length)) {
    scanSize_ = scanSize;
    blockSize_ = blockSize;
    blockCount_ = blockCount;
    lastMoveWasWrite_ = false;
    reset();
    return false;
  }
  return setup(scanSize, blockSize, blockCount, memory, length);
}

void MeasurementBuffer::clear() {
  if (base_ != nullptr) std::memset(base_, 0, capacity_);
}

namespace {

// value % modulus (modulus 0 counts as 1). The moves of a host's read loop
// are smaller than the ring: they take no division.
std::uint64_t wrapped(std::uint64_t value, std::uint64_t modulus) {
  if (value < modulus) return value;
  return value % (modulus == 0 ? 1 : modulus);
}

}  // namespace

std::uint8_t* MeasurementBuffer::advanced(std::uint8_t* position, std::uint64_t bytes) const {
  if (capacity_ == 0 || position == nullptr) return position;
  std::uint64_t offset = static_cast<std::uint64_t>(position - base_);
  // Whole capacities drop out; what remains lands inside the ring.
  const std::uint64_t step = wrapped(bytes, capacity_);
  offset = offset >= capacity_ - step ? offset - (capacity_ - step) : offset + step;
  return base_ + offset;
}

std::uint8_t* MeasurementBuffer::advance(const Cursor& cursor, std::uint64_t bytes) {
  if (cursor.ring == nullptr) return cursor.position;
  return cursor.ring->advanced(cursor.position, bytes);
}

void MeasurementBuffer::advanceWritePosition(std::uint64_t scans) {
  write_ = advanced(write_, wrapped(scans, capacity_) * scanSize_);
  lastMoveWasWrite_ = true;
}

void MeasurementBuffer::advanceReadPosition(std::uint64_t scans) {
  read_ = advanced(read_, wrapped(scans, capacity_) * scanSize_);
  lastMoveWasWrite_ = false;
}

std::uint64_t MeasurementBuffer::usedBytes() const {
  if (write_ == read_) return lastMoveWasWrite_ ? capacity_ : 0;
  if (read_ < write_) return static_cast<std::uint64_t>(write_ - read_);
  return static_cast<std::uint64_t>(write_ - base_) + static_cast<std::uint64_t>(end_ - read_);
}

std::int32_t MeasurementBuffer::freeSpace() const { return static_cast<std::int32_t>(capacity_ - usedBytes()); }

std::uint32_t MeasurementBuffer::freeScans() const {
  if (scanSize_ == 0) return 0;
  return static_cast<std::uint32_t>(capacity_ / scanSize_ - usedBytes() / scanSize_);
}

std::int32_t MeasurementBuffer::freeBlocks() const {
  if (blockSize_ == 0) return static_cast<std::int32_t>(blockCount_);
  std::uint64_t usedScans = scanSize_ == 0 ? 0 : usedBytes() / scanSize_;
  return static_cast<std::int32_t>(blockCount_ - usedScans / blockSize_);
}

std::uint64_t MeasurementBuffer::usedBlocks() const {
  if (blockSize_ == 0 || scanSize_ == 0) return 0;
  return usedBytes() / scanSize_ / blockSize_;
}

std::uint64_t MeasurementBuffer::blocksToEnd() const {
  std::uint64_t blockBytes = scanSize_ * blockSize_;
  if (blockBytes == 0) return 0;
  return static_cast<std::uint64_t>(end_ - write_) / blockBytes;
}

std::uint64_t MeasurementBuffer::readBlockIndex() const {
  std::uint64_t blockBytes = scanSize_ * blockSize_;
  if (blockBytes == 0) return 0;
  return static_cast<std::uint64_t>(read_ - base_) / blockBytes;
}

std::uint32_t MeasurementBuffer::copyTo(MeasurementBuffer& destination) const {
  if (!isSetUp() || !destination.isSetUp() || scanSize_ == 0 || destination.scanSize_ == 0) return 0;
  const std::uint64_t scan = scanSize_;
  std::uint64_t remaining = std::min<std::uint64_t>(usedBytes() / scan, destination.freeScans());
  // Pieces are measured in this ring's scan size on both sides, so a
  // destination with another scan size is never written past its end.
  remaining = std::min<std::uint64_t>(remaining, (destination.capacity_ - destination.usedBytes()) / scan);
  std::uint8_t* from = read_;
  std::uint8_t* to = destination.write_;
  std::uint64_t copied = 0;
  while (remaining > 0) {
    std::uint64_t piece = std::min({remaining, static_cast<std::uint64_t>(end_ - from) / scan,
                                    static_cast<std::uint64_t>(destination.end_ - to) / scan});
    if (piece == 0) break;  // only possible when the destination's room is not a whole number of our scans
    std::memmove(to, from, piece * scan);
    from = advanced(from, piece * scan);
    to = destination.advanced(to, piece * scan);
    remaining -= piece;
    copied += piece;
  }
  return static_cast<std::uint32_t>(copied);
}

}  // namespace acq_sim
