/*
 * Keeps fixed-size records in a ring, one record per scan. The writer fills the slot from
 * nextRecord and then calls commit; the reader takes a run from unread and returns it with free.
 */
#include "board_sim/FrameRing.h"

#include <algorithm>

namespace sim {

bool FrameRing::setup(std::uint32_t recordSize, std::uint32_t recordCount, void* memory) {
  lost_ = 0;
  return ring_.setup(recordSize, 1, recordCount, memory);
}

// The scan size is 0 until the ring is laid out, which would otherwise divide by zero.
std::uint32_t FrameRing::unreadRecords() const {
  const std::uint64_t size = ring_.scanSize();
  return size == 0 ? 0 : static_cast<std::uint32_t>(ring_.usedBytes() / size);
}

std::uint8_t* FrameRing::nextRecord() const {
  return isSetUp() && ring_.freeScans() > 0 ? ring_.writeCursor().position : nullptr;
}

void FrameRing::commit() { ring_.advanceWritePosition(1); }

// A run stops at the end of the memory. With 8 records, 4 unread and the read position at 6, it is
// {6, 2}.
FrameRing::Run FrameRing::unread() const {
  if (!isSetUp()) return {};
  const std::uint64_t size = ring_.scanSize();
  const std::uint8_t* read = ring_.readCursor().position;
  const auto toEnd = static_cast<std::uint64_t>(ring_.end() - read) / size;
  return {static_cast<std::uint32_t>((read - ring_.base()) / size),
          static_cast<std::uint32_t>(std::min<std::uint64_t>(unreadRecords(), toEnd))};
}

// Clamped to what is unread, so the reader cannot pass the writer.
std::uint32_t FrameRing::free(std::uint32_t count) {
  const std::uint32_t freed = std::min(count, unreadRecords());
  if (freed > 0) ring_.advanceReadPosition(freed);
  return freed;
}

std::uint64_t FrameRing::takeLost() {
  const std::uint64_t lost = lost_;
  lost_ = 0;
  return lost;
}

}  // namespace sim
