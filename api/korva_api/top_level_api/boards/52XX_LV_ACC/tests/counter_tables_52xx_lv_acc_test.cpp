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

// The names compare exactly: the listing's other inputs and a name in
// another case have no level registers.
TEST(CounterTables52xxLvAcc, OnlyAnalogInputOneHasThresholdRegisters) {
  const struct Case {
    const char* name;
    bool has;
    std::uint16_t first, second;
  } cases[] = {{"Input_AI1", true, 0x4B0, 0x4B4},
               {"Input_AI2", false, 0xFFFF, 0xFFFF},
               {"input_ai1", false, 0xFFFF, 0xFFFF},
               {"", false, 0xFFFF, 0xFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasThresholdRegisters(c.name), c.has);
    EXPECT_EQ(firstThresholdRegister(c.name), c.first);
    EXPECT_EQ(secondThresholdRegister(c.name), c.second);
  }
  const ChannelUpdateCnt_52XX_LV_ACC strategy(0);
  EXPECT_EQ(strategy.familyResult(), 0);
  EXPECT_EQ(strategy.getSourceSelectMap(0), sourceMap52xxLvAcc(0));
  EXPECT_TRUE(strategy.getSourceSelectMap(1).empty());
  EXPECT_EQ(strategy.getInvertSelectMap(), (InvertSelectMap{{0, 0x80}, {1, 0xC0}, {kCntNotSupported, 0xC0}}));
  EXPECT_EQ(&strategy.levelRegisters(), &analogCounterInputs52xxLvAcc());
}

}  // namespace
