// The discrete channels of the Bresk I/O modules ("DiUpdate_BRESK"): bank A
// (channels 0..7) and bank B (8 and up), enabled by bits 0 and 1 of BAR1
// 0x40A0 while they hold a used channel (Used byte 1).
#pragma once
#include <cstdint>
#include <utility>

#include "ParamUpdateDi.h"

namespace paramupdatedi {

class UpdateDI_BRESK final : public IfUpdateDI {
 public:
  // updateDio_bus_en, logged.
  int updateHardware(int board) override;
  // The bus flags the last bus enable set: (count, 1 when any).
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;
  // The bank bits written; bus flag 0 for bank A, 1 for bank B. 100010 when
  // the write fails.
  int updateDio_bus_en(int board);
};

}  // namespace paramupdatedi
