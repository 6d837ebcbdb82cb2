// The bus termination of the second-generation chassis controller's CAN
// channels: bit 8 x c + 4 of the BAR1 register 0x602C switches channel c's
// termination on.
#pragma once

#include "IfUpdateCan.h"

namespace param_update_can {

class ChassisController2 final : public IfUpdateCan {
 public:
  // Reads the register, sets the channel's bit for "Termination" "True"
  // and clears it otherwise, and writes the value back; the other bits stay
  // as read. A channel outside 0..3 writes the value back unchanged. A
  // failed read writes nothing (the neighbours' bits are not known) and a
  // failed read or write answers 100010.
  int updateTermination(int board, int channel) override;
};

}  // namespace param_update_can
