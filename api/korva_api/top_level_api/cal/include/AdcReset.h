// The ADC reset of the 5212 MULTI boards: every AI channel's front end is
// put into a reset position through its TCA6424 expander (address byte
// 0x44 on the channel's own I2C bus), bits 5 and 31 of the FPGA control
// register (BAR 1, 0x7C) are pulsed with fixed pauses, and the front ends
// are restored in between. The family's init functions make the variant of
// the board, run it once and merge its result into theirs.
//
// A channel's expander image is the update state's FamilyState word of the
// channel (bits 0..23 = ports 0, 1, 2); it is read, changed and stored
// before every expander write.
#pragma once
#include <cstdint>

// Family tags of the 5212 MULTI boards (standard and S1 variants); the
// family's AI channel updaters derive from them too.
class korva5212_multi_common {};
class korva5212_multi_custa : public korva5212_multi_common {};

class IfADCReset {
 public:
  virtual ~IfADCReset() = default;
  // The merged result of the expander writes (a later error wins), or
  // 100010 when an access to the control register failed. 256 for a board
  // outside 0..128.
  virtual int ADCReset(int boardno) = 0;
};

// Reset position: each image XOR 0x008400 with bit 20 cleared; a 20 ms
// pause after the last register write.
class ADCReset_5212_MULTI_STD : public IfADCReset, public korva5212_multi_common {
 public:
  int ADCReset(int boardno) override;
};

// Reset position: each image XOR 0xC08404 with bit 20 cleared; no pause at
// the end.
class ADCReset_5212_MULTI_S1 : public IfADCReset, public korva5212_multi_custa {
 public:
  int ADCReset(int boardno) override;
};

// The sequence both variants run:
//  1. each channel's image E is saved, E' = (E ^ resetBits) & ~bit 20
//     stored and written; a channel from 8 on has no I2C bus of its own:
//     it is skipped (no write, image kept) with 120012;
//  2. the control register is read, bit 5 set, 10 ms, bit 31 set;
//  3. each written channel gets its saved image with bit 20 set;
//  4. bit 5 cleared, 10 ms, bit 31 cleared, then the final pause.
// Expander failures are logged and merged, and the sequence goes on. A
// failing register access ends the pulse, but the images are still
// restored and bits 5 and 31 cleared as far as the register takes the
// writes: 100010.
int runADCReset(int boardno, std::uint32_t resetBits, std::uint32_t finalPauseMs, const char* name);
