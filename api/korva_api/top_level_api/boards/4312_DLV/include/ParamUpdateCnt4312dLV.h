// The counter inputs of the 4312 dLV boards: four counter channels whose
// inputs A, B and Z select among the front-panel inputs, the acquisition
// signals, the 50 MHz clock and the PPS signals.
#pragma once

#include "ParamUpdateCntItf.h"

namespace param_update_cnt {

class ChannelUpdateCnt4312dLV final : public IfChannelUpdateCnt {
 public:
  using IfChannelUpdateCnt::IfChannelUpdateCnt;
  // The family's source table for channels 0..3; an empty one for any
  // other channel, whose inputs all select 0.
  SourceSelectMap getSourceSelectMap(int channel) const override;
  InvertSelectMap getInvertSelectMap() const override;  // counterPolarityMap()
};

}  // namespace param_update_cnt
