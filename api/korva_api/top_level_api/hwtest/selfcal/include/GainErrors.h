// The gain errors of the 4130 LV's 100 V and 50 V ranges: the amplifier
// reaches them only through its divider, so their error is composed of the
// measured errors of the ranges the divider and the amplifier stages share.
#pragma once

#include <optional>
#include <vector>

#include "SelfMeasTestCases.h"

namespace korva_41xx_gainerrors {

// The first measured Gain case of the range (compared after unit
// conversion) among the cases; none when there is none.
std::optional<const HWChecksAITestTest*> findMeasuredGainTest(const std::vector<HWChecksAITestTest*>& measured,
                                                              const VALUEUNIT& range);

// The Calc case's gain error from the channel's measured cases:
// E(10 V) - E(0.2 V) + E(2 V) for 100 V, E(10 V) - E(0.2 V) + E(1 V) for
// 50 V, in percent, handed to the case, which judges it against its Limit.
// A needed case that is missing or did not pass ends the Calc case
// SetupError: a failed measurement is no 0 % error. 0, or 100010 for a
// missing case or another range (the case then SetupError too).
int calcGainErrorForRange(HWChecksAITestTest& ptst, const std::vector<HWChecksAITestTest*>& meas_results);

}  // namespace korva_41xx_gainerrors
