// Word access and DLC lengths shared by the raw frames of the CAN cores:
// the driver's rings and send buffers hold little-endian 32-bit words at
// any byte alignment the ring memory gives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace can {

inline std::uint32_t wordAt(const std::uint8_t* raw, std::size_t index) {
  std::uint32_t v;
  std::memcpy(&v, raw + 4 * index, 4);
  return v;
}

inline void setWordAt(std::uint8_t* raw, std::size_t index, std::uint32_t v) { std::memcpy(raw + 4 * index, &v, 4); }

// Bytes of a DLC code: codes 0..8 are their length; 9..15 give 12, 16, 20,
// 24, 32, 48, 64 (CAN FD). Only the low four bits of `code` count.
inline std::uint32_t dlcLength(std::uint32_t code) {
  static constexpr std::uint32_t kLong[] = {12, 16, 20, 24, 32, 48, 64};
  code &= 0xFu;
  return code <= 8 ? code : kLong[code - 9];
}

}  // namespace can
