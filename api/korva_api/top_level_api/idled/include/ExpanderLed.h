// The identification LED on outputs 7 and 6 of the PCA9554 at address
// index 2 (7-bit 0x3A) on the base-board bus, as several board families
// wire it. A cleared output lights its element.
#pragma once
#include <cstdint>

#include "IdLed.h"

namespace idled_board {

class ExpanderLed : public IfIDLEDUpdate {
 public:
  // Colour 0 (off) drives both lines high (0xC0), 1 line 7 alone (0x80),
  // 2 line 6 alone (0x40), 3 neither (0x00); the whole output byte is
  // written. Any other colour: 100502 and no bus traffic. A failed bus
  // selection (positive) is answered at once; a warning is merged with
  // the write's result. Traced under the family's name.
  int UpdateIDLed(int board, std::int32_t code) final;

 protected:
  explicit ExpanderLed(const char* traceName) : traceName_(traceName) {}

 private:
  const char* traceName_;
};

}  // namespace idled_board
