// The discrete channels of the CAN FD boards ("DiUpdate_CANFD"): eight banks
// of eight channels, bank n enabled by bit n of BAR1 0x40A0 while it holds a
// used channel (Used byte 1).
#pragma once
#include <cstdint>
#include <utility>

#include "ParamUpdateDi.h"

namespace paramupdatedi {

class UpdateDI_CANFD final : public IfUpdateDI {
 public:
  // updateDio_bus_en, logged.
  int updateHardware(int board) override;
  // The bus flags the last bus enable set: (count, 1 when any).
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;
  // The bank bits written; bus flag 0 when any channel is used, bus flag 1
  // when more than 31 are. 100010 when the write fails.
  int updateDio_bus_en(int board);
};

}  // namespace paramupdatedi
