// The termination updater of the CAN FD boards, which switch their bus
// termination through the CAN FD core's own settings.
#pragma once

#include "IfUpdateCan.h"

namespace param_update_can {

class KorvaCanFD final : public IfUpdateCan {
 public:
  // Touches nothing and answers 0.
  int updateTermination(int, int) override { return 0; }
};

}  // namespace param_update_can
