// The calibration access of the 43XX_MULTI boards ("Cal_43XX_MULTI"): the
// base access, with the scaling registers of a channel at its FPGA
// location (the eight-channel board keeps channel 5 at 6).
#pragma once
#include <cstdint>

#include "CalAccess.h"

namespace cal {

class CalAccess_HighSpeedMulti final : public CalAccessBase {
 public:
  CalAccess_HighSpeedMulti() = default;
  explicit CalAccess_HighSpeedMulti(int) {}
  // The channel itself on the four-channel board, 0, 4, 1, 5, 2, 6, 3, 7
  // for channels 0..7 on the eight-channel one; 120012 (out untouched) for
  // a channel beyond the variant.
  int getScalingChannel(int board, int channel, std::int32_t& out) override;
};

}  // namespace cal
