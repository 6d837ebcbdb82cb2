// The counter tables of the 43XX_MULTI boards: counter channel 0 and 1
// reach the analog inputs AI3/AI7 and AI4/AI8 crosswise (the input on the
// channel's own side selects 0, the other side 3).
#pragma once

#include <cstdint>
#include <string_view>

#include "ParamUpdateCntItf.h"

namespace param_update_cnt {

// The source table of counter channel 0 or 1; an empty one for any other
// channel, whose inputs all select 0. A copy.
SourceSelectMap sourceMapHSMulti(int channel);

// "Input_AI3" and "Input_AI7" to BAR1 0x4B0 / 0x4B4, "Input_AI4" and
// "Input_AI8" to 0x4C0 / 0x4C4.
const AnalogCounterInputMap& analogCounterInputsHSMulti();

// Lookups by input name in that table: whether the name is an analog
// counter input, and its first and second level register (BAR1 byte
// offsets), 0xFFFF for a name that is none.
inline constexpr std::uint32_t kNoAnalogCntInputReg = 0xFFFF;
bool isAnalogCntInput(std::string_view name);
std::uint32_t getAnalogCntInputFirstReg(std::string_view name);
std::uint32_t getAnalogCntInputSecondReg(std::string_view name);

}  // namespace param_update_cnt
