// The digital I/O of the second-generation chassis controller
// ("DiUpdate_CC2"): the DIO bus enable (BAR1 0x40A0, bus 0 for DIO0..7, bus
// 1 for DIO8 and up) and the output routing of DIO8..DIO11 (DO out-sel
// register 0x4100, one byte a channel) with a fractional frequency
// generator each (0x4200 + 32 x (channel - 8)) on the 200 MHz base clock.
#pragma once
#include <cstdint>
#include <utility>

#include "ParamUpdateDi.h"

namespace paramupdatedi {

class UpdateDI_CC2 final : public IfUpdateDI {
 public:
  // The bus enable, then every routable channel; results merged.
  int updateHardware(int board) override;
  // The bus flags the last bus enable set: (count, 1 when any).
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;

  // Both bus flags cleared, then set from the used channels and written.
  // 100010 for a channel count other than 0, 8, 12 and 13 (nothing
  // written) and for a failed write.
  int updateReg_DIO_BUS_EN(int board);
  // DIO8..DIO11 by their modes; a channel in a mode without routing
  // answers 100010 and the others are still configured.
  int setMode(int board);
  // Byte (channel & 3) of the DO out-sel register: signal in bits 0..4,
  // out_sel in bits 6..7, the other bytes as read.
  int setDoOutSelRegister(int board, int channel, std::uint8_t outSel, int signal);
  // The generator's divider and, for a frequency that does not divide the
  // base clock, its fraction; an exact one writes the fraction 0.
  int setFrequencyClockFrequency(int board, int channel, std::uint32_t frequency);
  // Bit 0 of the generator's control register; bit 2 set on every write.
  int setFrequencyClockContinuousOutput(int board, int channel, bool continuous);
};

}  // namespace paramupdatedi
