// The discrete inputs of the 4312 dLV boards: two DIO buses, bus 0 for
// discrete channels 0..7 and bus 1 for channels 8 and up, enabled in BAR1
// 0x40A0 (bit 0 bus 0, bit 1 bus 1) while one of their channels is used.
#pragma once
#include <cstdint>
#include <utility>

#include "ParamUpdateDi.h"

namespace paramupdatedi {

class UpdateDI_4312_dV final : public IfUpdateDI {
 public:
  // updateReg_DIO_BUS_EN, logged.
  int updateHardware(int board) override;
  // From the stored bus flags: (buses in use, 1 when any is), else (0, 0).
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;
  // Stores the two bus flags (DiTypeProp[0] and [1]) and writes the enable
  // register: 100101 when the write fails.
  int updateReg_DIO_BUS_EN(int board);
};

}  // namespace paramupdatedi
