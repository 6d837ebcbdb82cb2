// The units the 5212 MULTI excitation and line-voltage code works in.
#pragma once
#include <cstdint>

#include "ValueUnit.h"

namespace paramupdateai::multi5212_units {

inline constexpr std::uint32_t kVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
inline constexpr std::uint32_t kMilliVolt = makeUnitCode(UNITKIND_VOLTAGE, -3);
inline constexpr std::uint32_t kMilliAmpere = makeUnitCode(UNITKIND_CURRENT, -3);

inline bool isVoltage(const VALUEUNIT& v) { return isSameUnitKind(v, kVolt); }
inline bool isCurrent(const VALUEUNIT& v) { return isSameUnitKind(v, kMilliAmpere); }

}  // namespace paramupdateai::multi5212_units
