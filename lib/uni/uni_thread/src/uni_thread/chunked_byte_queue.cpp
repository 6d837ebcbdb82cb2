// The chunked byte FIFO of the event queue's data.
#include "uni/chunked_byte_queue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace uni {

void ChunkedByteQueue::addChunk(std::uint32_t remaining) {
  const std::uint32_t room = chunks_.empty() ? 0 : chunks_.back().size - chunks_.back().writePos;
  const std::uint32_t need = remaining > room ? remaining - room : 0;
  while (chunkSize_ < need) {
    // Doubling past 2^31 would wrap to 0 and loop for ever.
    if (chunkSize_ > std::numeric_limits<std::uint32_t>::max() / 2) throw std::bad_alloc();
    chunkSize_ *= 2;
  }
  Chunk chunk;
  chunk.storage = std::make_unique<std::uint8_t[]>(chunkSize_);  // zero-filled
  chunk.size = chunkSize_;
  chunks_.push_back(std::move(chunk));
}

void ChunkedByteQueue::write(std::uint32_t n, const void* source) {
  if (n == 0) return;
  if (n > std::numeric_limits<std::uint32_t>::max() - stored_) throw std::bad_alloc();
  const auto* from = static_cast<const std::uint8_t*>(source);
  if (chunks_.empty()) addChunk(n);
  for (;;) {
    Chunk& last = chunks_.back();
    const std::uint32_t taken = std::min(n, last.size - last.writePos);
    std::memcpy(last.storage.get() + last.writePos, from, taken);
    last.writePos += taken;
    stored_ += taken;
    from += taken;
    n -= taken;
    if (n == 0) return;
    addChunk(n);
  }
}

void ChunkedByteQueue::read(std::uint32_t n, void* destination) {
  auto* to = static_cast<std::uint8_t*>(destination);
  while (n > 0 && !chunks_.empty()) {
    Chunk& first = chunks_.front();
    const std::uint32_t taken = std::min(n, first.writePos - first.readPos);
    if (taken == 0) return;
    if (to) {
      std::memcpy(to, first.storage.get() + first.readPos, taken);
      to += taken;
    }
    first.readPos += taken;
    stored_ -= taken;
    n -= taken;
    if (chunks_.size() == 1 && first.readPos == first.writePos) {
      // The only chunk, read empty: rewound for the next writes rather than
      // freed and made again (one allocation per event otherwise).
      first.readPos = first.writePos = 0;
      return;
    }
    if (first.readPos == first.size) chunks_.pop_front();
  }
}

void ChunkedByteQueue::clear() {
  chunks_.clear();
  stored_ = 0;
  chunkSize_ = kFirstChunkSize;
}

}  // namespace uni
