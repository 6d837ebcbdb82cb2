// The names of the simulated signal generator types: the key the device
// library's documents carry and the text the explorer shows for it.
#pragma once
#include <string>

namespace exq {

// "auto" "Auto", "preinit" "Pre-initialized", "preinit+marker"
// "Pre-initialized with block-marker"; any other key (the empty one too)
// shows as "Auto". Exact comparisons.
std::string simTypeDisplayName(const std::string& key);
// The inverse; any other text gives "auto".
std::string simTypeKey(const std::string& displayName);

}  // namespace exq
