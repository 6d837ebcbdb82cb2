// The counter tables of the 43XX_MULTI boards.
#include "CounterTables43xxMulti.h"

#include <utility>

namespace param_update_cnt {
namespace {

// The entries both channels share, then the selectors of the analog inputs
// AI3 and AI7 and of AI4 and AI8.
SourceSelectMap channelMap(std::uint16_t ai37, std::uint16_t ai48) {
  return counterSourcesWith({
      {14, 0x000E},  // "ACQ_CLK"
      {31, 0x0013},  // "50MHz"
      {27, ai37},    // "Input_AI3"
      {29, ai37},    // "Input_AI7"
      {28, ai48},    // "Input_AI4"
      {30, ai48},    // "Input_AI8"
  });
}

}  // namespace

SourceSelectMap sourceMapHSMulti(int channel) {
  static const SourceSelectMap channel0 = channelMap(0x0000, 0x0003);
  static const SourceSelectMap channel1 = channelMap(0x0003, 0x0000);
  if (channel == 0) return channel0;
  if (channel == 1) return channel1;
  return {};
}

const AnalogCounterInputMap& analogCounterInputsHSMulti() {
  static const AnalogCounterInputMap map{
      {"Input_AI3", {0x4B0, 0x4B4}},
      {"Input_AI7", {0x4B0, 0x4B4}},
      {"Input_AI4", {0x4C0, 0x4C4}},
      {"Input_AI8", {0x4C0, 0x4C4}},
  };
  return map;
}

namespace {

// The two level registers of an analog counter input; none for another name.
const std::pair<std::uint32_t, std::uint32_t>* levelRegistersOf(std::string_view name) {
  const AnalogCounterInputMap& inputs = analogCounterInputsHSMulti();
  const auto found = inputs.find(name);
  return found == inputs.end() ? nullptr : &found->second;
}

}  // namespace

bool isAnalogCntInput(std::string_view name) { return levelRegistersOf(name) != nullptr; }

std::uint32_t getAnalogCntInputFirstReg(std::string_view name) {
  const auto* registers = levelRegistersOf(name);
  return registers ? registers->first : kNoAnalogCntInputReg;
}

std::uint32_t getAnalogCntInputSecondReg(std::string_view name) {
  const auto* registers = levelRegistersOf(name);
  return registers ? registers->second : kNoAnalogCntInputReg;
}

}  // namespace param_update_cnt
