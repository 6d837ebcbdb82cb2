// The calibration access of the 52xx LV ACC boards.
#include "CalAccess_52xx_LV_ACC.h"

namespace cal {

int CalAccess_52xx_LV_ACC::getScalingChannel(int, int channel, std::int32_t& out) {
  out = channel;
  return 0;
}

}  // namespace cal
