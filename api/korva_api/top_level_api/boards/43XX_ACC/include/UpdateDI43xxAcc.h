// The discrete inputs of the 43xx ACC boards ("DiUpdate_43xx_ACC"): one DIO
// bus, enabled in BAR1 0x40A0 (value 7) while any discrete channel is used.
#pragma once
#include <cstdint>
#include <utility>

#include "ParamUpdateDi.h"

namespace paramupdatedi {

class UpdateDI_43xx_ACC final : public IfUpdateDI {
 public:
  // updateReg_DIO_BUS_EN, logged.
  int updateHardware(int board) override;
  // The groups of channels 0..7, 8..15 and 16 and up that hold a channel in
  // use (used flag 1): (count, 1 when any).
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;
  // Bus flag 0 set while a channel is used (bus flag 1 cleared), and the
  // enable written: 7 or 0. 100010 when the write fails.
  int updateReg_DIO_BUS_EN(int board);
};

}  // namespace paramupdatedi
