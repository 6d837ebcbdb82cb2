// A text of the property model in 24 bytes: the texts of a board document's
// values and attribute names are short as a rule ("ID", "Unit", "V",
// "Lowpass"), and those sit in the object itself; a longer one is kept on
// the heap. It reads as a std::string_view, always NUL-terminated, and
// converts to std::string where a caller keeps the text.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Prop {

// Copies n characters, a few as a rule, with moves of a fixed width that
// overlap where needed and never reach outside either range: no call for
// the short texts of a board document.
inline void copyFewChars(char* out, const char* in, std::size_t n) noexcept {
  if (n > 16) {
    for (std::size_t at = 0; at + 16 < n; at += 16) std::memcpy(out + at, in + at, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n > 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

class CompactText {
 public:
  CompactText() noexcept { setEmpty(); }
  explicit CompactText(std::string_view text) { place(text); }
  CompactText(const CompactText& other) { place(other.view()); }
  CompactText(CompactText&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof *this);
    other.setEmpty();
  }
  CompactText& operator=(const CompactText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  CompactText& operator=(CompactText&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(static_cast<void*>(this), &other, sizeof *this);
      other.setEmpty();
    }
    return *this;
  }
  ~CompactText() { release(); }

  // The text replaced; text may not point into this object.
  void assign(std::string_view text) {
    release();
    setEmpty();
    place(text);
  }

  const char* data() const noexcept { return onHeap() ? heap_.text : inline_; }
  const char* c_str() const noexcept { return data(); }
  std::size_t size() const noexcept { return onHeap() ? heap_.size : static_cast<unsigned char>(inline_[kTagByte]); }
  bool empty() const noexcept { return size() == 0; }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: reads as a text
  operator std::string() const { return std::string(view()); }   // NOLINT: kept as a text

  friend bool operator==(const CompactText& a, const CompactText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const CompactText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const CompactText& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend auto operator<=>(const CompactText& a, std::string_view b) noexcept { return a.view() <=> b; }

 private:
  static constexpr std::size_t kTagByte = 23;
  static constexpr std::size_t kInline = 22;  // characters in the object, with the NUL after them
  static constexpr unsigned char kHeapTag = 0xFF;

  bool onHeap() const noexcept { return static_cast<unsigned char>(inline_[kTagByte]) == kHeapTag; }
  void setEmpty() noexcept {
    inline_[0] = '\0';
    inline_[kTagByte] = 0;
  }
  void release() noexcept {
    if (onHeap()) delete[] heap_.text;
  }
  // Fills an object that holds nothing of its own.
  void place(std::string_view text) {
    char* out = inline_;
    if (text.size() > kInline) {
      out = new char[text.size() + 1];
      heap_.text = out;
      heap_.size = text.size();
      inline_[kTagByte] = static_cast<char>(kHeapTag);
    } else {
      inline_[kTagByte] = static_cast<char>(text.size());
      copyFewChars(out, text.data(), text.size());
      out[text.size()] = '\0';
      return;
    }
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
  }
  struct Heap {
    char* text;
    std::size_t size;
  };
  union {
    char inline_[24];
    Heap heap_;
  };
};

std::ostream& operator<<(std::ostream& os, const CompactText& text);

}  // namespace Prop
