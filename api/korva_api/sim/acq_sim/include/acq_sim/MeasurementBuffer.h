// The simulated acquisition ring: plain cursor arithmetic over memory that the
// caller owns. It takes no lock; its users serialise access.
#pragma once
#include <cstdint>

namespace acq_sim {

class MeasurementBuffer {
 public:
  // A place in a ring. The position always lies in [base, end) of `ring`.
  struct Cursor {
    const MeasurementBuffer* ring = nullptr;
    std::uint8_t* position = nullptr;
  };

  MeasurementBuffer() = default;
  MeasurementBuffer(const MeasurementBuffer&) = delete;
  MeasurementBuffer& operator=(const MeasurementBuffer&) = delete;

  // Lays the ring over `length` bytes at `memory`. Capacity is scanSize *
  // blockSize * blockCount. Fails (capacity 0, ring not set up) when length
  // is smaller than the capacity, when the product does not fit 64 bits, for
  // a null memory with a non-zero length, or for memory with a zero capacity.
  // The geometry is kept either way.
  bool setup(std::uint64_t scanSize, std::uint64_t blockSize, std::uint64_t blockCount, void* memory,
             std::uint64_t length);
  // The same with length = the capacity; the caller guarantees the memory.
  bool setup(std::uint64_t scanSize, std::uint64_t blockSize, std::uint64_t blockCount, void* memory);

  // Zeroes the whole capacity.
  void clear();

  Cursor writeCursor() const { return {this, write_}; }
  Cursor readCursor() const { return {this, read_}; }
  // Moves the read position; the full/empty flag is left as it is.
  void setReadPosition(std::uint8_t* position) { read_ = position; }

  // The cursor's position moved on by `bytes`, wrapped into its ring. A ring
  // without capacity leaves the position where it is.
  static std::uint8_t* advance(const Cursor& cursor, std::uint64_t bytes);

  void advanceWritePosition(std::uint64_t scans);
  void advanceReadPosition(std::uint64_t scans);

  std::uint8_t* base() const { return base_; }
  std::uint8_t* end() const { return end_; }
  std::uint64_t capacity() const { return capacity_; }
  std::uint64_t scanSize() const { return scanSize_; }
  std::uint64_t blockSize() const { return blockSize_; }
  std::uint64_t blockCount() const { return blockCount_; }
  bool isSetUp() const { return base_ != nullptr; }

  // Fill queries, all derived from the used bytes.
  std::uint64_t usedBytes() const;
  std::int32_t freeSpace() const;
  std::uint32_t freeScans() const;
  std::int32_t freeBlocks() const;
  std::uint64_t usedBlocks() const;
  // Whole blocks between the write position and the ring's end.
  std::uint64_t blocksToEnd() const;
  std::uint64_t readBlockIndex() const;
  bool lastMoveWasRead() const { return !lastMoveWasWrite_; }

  // Copies min(used scans here, free scans there) scans from this ring's read
  // position to the destination's write position, in pieces that never cross
  // either ring's end. No cursor moves. Returns the scans copied.
  std::uint32_t copyTo(MeasurementBuffer& destination) const;

 private:
  std::uint8_t* advanced(std::uint8_t* position, std::uint64_t bytes) const;
  void reset();

  std::uint8_t* base_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::uint8_t* write_ = nullptr;  // the write cursor's position
  std::uint8_t* read_ = nullptr;   // the read cursor's position
  std::uint64_t scanSize_ = 0;
  std::uint64_t blockSize_ = 0;
  std::uint64_t blockCount_ = 0;
  std::uint64_t capacity_ = 0;
  // Set by every write advance, cleared by every read advance: with equal
  // positions it tells a full ring (set) from an empty one.
  bool lastMoveWasWrite_ = false;
};

}  // namespace acq_sim
