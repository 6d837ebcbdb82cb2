// A computer's network interfaces as the settings read them, fixed for a
// test: an interface with two IPv4 addresses, a loopback without a MAC, an
// interface that is down and one with only an IPv6 address.
#pragma once
#include "support/network_interface_source.h"

namespace settings_test {

class FixedInterfaces : public net::NetworkInterfaceModelDataSource {
 public:
  uni::NetworkInterfaceList networkInterfaces() const override { return list; }
  uni::NetworkInterfaceList list;
};

inline uni::NetworkInterface adapter(const char* name, std::uint32_t index, std::uint32_t flags,
                                     std::vector<std::uint8_t> mac,
                                     std::vector<std::pair<const char*, const char*>> addresses) {
  uni::NetworkInterface entry;
  entry.name = name;
  entry.index = index;
  entry.flags = flags;
  entry.mac = std::move(mac);
  for (const auto& [address, netmask] : addresses) {
    uni::NetworkInterfaceAddress a;
    a.family = std::string(address).find(':') == std::string::npos ? 1 : 2;
    a.address = address;
    a.netmask = netmask;
    entry.addresses.push_back(a);
  }
  return entry;
}

inline uni::NetworkInterfaceList typicalComputer() {
  constexpr std::uint32_t up = uni::NetworkInterface::kUp | uni::NetworkInterface::kRunning;
  const std::vector<std::uint8_t> mac{0x02, 0x42, 0xac, 0x11, 0x00, 0x02};
  return {adapter("eth1", 3, up, mac, {{"10.0.0.5", "255.0.0.0"}, {"10.0.0.6", "255.255.0.0"}}),
          adapter("lo", 1, up | uni::NetworkInterface::kLoopback, {0, 0, 0, 0, 0, 0}, {{"127.0.0.1", "255.0.0.0"}}),
          adapter("wlan0", 4, 0, mac, {{"192.168.1.5", "255.255.255.0"}}),
          adapter("v6", 5, up, mac, {{"fe80::1", "ffff:ffff:ffff:ffff::"}})};
}

}  // namespace settings_test
