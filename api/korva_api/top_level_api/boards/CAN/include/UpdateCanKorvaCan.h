// The bus termination of the CAN boards: one switch per channel on the
// outputs of the PCA9554 at 0x3B on the base-board bus.
#pragma once

#include "IfUpdateCan.h"

namespace param_update_can {

class KorvaCan final : public IfUpdateCan {
 public:
  // Reads the expander's output port, clears bit `channel` for
  // "Termination" "True" (0 terminates), sets it otherwise and writes the
  // byte back; the other channels' bits stay as read. A failed read writes
  // nothing and is answered: a guessed byte would switch every other
  // channel's termination. 140012 for a channel outside the board record,
  // 256 for a board outside 0..128.
  int updateTermination(int board, int channel) override;
};

}  // namespace param_update_can
