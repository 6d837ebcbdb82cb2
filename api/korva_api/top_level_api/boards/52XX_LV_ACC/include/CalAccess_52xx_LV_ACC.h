// The calibration access of the 52xx LV ACC boards ("Cal_52XX_LV_ACC"): the
// base access, with the channel's calibration found at the channel itself.
#pragma once
#include <cstdint>

#include "CalAccess.h"

namespace cal {

class CalAccess_52xx_LV_ACC final : public CalAccessBase {
 public:
  CalAccess_52xx_LV_ACC() = default;
  explicit CalAccess_52xx_LV_ACC(int) {}
  // out = channel; 0.
  int getScalingChannel(int board, int channel, std::int32_t& out) override;
};

}  // namespace cal
