// The CAN bus termination of the 5212 MULTI standard variant: bit 3 of the
// PCA9554 on the bus of AI0 (address index 0), whose other bits hold the
// board-wide reference and CAN-mode switches of the AI channel updater.
#pragma once

#include "IfUpdateCan.h"

namespace param_update_can {

class Korva5212Multi final : public IfUpdateCan {
 public:
  // Reads the expander's outputs, clears bit 3 for "Termination" "True"
  // (0 terminates), sets it otherwise and writes the byte back; the other
  // bits stay as read. One switch serves every CAN channel index. A failed
  // read writes nothing and is answered: the byte is not known, and a
  // guessed one would terminate the bus and drop the reference switches.
  // 140012 for a CAN channel outside the board record, 256 for a board
  // outside 0..128.
  int updateTermination(int board, int channel) override;
};

}  // namespace param_update_can
