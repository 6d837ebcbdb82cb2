// The counter tables of the 52XX_LV_ACC boards: channel 0 alone has
// sources, analog input 1 among them, whose levels go to 0x4B0 / 0x4B4.
#include <gtest/gtest.h>

#include "CounterTables52xxLvAcc.h"

namespace {

using namespace param_update_cnt;

TEST(CounterTables52xxLvAcc, ChannelZeroCountsAnalogInputOne) {
  const SourceSelectMap expected{{12, 0x0140}, {240, 0x0100}, {kCntNotSupported, 0x0140},
                                 {14, 0x000E}, {31, 0x0013},  {43, 0x0000}};
  EXPECT_EQ(sourceMap52xxLvAcc(0), expected);
  for (int channel : {-1, 1, 4}) EXPECT_TRUE(sourceMap52xxLvAcc(channel).empty()) << channel;
  EXPECT_EQ(analogCounterInputs52xxLvAcc(), (AnalogCounterInputMap{{"Input_AI1", {0x4B0, 0x4B4}}}));
}

}  // namespace
