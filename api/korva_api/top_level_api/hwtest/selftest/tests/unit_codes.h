// Unit codes of the test cases' values, as the unit table gives them.
#pragma once
#include <cstdint>

namespace selftest_units {
inline constexpr std::uint32_t kV = 0x00010000, kMV = 0x00011003, kA = 0x00020000, kMA = 0x00021003, kOhm = 0x00030000,
                               kMVPerV = 0x00050000, kMs = 0x00071003, kS = 0x00070000, kPercent = 0x00090000,
                               kNone = 0xFFFF0000;
}
