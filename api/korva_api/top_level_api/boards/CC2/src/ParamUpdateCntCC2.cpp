// The counter inputs of the second-generation chassis controller.
#include "ParamUpdateCntCC2.h"

#include "CounterTablesCC2.h"

namespace param_update_cnt {

SourceSelectMap ChannelUpdateCntCC2::getSourceSelectMap(int) const { return sourceMapCC2(); }
InvertSelectMap ChannelUpdateCntCC2::getInvertSelectMap() const { return counterPolarityMap(); }

}  // namespace param_update_cnt
