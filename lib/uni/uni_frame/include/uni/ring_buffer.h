// A fixed-capacity byte ring written and read in two steps: the user copies
// bytes in at the write position (out at the read position) and then
// commits the amount. No lock: its user serialises access.
#pragma once
#include <cstddef>
#include <cstdint>

namespace uni {

class RingBuffer {
 public:
  RingBuffer() = default;
  ~RingBuffer() { release(); }
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(const RingBuffer&) = delete;

  // The same size keeps the contents; 0 frees the storage; any other size
  // gives an empty ring of that capacity. False when the storage cannot be
  // had: the old storage and its contents stay.
  bool resize(std::uint64_t size);
  // Frees the storage: no capacity.
  void release();
  // Empties the ring and clears the overflow; the storage stays.
  void clear();
  // n bytes were written at the write position. More than the free space
  // fills the ring and sets the overflow: the bytes beyond it are lost.
  void commitWrite(std::uint64_t n);
  // n bytes were read at the read position; at least the used count
  // empties the ring.
  void consume(std::uint64_t n);

  std::uint64_t freeSpace() const { return free_; }
  std::uint64_t used() const { return capacity_ - free_; }
  std::uint64_t capacity() const { return capacity_; }
  bool overflow() const { return overflow_; }

  // The storage and the two positions, between which the user copies.
  std::uint8_t* begin() const { return buffer_; }
  std::uint8_t* end() const { return end_; }
  std::uint8_t* writePosition() const { return write_; }
  std::uint8_t* readPosition() const { return read_; }

 private:
  // Moves `position` n bytes on, wrapping at the end; modulo the capacity,
  // so no n takes it outside the storage.
  std::uint8_t* advance(std::uint8_t* position, std::uint64_t n) const;

  std::uint64_t capacity_ = 0;
  std::uint8_t* buffer_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::uint8_t* write_ = nullptr;
  std::uint8_t* read_ = nullptr;
  std::uint64_t free_ = 0;
  bool overflow_ = false;
};

}  // namespace uni
