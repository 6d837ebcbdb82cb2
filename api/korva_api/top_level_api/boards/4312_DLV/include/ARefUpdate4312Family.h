// The analog reference of the 4312 dLV boards: the reference voltage
// becomes a calibration PWM code in bits 0..19 of BAR1 0xF0 through the
// calibration points of the base EEPROM; the reference routing follows in
// the central expander through the AI updater's finalizeUpdate.
#pragma once

#include "IfUpdateARef.h"

namespace param_update_a_ref {

class Korva4312Family final : public IfUpdateARef {
 public:
  // 300012 for a channel other than 0; 100010 for a value without a
  // voltage, missing or fewer than two usable calibration points (nothing
  // written); a code outside 0..0xFFFFF is limited to it and answers
  // -301211. 100004 without a 4312 AI updater of the board.
  int updateHardware(int board, int channel) override;
  // Bits 0..19 of BAR1 0xF0 from the low 20 bits of the code, bits 20..31
  // kept: 100102 when the register cannot be read (nothing written),
  // 100101 when the write fails.
  int setCalPwm(int board, int code) override;
};

}  // namespace param_update_a_ref
