// The counter tables of the 52XX_LV_ACC boards: one counter channel, which
// can count the levels of analog input 1.
#pragma once

#include <cstdint>
#include <string>

#include "ParamUpdateCntItf.h"

namespace param_update_cnt {

// The source table of counter channel 0; an empty one for any other
// channel. A copy.
SourceSelectMap sourceMap52xxLvAcc(int channel);

// "Input_AI1" to BAR1 0x4B0 / 0x4B4.
const AnalogCounterInputMap& analogCounterInputs52xxLvAcc();

// The registers of a counter input name of that table, compared exactly;
// 0xFFFF for a name without registers.
bool hasThresholdRegisters(const std::string& name);
std::uint16_t firstThresholdRegister(const std::string& name);
std::uint16_t secondThresholdRegister(const std::string& name);

// "CntUpdate_52XX_LV_ACC": the tables above; no state of its own.
class ChannelUpdateCnt_52XX_LV_ACC final : public IfChannelUpdateCnt {
 public:
  using IfChannelUpdateCnt::IfChannelUpdateCnt;
  SourceSelectMap getSourceSelectMap(int channel) const override { return sourceMap52xxLvAcc(channel); }
  InvertSelectMap getInvertSelectMap() const override { return counterPolarityMap(); }
  const AnalogCounterInputMap& levelRegisters() const override { return analogCounterInputs52xxLvAcc(); }
};

}  // namespace param_update_cnt
