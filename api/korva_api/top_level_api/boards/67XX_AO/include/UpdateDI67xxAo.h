// The discrete channels of the 67xx analog-output boards
// ("DiUpdate_67xx_AO"): banks A (channels 0..7), B (8..15) and C (16 and
// up), enabled by bits 0, 1 and 2 of BAR1 0x40A0 while they hold a used
// channel (Used byte 1).
#pragma once
#include <cstdint>
#include <utility>

#include "ParamUpdateDi.h"

namespace paramupdatedi {

class UpdateDI_67xx_ao final : public IfUpdateDI {
 public:
  // updateDio_bus_en, logged.
  int updateHardware(int board) override;
  // The banks in use: (count, 1 when any).
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;
  // The bank bits written; bus flag 0 for bank A, bus flag 1 for bank C.
  // 100010 when the write fails.
  int updateDio_bus_en(int board);
};

}  // namespace paramupdatedi
