// The bit writer of the TEDS images the simulator builds itself: fields
// least significant bit first, from bit 0 of byte 0 upwards, as IEEE 1451.4
// lays a TEDS out. Bits beyond the image are dropped.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class TedsBitWriter {
 public:
  explicit TedsBitWriter(std::vector<std::uint8_t>& image) : image_(image) {}
  void put(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i, ++bit_) {
      if (bit_ / 8 >= image_.size()) return;
      if ((value >> i) & 1) image_[bit_ / 8] |= static_cast<std::uint8_t>(1u << (bit_ % 8));
    }
  }
  void putFloat(float value) { put(std::bit_cast<std::uint32_t>(value), 32); }
  // A signed field described as a ConRes from -2^(width-1) in steps of 1:
  // the value plus 2^(width-1) (offset binary).
  void putOffsetBinary(std::int64_t value, int width) {
    put(static_cast<std::uint64_t>(value + (std::int64_t{1} << (width - 1))), width);
  }

 private:
  std::vector<std::uint8_t>& image_;
  std::size_t bit_ = 0;
};

// The 5-bit letter code of a TEDS: A = 1 ... Z = 26.
constexpr std::uint32_t tedsLetter(char c) { return static_cast<std::uint32_t>(c - 'A' + 1); }

}  // namespace sim
