// An unbounded byte FIFO kept in chunks, so that growing it never moves the
// stored bytes. It has no lock: its user serialises access.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

namespace uni {

class ChunkedByteQueue {
 public:
  ChunkedByteQueue() = default;
  ChunkedByteQueue(const ChunkedByteQueue&) = delete;
  ChunkedByteQueue& operator=(const ChunkedByteQueue&) = delete;

  // Appends n bytes of `source`; n = 0 does nothing.
  void write(std::uint32_t n, const void* source);
  // Takes up to n bytes from the front into `destination`, or discards them
  // when it is null.
  void read(std::uint32_t n, void* destination);
  // Frees every chunk; the chunk size starts again at 128.
  void clear();

  std::uint32_t stored() const { return stored_; }
  // The size of the next chunk to be made: 128, doubled whenever one write
  // does not fit in it.
  std::uint32_t chunkSize() const { return chunkSize_; }
  std::size_t chunkCount() const { return chunks_.size(); }

 private:
  struct Chunk {
    std::unique_ptr<std::uint8_t[]> storage;
    std::uint32_t size = 0;
    std::uint32_t writePos = 0;
    std::uint32_t readPos = 0;
  };
  static constexpr std::uint32_t kFirstChunkSize = 128;

  void addChunk(std::uint32_t remaining);

  std::uint32_t chunkSize_ = kFirstChunkSize;
  std::uint32_t stored_ = 0;
  // Oldest first; every chunk but the last is full.
  std::list<Chunk> chunks_;
};

}  // namespace uni
