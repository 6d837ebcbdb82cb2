// The bring-up of the 5212 MULTI boards: the standard variant
// ("initKorva_5212MULTI") and the S1 variant ("initKorva_5212MULTI_A").
#pragma once
#include <cstdint>

namespace board_init_5212_multi {

// Channels with an I2C bus of their own: a described channel from here on
// has no front end the init could reach (769).
inline constexpr std::uint32_t kChannelsWithBus = 8;

}  // namespace board_init_5212_multi

// The LM73 alert pin; control register 0x140 and 75 ms more; per described
// channel its TCA6424 all outputs and its front-end image cleared, with
// the AI0-bus PCA9554 pulsed on its outputs 0x00, 0x01, 0x02, 0x00 (20 ms
// each); the common-mode trims; 10 ms; the variant's ADC reset; per
// channel both excitation DACs powered up; the AI0-bus PCA9554 with pins
// 4..7 inputs; the base-board expanders 0, 1 and 3 all outputs at 0xFF;
// every channel's control field 01. Every step's result is logged and
// merged (a warning never replaces an earlier error); the channel loops
// stop at channel 8 with 769.
int initKorva_5212MULTI(int nBoardNo);

// The S1 variant: the same without the expander steps of the AI0 bus and
// the base board, and with its front-end images kept.
int initKorva_5212MULTI_A(int nBoardNo);
