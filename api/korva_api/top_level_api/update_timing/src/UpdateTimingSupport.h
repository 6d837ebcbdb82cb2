// What the timing updaters of this module share besides the interface.
#pragma once
#include <cstdint>
#include <optional>

struct BOARD_PROP;

namespace param_update_timing {

// The register block of the timing registers.
inline constexpr int kTimingBar = 1;

// A setting as an unsigned register field of `bits` bits, truncated toward
// zero; nothing for NaN, a value of -1 or below, or one beyond the field.
std::optional<std::uint32_t> registerField(double value, unsigned bits);
// The board's record; null for an index outside 0..128 or a board without
// one.
BOARD_PROP* timingRecord(int board);

}  // namespace param_update_timing
