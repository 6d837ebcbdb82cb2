// Unit codes (VALUEUNIT layout: kind in the high word, decimal exponent in
// the low bits) shared by the value tests, written out as numbers so the
// tests do not read them from the table they check.
#pragma once

#include <cstdint>

namespace value_test_units {

inline constexpr uint32_t kV = 0x00010000, kMilliV = 0x00011003, kNanoV = 0x00011009;
inline constexpr uint32_t kA = 0x00020000, kMilliA = 0x00021003;
inline constexpr uint32_t kHz = 0x00040000, kKiloHz = 0x00040003;

}  // namespace value_test_units
