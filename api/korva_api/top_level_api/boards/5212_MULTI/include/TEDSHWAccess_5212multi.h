// The TEDS hardware access of the 5212 MULTI boards: every AI channel has
// a 1-Wire bridge of its own on its own bus, so nothing is switched.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_5212multi : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_5212multi() = default;
  explicit TEDSHWAccess_5212multi(int) {}

  // 0 for channels 0..7; 120012 for any other: its bus mask is 0, which
  // the I2C drivers take as "the bus already selected", so the link would
  // talk to the bridge of whichever channel was selected last.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override;
  // 0x10000 shifted left by the channel for channels 0..7, else 0.
  std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) override;
};

}  // namespace teds
