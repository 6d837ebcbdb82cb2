// The identification LED of the 5212 MULTI boards: outputs 6 and 7 of the
// PCA9554 at address index 2 (7-bit 0x3A) on the base-board bus.
#pragma once
#include <cstdint>

#include "IdLed.h"

namespace idled_board {

class IDLEDUpdate_MULTI5212 final : public IfIDLEDUpdate {
 public:
  // Colours 0..3 light both lines, line 7, line 6, none; the whole output
  // byte is written. Any other colour: 100502 and no bus traffic. A failed
  // bus selection (positive) is answered at once; a warning is merged
  // with the write's result.
  int UpdateIDLed(int board, std::int32_t code) override;
};

}  // namespace idled_board
