// What the boards whose reference is a calibration PWM (bits 0..19 of a
// BAR1 register) share: the reference voltage made a code through the
// calibration points of the base EEPROM ("IntRef"), and the code brought
// into the register's 20 bits. Both log through the calling updater's trace.
#pragma once
#include <cstdint>

#include "BoardProp.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_a_ref {

// The code for the reference's value (any voltage unit) on the line through
// the board's points: 0 or the points' warning, with `code` set; the
// points' error as it came, or ERR_INTERNAL_ERROR for a value that is no
// voltage or points without a line.
int referenceCalPwmCode(korva_trace::BoardChannelLowerTrace& trace, int board, const BOARD_AREF_CHANNEL_PROP& reference,
                        std::int64_t& code);

// `code` limited to 0..0xFFFFF, since a code beyond the 20 bits would wrap
// into another voltage: WARNING_AREF_VALUE_ADJUSTED (logged) when it was
// limited, else 0.
int limitCalPwm(korva_trace::BoardChannelLowerTrace& trace, std::int64_t code, int& limited);

}  // namespace param_update_a_ref
