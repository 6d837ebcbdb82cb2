// The byte ring of received sample records.
#include "uni/ring_buffer.h"

#include <cstddef>
#include <cstdlib>
#include <limits>

namespace uni {

bool RingBuffer::resize(std::uint64_t size) {
  if (size == capacity_) return true;
  if (size == 0) {
    release();
    return true;
  }
  // Positions are told apart by their distance, which must fit ptrdiff_t.
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  // The contents go anyway: a fresh block spares realloc's copy, and the old
  // one stays whole until the new one is had.
  auto* storage = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (storage == nullptr) return false;
  std::free(buffer_);
  buffer_ = storage;
  capacity_ = size;
  end_ = buffer_ + size;
  clear();
  return true;
}

void RingBuffer::release() {
  std::free(buffer_);
  buffer_ = end_ = write_ = read_ = nullptr;
  capacity_ = 0;
  free_ = 0;
  overflow_ = false;
}

void RingBuffer::clear() {
  write_ = read_ = buffer_;
  free_ = capacity_;
  overflow_ = false;
}

// Reached only with 0 < n <= capacity: a larger commit overflows, a larger
// consume empties.
std::uint8_t* RingBuffer::advance(std::uint8_t* position, std::uint64_t n) const {
  const std::uint64_t step = n % capacity_;
  const auto room = static_cast<std::uint64_t>(end_ - position);
  return step < room ? position + step : buffer_ + (step - room);
}

void RingBuffer::commitWrite(std::uint64_t n) {
  if (n == 0) return;
  if (n > free_) {
    write_ = read_;
    free_ = 0;
    overflow_ = true;
    return;
  }
  free_ -= n;
  write_ = advance(write_, n);
}

void RingBuffer::consume(std::uint64_t n) {
  if (n == 0) return;
  if (n >= used()) {
    read_ = write_;
    free_ = capacity_;
    return;
  }
  free_ += n;
  read_ = advance(read_, n);
}

}  // namespace uni
