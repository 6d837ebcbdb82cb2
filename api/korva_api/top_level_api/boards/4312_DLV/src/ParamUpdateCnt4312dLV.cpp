// The counter input selection of the 4312 dLV boards.
#include "ParamUpdateCnt4312dLV.h"

namespace param_update_cnt {
namespace {

constexpr int kCounterChannels = 4;

// Source code (low 16 bits of the counter keyword) to its selector entry;
// a high byte of 1 takes the selector as it is, 0 adds the inversion.
const SourceSelectMap& sourceMap4312dLV() {
  static const SourceSelectMap map = counterSourcesWith({
      {10, 0x000A},  // "AUX"
      {14, 0x000E},  // "ACQ_CLK"
      {31, 0x0013},  // "50MHz"
      {20, 0x0000},  // "Input_A"
      {21, 0x0001},  // "Input_B"
      {22, 0x0002},  // "Input_Z"
      {40, 0x0017},  // "PPS"
      {41, 0x001D},  // "PPS_REC"
      {42, 0x000F},  // "CONV_CLK"
  });
  return map;
}

}  // namespace

SourceSelectMap ChannelUpdateCnt4312dLV::getSourceSelectMap(int channel) const {
  if (channel < 0 || channel >= kCounterChannels) return {};
  return sourceMap4312dLV();
}

InvertSelectMap ChannelUpdateCnt4312dLV::getInvertSelectMap() const { return counterPolarityMap(); }

}  // namespace param_update_cnt
