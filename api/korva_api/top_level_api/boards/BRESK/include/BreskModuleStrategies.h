// The Bresk I/O modules' strategies of other subsystems: the discrete
// outputs DI8..DI11 (bits 8..11 of BAR1 0x40AC, archetype 18), the analog
// reference's calibration PWM (bits 0..19 of BAR1 0x740,
// "ARefUpdate_BRESK"), the CAN termination (none on the module) and the
// ADC enable word (BAR1 0x8C, "UpdateAdcEnBreskUpdater").
#pragma once
#include <cstdint>

#include "BoardBackendInterfaces.h"
#include "IfUpdateARef.h"
#include "IfUpdateCan.h"

namespace discret {

class DiscretBresk final : public IfDiscretAccess {
 public:
  explicit DiscretBresk(int board) : m_board_id(board) {}
  int set(int channel) override;
  // Only outputs are cleared unless `force` is set; a single channel that
  // is no output answers 151412, its bit untouched.
  int clear(int channel, bool force) override;
  // 100011: the module has no group register.
  int setGroup(int group, std::uint32_t pattern) override;

 private:
  // 100010 and no write when 0x40AC cannot be read (a guessed word would
  // switch the other outputs), or when the write fails.
  int set(int channel, bool value, bool force);
  int m_board_id;
};

}  // namespace discret

namespace param_update_a_ref {

class UpdateARef_BRESK final : public IfUpdateARef {
 public:
  // Reference 0 only (300012 otherwise). "Disable" writes code 0, "RefPos"
  // the code of its voltage on the line through the base EEPROM's
  // "IntRef" points (as the 41xx boards keep them), limited to the 20 bits
  // with -301211 (WARNING_AREF_VALUE_ADJUSTED); fewer than two points, a
  // value that is no voltage or another mode: 100010.
  int updateHardware(int board, int channel) override;
  // Bits 0..19 of 0x740 take the code, bit 20 (the calibration short) is
  // kept, bits 21..31 are cleared. 100010 when the register cannot be read
  // (no write) or written.
  int setCalPwm(int board, int code) override;
};

}  // namespace param_update_a_ref

namespace param_update_can {

// The module has no CAN termination to set: 0.
class Bresk52XX final : public IfUpdateCan {
 public:
  int updateTermination(int, int) override { return 0; }
};

}  // namespace param_update_can

namespace paramupdateai {

// The low 16 bits of the board's ADC enable word (two bits per used AI
// channel) into 0x8C. 256 without a board record, 100010 when the write
// fails.
class UpdateAdcEnBreskUpdater final : public IfUpdateAdcEn {
 public:
  explicit UpdateAdcEnBreskUpdater(int board) : board_(board) {}
  int updateAdcEn() override;

 private:
  int board_;
};

}  // namespace paramupdateai
