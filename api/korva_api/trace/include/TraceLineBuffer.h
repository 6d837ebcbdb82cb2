// The fixed-capacity text in which trace lines and messages with values are
// put together. 2048 bytes live inside the object; at most 2047 characters
// of text are kept and a NUL always follows them. Every append is cut to the
// room that is left, silently; nothing here allocates or throws except
// getText, which returns a new std::string.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class TraceLineBuffer {
 public:
  static constexpr std::size_t kCapacity = 2048;

  TraceLineBuffer() noexcept : length_(0) { storage_[0] = '\0'; }
  // Left unset, for a holder that sets the buffer up only when it first
  // needs it: nothing but clear() may come first.
  struct LeftUnset {};
  explicit TraceLineBuffer(LeftUnset) noexcept {}
  // Set up holding `initial` (cut to the capacity like any append).
  explicit TraceLineBuffer(const char* initial) noexcept : TraceLineBuffer() { appendString(initial); }

  TraceLineBuffer(const TraceLineBuffer&) = delete;
  TraceLineBuffer& operator=(const TraceLineBuffer&) = delete;

  // Adds min(count, room) bytes; the bytes may contain NULs.
  void append(const void* bytes, std::size_t count) noexcept;
  // Adds the NUL-terminated text (a null pointer adds nothing).
  TraceLineBuffer& appendString(const char* text) noexcept;
  void appendStdString(std::string_view text) noexcept { append(text.data(), text.size()); }
  // printf into the free space with the current C locale. Returns the number
  // of characters added: a text that does not fit fills the buffer. A
  // format error adds nothing and returns 0.
  std::size_t appendFormat(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

  void clear() noexcept {
    length_ = 0;
    storage_[0] = '\0';
  }

  std::string getText() const { return std::string(storage_, length_); }
  std::string_view view() const noexcept { return std::string_view(storage_, length_); }
  const char* data() const noexcept { return storage_; }
  std::size_t length() const noexcept { return length_; }
  std::size_t room() const noexcept { return kCapacity - 1 - length_; }
  bool isFull() const noexcept { return length_ == kCapacity - 1; }

 private:
  char storage_[kCapacity];
  std::size_t length_;
};
