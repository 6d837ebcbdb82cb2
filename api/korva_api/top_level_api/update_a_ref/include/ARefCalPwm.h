// What the boards whose reference is a calibration PWM (bits 0..19 of a
// BAR1 register) share: the reference voltage made a code through the
// calibration points of the base EEPROM ("IntRef"), and the code brought
// into the register's 20 bits, and written there. The first two log through the calling updater's trace.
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

// Writes `code` into bits 0..19 of the BAR1 register `reg` and keeps its
// bits 20..31, which drive other functions: ERROR_REGISTER_READ_FAILED
// (and no write) when the register cannot be read,
// ERROR_REGISTER_WRITE_FAILED when the write is refused, else 0. Bits of
// `code` above the 20 are dropped; callers limit or refuse it first.
int writeCalPwmBits(int board, int reg, std::uint32_t code);

}  // namespace param_update_a_ref
