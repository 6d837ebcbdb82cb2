// The identification LED of the 5212 MULTI boards: outputs 6 and 7 of the
// PCA9554 at address index 2 (7-bit 0x3A) on the base-board bus.
#pragma once

#include "ExpanderLed.h"

namespace idled_board {

class IDLEDUpdate_MULTI5212 final : public ExpanderLed {
 public:
  IDLEDUpdate_MULTI5212() : ExpanderLed("idled_board::IDLEDUpdate_MULTI5212::UpdateIDLed") {}
};

}  // namespace idled_board
