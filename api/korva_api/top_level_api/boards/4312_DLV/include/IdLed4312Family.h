// The identification LED of the 4312 dLV boards: bits 22 and 23 of the
// central expander, written within the whole expander image.
#pragma once
#include <cstdint>

#include "IdLed.h"

namespace idled_board {

class IDLEDUpdate_4312_Family final : public IfIDLEDUpdate {
 public:
  IDLEDUpdate_4312_Family() = default;
  // Colours 0..3; any other colour logs 100502 and switches the LED off
  // (bits 0) without failing. The bus result.
  int UpdateIDLed(int board, std::int32_t code) override;
  // The expander LED bits of the colour (0 for an unknown one).
  static std::uint32_t getRegisterValue(std::uint32_t colour);
};

}  // namespace idled_board
