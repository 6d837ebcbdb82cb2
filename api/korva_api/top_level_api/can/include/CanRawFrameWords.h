// Word access and DLC lengths shared by the raw frames of the CAN cores:
// the driver's rings and send buffers hold little-endian 32-bit words at
// any byte alignment the ring memory gives.
#pragma once
#include <cmath>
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

// A simulated frame's time in seconds to its nearest nanosecond: the
// simulator's times come from a clock of nanoseconds or from a data file's
// decimal seconds, and truncating the binary fraction would drop one
// nanosecond from a time like 1.001 s. Times before 0 are 0; times past the
// frame words' 2^32 seconds stay at that bound.
inline std::uint64_t simTimeNanoseconds(double seconds) {
  constexpr double kLast = 4294967296.0 * 1e9;
  if (!(seconds > 0.0)) return 0;
  const double ns = seconds * 1e9;
  return ns < kLast ? static_cast<std::uint64_t>(std::llround(ns)) : static_cast<std::uint64_t>(kLast) - 1;
}

}  // namespace can
