// The counter tables of the second-generation chassis controller: every
// counter channel can count the auxiliary input, the acquisition clock,
// the 50 MHz clock or one of the digital inputs DI1 to DI8.
#pragma once

#include "ParamUpdateCntItf.h"

namespace param_update_cnt {

// The source table, the same for every channel. A copy.
SourceSelectMap sourceMapCC2();

}  // namespace param_update_cnt
