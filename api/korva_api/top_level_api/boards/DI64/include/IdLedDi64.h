// The identification LED of the DI64 board: outputs 6 and 7 of the PCA9554
// at address index 2 (7-bit 0x3A) on the base-board bus, the expander the
// DIO64 bring-up sets to 0xC0.
#pragma once

#include "ExpanderLed.h"

namespace idled_board {

class IDLEDUpdate_DIO8610 final : public ExpanderLed {
 public:
  IDLEDUpdate_DIO8610() : ExpanderLed("idled_board::IDLEDUpdate_DIO8610::UpdateIDLed") {}
};

}  // namespace idled_board
