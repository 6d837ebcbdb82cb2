// The TEDS hardware access of the Bresk I/O modules: a DS2482-800
// eight-channel 1-Wire bridge at 0x30 on the module's I2C bus 1 serves the
// channels, each read checked by repetition (read flag 8), since the
// module's lines are long and easily disturbed.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_Bresk : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_Bresk() = default;
  explicit TEDSHWAccess_Bresk(int) {}

  static constexpr std::int32_t kBridgeBus = 1;

  // Selects the bridge's 1-Wire channel (channel mod 8) with the code
  // (~n << 4 | n); the bridge's result.
  int prepareHardware(std::uint32_t boardno, std::uint32_t aichnno) override;
  std::int32_t getI2CBusMask(std::uint32_t boardno, std::uint32_t aichnno) override;
  std::int32_t getReadFlags() override { return kTedsReadCheck; }
};

}  // namespace teds
