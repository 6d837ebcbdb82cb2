#pragma once

namespace acq_sim::detail {

// Physical processor cores (not hardware threads); at least 1.
unsigned physicalCoreCount();

}  // namespace acq_sim::detail
