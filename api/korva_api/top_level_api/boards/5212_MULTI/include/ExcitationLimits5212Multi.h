// The excitation limits of the 5212 MULTI front ends: for a voltage
// excitation the current limit that DAC B gets, for a current excitation
// the voltage limit of DAC A, per variant. The AI channel updaters hand
// them to their dual-DAC excitation handler (first the voltage limit for a
// current, then the current limit for a voltage).
#pragma once

#include "ValueUnit.h"

namespace paramupdateai {

// A voltage in `in` (any power of ten of V) gives a current limit in mA,
// a current (any power of ten of A) a voltage limit in V. Any other kind:
// 100010 and `out` unchanged.

// Up to 10 V: 120 mA; up to 15 V: 50 mA; up to 20 V: 40 mA; above: 30 mA.
int currentLimitForVoltage_S1(const VALUEUNIT& in, VALUEUNIT& out);
// Up to 5 V: 100 mA; above: 500 mA x V / voltage (a 0.5 W source).
int currentLimitForVoltage_STD(const VALUEUNIT& in, VALUEUNIT& out);
// Up to 20 mA: 32 V; up to 60 mA: 15 V; above: 10 V.
int voltageLimitForCurrent_S1(const VALUEUNIT& in, VALUEUNIT& out);
// Up to 20 mA: 24 V; up to 60 mA: 10 V; above: 5 V.
int voltageLimitForCurrent_STD(const VALUEUNIT& in, VALUEUNIT& out);

}  // namespace paramupdateai
