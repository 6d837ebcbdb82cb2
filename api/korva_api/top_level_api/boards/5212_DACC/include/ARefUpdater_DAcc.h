// The analog reference of the 5212 dACC ("ARefUpdate_DACC"), whose
// calibration source is switched by a PCA9554 on the base board (hardware
// address 1, output register): the low three bits of its byte choose one of
// the internal reference levels that the base EEPROM lists under
// "BaseCal/IntRef", bits 3..7 the switching mode of the reference channel.
// The 5212 dSTG's updater derives from it.
#pragma once
#include <cstdint>
#include <optional>

#include "BoardProp.h"
#include "IfUpdateARef.h"

namespace param_update_a_ref {

// Bits 3..7 of the expander byte for reference modes 1..10; none for any
// other mode (the source has no such switching).
std::optional<std::uint8_t> intRefModeBits(std::uint32_t mode);

// The level code ((index + 6) mod 8) of the highest "BaseCal/IntRef/ID<n>"
// level not above the reference's value (any voltage unit; of equal levels
// the last in document order): 0 with `code` set; ERR_INTERNAL_ERROR for a
// value that is no voltage, a missing or empty list, or no level low enough;
// ERROR_INTCAL_REF_VAL_NOT_VALID when the chosen entry's index is outside
// 0..7 (not logged here). Throws "Singleton not instantiated" without a board manager.
int intRefLevelCode(int board, const BOARD_AREF_CHANNEL_PROP& reference, std::uint8_t& code);

class KorvaDAcc : public IfUpdateARef {
 public:
  // Reference 0 only (300012 for another, nothing touched). The level and
  // the mode are checked before anything is written: a refused setting
  // leaves the expander as it is. A failed bus selection is reported (the
  // write is still tried); a failed write is returned.
  int updateHardware(int board, int channel) override;
  // The calibration source has no PWM: ERR_COMMAND_INVALID.
  int setCalPwm(int board, int code) override;

 protected:
  // The name the update logs under (a static text).
  virtual const char* traceName() const;
  // Whether the byte is the level code alone, the mode then not checked.
  virtual bool levelCodeAlone(int /*board*/) const { return false; }
};

}  // namespace param_update_a_ref
