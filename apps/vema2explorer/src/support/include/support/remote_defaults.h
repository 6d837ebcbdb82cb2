// The network settings a measurement node is offered when its own cannot
// be read: the remote settings dialog of a node starts from them.
#pragma once

namespace vema2explorer {

inline constexpr const char* DEFAULT_REMOTE_ADDRESS = "192.168.0.150";
inline constexpr const char* DEFAULT_REMOTE_NETMASK = "255.255.255.0";
inline constexpr const char* DEFAULT_REMOTE_MODE = "Static";

}  // namespace vema2explorer
