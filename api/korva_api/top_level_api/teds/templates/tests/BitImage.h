// Test images built bit by bit, independently of the stream under test:
// fields are appended least significant bit first, stream bit n landing in
// bit n mod 8 of byte n div 8.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

class BitImage {
 public:
  BitImage& put(std::uint64_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) {
      bits_.push_back(((value >> i) & 1U) != 0);
    }
    return *this;
  }
  // 5-bit characters by their table position.
  BitImage& chr5(std::string_view text) {
    constexpr std::string_view kTable = " ABCDEFGHIJKLMNOPQRSTUVWXYZ,./_@";
    for (const char c : text) {
      put(kTable.find(c), 5);
    }
    return *this;
  }
  std::size_t bitCount() const { return bits_.size(); }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out((bits_.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i) {
      if (bits_[i]) {
        out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (1U << (i % 8)));
      }
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};
