// The building of one interface address entry from the system's address
// bytes and prefix length, apart from the enumeration so that prefix
// lengths no interface of the test machine has can be checked.
#pragma once
#include <cstdint>

#include "uni/network_interfaces.h"

namespace uni::detail {

// address in network byte order. A prefix above 32 gives an empty netmask
// and broadcast: one odd address must not cost the caller the whole list.
NetworkInterfaceAddress ipv4Entry(std::uint32_t address, int prefixLength, bool broadcast);
NetworkInterfaceAddress ipv6Entry(const std::uint8_t* bytes, int prefixLength);
// The number of leading one bits of a mask of `size` bytes.
int prefixLengthOf(const std::uint8_t* mask, int size);
// Parses a dotted IPv4 text strictly; false for anything else.
bool parseIpv4(const std::string& text, std::uint32_t& address);

}  // namespace uni::detail
