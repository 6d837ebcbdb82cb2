// The CAN termination of the 4312 dLV boards: bit 20 of the central
// expander (0 switches it on), written within the whole expander image.
#pragma once

#include "IfUpdateCan.h"

namespace param_update_can {

class Korva4312dV final : public IfUpdateCan {
 public:
  // The expander image with the termination of the board's CAN channel;
  // 100010 for a channel the board does not have. The bus result.
  int updateTermination(int board, int channel) override;
};

}  // namespace param_update_can
