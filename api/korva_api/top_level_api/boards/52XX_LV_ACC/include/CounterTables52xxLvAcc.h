// The counter tables of the 52XX_LV_ACC boards: one counter channel, which
// can count the levels of analog input 1.
#pragma once

#include "ParamUpdateCntItf.h"

namespace param_update_cnt {

// The source table of counter channel 0; an empty one for any other
// channel. A copy.
SourceSelectMap sourceMap52xxLvAcc(int channel);

// "Input_AI1" to BAR1 0x4B0 / 0x4B4.
const AnalogCounterInputMap& analogCounterInputs52xxLvAcc();

}  // namespace param_update_cnt
