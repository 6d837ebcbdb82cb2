#pragma once

namespace acq_sim::detail {

// Physical processor cores (not hardware threads) among the processors
// the calling thread may run on; at least 1.
unsigned physicalCoreCount();

}  // namespace acq_sim::detail
