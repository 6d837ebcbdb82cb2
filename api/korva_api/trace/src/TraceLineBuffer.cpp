#include "TraceLineBuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void TraceLineBuffer::append(const void* bytes, std::size_t count) noexcept {
  const std::size_t k = count < room() ? count : room();
  if (k == 0) {
    return;
  }
  std::memcpy(storage_ + length_, bytes, k);
  length_ += k;
  storage_[length_] = '\0';
}

TraceLineBuffer& TraceLineBuffer::appendString(const char* text) noexcept {
  if (text != nullptr) {
    // Never look further than the room left: the text may be longer than
    // anything we could keep.
    const std::size_t limit = room();
    append(text, strnlen(text, limit));
  }
  return *this;
}

std::size_t TraceLineBuffer::appendFormat(const char* format, ...) noexcept {
  const std::size_t size = kCapacity - length_;
  va_list args;
  va_start(args, format);
  const int result = std::vsnprintf(storage_ + length_, size, format, args);
  va_end(args);
  if (result < 0) {
    // Whatever the formatter left behind is not text of ours.
    storage_[length_] = '\0';
    return 0;
  }
  const std::size_t wanted = static_cast<std::size_t>(result);
  const std::size_t added = wanted < size - 1 ? wanted : size - 1;
  length_ += added;
  return added;
}
