// The counter inputs of the second-generation chassis controller.
#pragma once

#include "ParamUpdateCntItf.h"

namespace param_update_cnt {

class ChannelUpdateCntCC2 final : public IfChannelUpdateCnt {
 public:
  using IfChannelUpdateCnt::IfChannelUpdateCnt;
  // sourceMapCC2() for every channel.
  SourceSelectMap getSourceSelectMap(int channel) const override;
  InvertSelectMap getInvertSelectMap() const override;  // counterPolarityMap()
};

}  // namespace param_update_cnt
