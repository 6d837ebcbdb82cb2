// Test support: the bus interface a simulated bridge function's bus stub
// hands the filter.
#pragma once
#include "pcisim/BridgeFunction.h"
#include "vema2/vema2_requests.h"

namespace vema2_test {

inline std::uint32_t readConfig(void* context, std::uint32_t offset, std::uint32_t* value) {
  return static_cast<pcisim::BridgeFunction*>(context)->readConfig(offset, *value) ? 4 : 0;
}
inline std::uint32_t writeConfig(void* context, std::uint32_t offset, std::uint32_t value) {
  return static_cast<pcisim::BridgeFunction*>(context)->writeConfig(offset, value) ? 4 : 0;
}
inline vema2::BusInterface busOf(pcisim::BridgeFunction& bridge) {
  return vema2::BusInterface{&bridge, &readConfig, &writeConfig};
}

}  // namespace vema2_test
