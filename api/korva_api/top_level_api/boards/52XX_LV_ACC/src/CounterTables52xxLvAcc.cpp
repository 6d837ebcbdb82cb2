// The counter tables of the 52XX_LV_ACC boards.
#include "CounterTables52xxLvAcc.h"

namespace param_update_cnt {

// Supplies counter source codes and threshold register addresses from fixed tables built on first
// use. Only channel 0 gets a source map; other channels get an empty one.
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

namespace {
constexpr std::uint16_t kNoRegister = 0xFFFF;
}  // namespace

bool hasThresholdRegisters(const std::string& name) { return analogCounterInputs52xxLvAcc().count(name) != 0; }

std::uint16_t firstThresholdRegister(const std::string& name) {
  const auto& map = analogCounterInputs52xxLvAcc();
  const auto found = map.find(name);
  // An unknown name yields 0xFFFF, not an exception, so a caller must check for that value or ask
  // hasThresholdRegisters first.
  return found == map.end() ? kNoRegister : static_cast<std::uint16_t>(found->second.first);
}

std::uint16_t secondThresholdRegister(const std::string& name) {
  const auto& map = analogCounterInputs52xxLvAcc();
  const auto found = map.find(name);
  return found == map.end() ? kNoRegister : static_cast<std::uint16_t>(found->second.second);
}

}  // namespace param_update_cnt
