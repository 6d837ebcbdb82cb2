// The counter tables of the second-generation chassis controller.
#include "CounterTablesCC2.h"

namespace param_update_cnt {

SourceSelectMap sourceMapCC2() {
  // "DI1" (32) to "DI8" (39) select 0 to 7.
  static const SourceSelectMap map = counterSourcesWith({
      {10, 0x000A},  // "AUX"
      {14, 0x000E},  // "ACQ_CLK"
      {31, 0x0013},  // "50MHz"
      {32, 0},
      {33, 1},
      {34, 2},
      {35, 3},
      {36, 4},
      {37, 5},
      {38, 6},
      {39, 7},
  });
  return map;
}

}  // namespace param_update_cnt
