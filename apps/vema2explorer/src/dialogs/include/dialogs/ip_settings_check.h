// The checks of the IP texts a user types for a measurement node.
#pragma once
#include <cstdint>
#include <string>

namespace node_dialogs {

// The mode word of a node's IP configuration: 0x1100 for any mode but
// "Static", 0x66 for any version but "IPv4".
std::int32_t ipModeWord(const std::string& mode, const std::string& version);

// Whether the text is an IPv4 or an IPv6 address.
bool isValidIpAddress(const std::string& text);
// Whether the text is a dotted IPv4 address and nothing more: no host name,
// port, path or blank.
bool isDottedIpv4(const std::string& text);

enum class IpSettingsFault { kNone, kNetmask, kAddress };

// For a static IPv4 setting: the mask a dotted IPv4 text of 1 to 30
// contiguous prefix bits, the address a dotted IPv4 text that is neither
// the network nor the broadcast address of that mask (a node given either
// could no longer be reached). Otherwise both only addresses of any family.
// The mask is looked at first.
IpSettingsFault checkIpSettings(std::int32_t modeWord, const std::string& address, const std::string& netmask);

// Equal but for the letter case of ASCII letters, whatever the locale.
bool equalsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace node_dialogs
