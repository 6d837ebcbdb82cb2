// The discrete channels of the 52xx LV ACC boards ("DiUpdate_52xx_LV_ACC"):
// one DIO bus for all of them, enabled in BAR1 0x40A0 (value 7) while any
// channel is used (any Used byte but 0).
#pragma once
#include <cstdint>
#include <utility>

#include "ParamUpdateDi.h"

namespace paramupdatedi {

class UpdateDI_52xx_LV_ACC final : public IfUpdateDI {
 public:
  // updateReg_DIO_BUS_EN, logged.
  int updateHardware(int board) override;
  // The banks of channels 0..5, 6..11 and 12 and up that hold a channel
  // whose Used byte is 1: (count, 1 when any).
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;
  // Bus flag 0 while a channel is used, bus flag 1 cleared; 7 or 0 written.
  // 100010 when the write fails.
  int updateReg_DIO_BUS_EN(int board);
};

}  // namespace paramupdatedi
