// The owning byte buffer.
#include <cstring>
#include <new>
#include <stdexcept>

#include "uni/buffer.h"

namespace uni {

// Owns one heap block whose pointer and size change together; allocate refuses while a block is
// held, so release must come before a new size.
std::size_t ManagedBuffer::allocate(std::size_t size) {
  if (bytes_ || size == 0) return 0;
  // The empty parentheses zero the bytes; nothrow turns exhausted memory into a return of 0.
  bytes_ = new (std::nothrow) std::uint8_t[size]();
  if (!bytes_) return 0;
  size_ = size;
  return size;
}

void ManagedBuffer::release() {
  delete[] bytes_;
  bytes_ = nullptr;
  size_ = 0;
}

std::uint8_t* ManagedBuffer::at(std::size_t i) {
  if (i >= size_) throw std::out_of_range("index out of range");
  return bytes_ + i;
}

const std::uint8_t* ManagedBuffer::at(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("index out of range");
  return bytes_ + i;
}

void ManagedBuffer::zero() {
  if (bytes_) std::memset(bytes_, 0, size_);
}

}  // namespace uni
