// The counter tables of the 52XX_LV_ACC boards.
#include "CounterTables52xxLvAcc.h"

namespace param_update_cnt {

SourceSelectMap sourceMap52xxLvAcc(int channel) {
  static const SourceSelectMap map = counterSourcesWith({
      {14, 0x000E},  // "ACQ_CLK"
      {31, 0x0013},  // "50MHz"
      {43, 0x0000},  // "Input_AI1"
  });
  if (channel != 0) return {};
  return map;
}

const AnalogCounterInputMap& analogCounterInputs52xxLvAcc() {
  static const AnalogCounterInputMap map{{"Input_AI1", {0x4B0, 0x4B4}}};
  return map;
}

}  // namespace param_update_cnt
