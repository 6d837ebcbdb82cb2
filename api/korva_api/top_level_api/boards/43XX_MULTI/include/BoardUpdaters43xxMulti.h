// The analog reference, the CAN termination and the counter inputs of the
// 43XX_MULTI boards.
#pragma once

#include "IfUpdateARef.h"
#include "IfUpdateCan.h"
#include "ParamUpdateCntItf.h"

namespace param_update_a_ref {

// The internal reference through the 20-bit calibration PWM in BAR1 0x140
// bits 19..0, interpolated from the base EEPROM's "IntRef" points.
class KorvaHSMulti final : public IfUpdateARef {
 public:
  // 300012 for a channel other than 0. "Disable": PWM 0. "RefPos": the
  // PWM of the reference voltage; a code beyond 0..0xFFFFF is limited to
  // it with -301211. 100010 for a value without a voltage, fewer than two
  // points or another mode (nothing written).
  int updateHardware(int board, int channel) override;
  // Bits 19..0 from the code, bits 31..20 kept: 100102 when the register
  // cannot be read (nothing written), 100101 when the write fails.
  int setCalPwm(int board, int code) override;
};

}  // namespace param_update_a_ref

namespace param_update_can {

// Bit 7 of the second TCA6408 behind channel 0's port: the termination of
// the board's one CAN channel. 140012 for another channel.
class KorvaHighSpeedMulti final : public IfUpdateCan {
 public:
  int updateTermination(int board, int channel) override;
};

}  // namespace param_update_can

namespace param_update_cnt {

// The two counter channels' source tables and the level registers of the
// analog inputs AI3/AI7 and AI4/AI8 (CounterTables43xxMulti.h).
class ChannelUpdateCntHSMulti final : public IfChannelUpdateCnt {
 public:
  using IfChannelUpdateCnt::IfChannelUpdateCnt;
  SourceSelectMap getSourceSelectMap(int channel) const override;
  InvertSelectMap getInvertSelectMap() const override;
  const AnalogCounterInputMap& levelRegisters() const override;
};

}  // namespace param_update_cnt
