// The host's network interfaces as plain records, and the IPv4 address and
// netmask pair in which the node library and the settings keep local
// addresses, with the list operations and the address text helpers on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uni {

// One unicast address of an interface.
struct NetworkInterfaceAddress {
  // 1 IPv4, 2 IPv6.
  std::int32_t family = 1;
  std::string address;
  // Empty when the prefix length exceeds the family's width.
  std::string netmask;
  // IPv4 only: address OR NOT mask; empty for IPv6.
  std::string broadcast;
};

struct NetworkInterface {
  // Flag bits.
  static constexpr std::uint32_t kUp = 0x01;
  static constexpr std::uint32_t kRunning = 0x02;
  static constexpr std::uint32_t kBroadcast = 0x04;
  static constexpr std::uint32_t kLoopback = 0x08;
  static constexpr std::uint32_t kPointToPoint = 0x10;

  std::string name;
  std::string description;
  std::uint32_t index = 0;
  std::uint32_t flags = 0;
  std::uint32_t kind = 0;
  std::vector<std::uint8_t> mac;
  std::vector<NetworkInterfaceAddress> addresses;

  std::size_t addressCount() const { return addresses.size(); }
  // A copy of entry i, or a default entry when i is not below the count.
  NetworkInterfaceAddress address(std::size_t i) const;
};

// A snapshot in the order the system reports the adapters.
using NetworkInterfaceList = std::vector<NetworkInterface>;

// Enumerates every adapter afresh; a refused enumeration gives an empty list.
NetworkInterfaceList getNetworkInterfaces();

// "aa:bb:..." in lower case; empty for an interface without a MAC.
std::string macToString(const NetworkInterface& networkInterface);

class IpAddress {
 public:
  IpAddress() = default;
  // The mask is in network byte order; 0 means not given.
  explicit IpAddress(std::string address, std::uint32_t netmask = 0)
      : address_(std::move(address)), netmask_(netmask) {}

  bool operator==(const IpAddress& other) const = default;

  bool isEmpty() const { return address_.empty(); }
  const std::string& address() const { return address_; }
  std::uint32_t netmask() const { return netmask_; }
  std::string netmaskString() const;

 private:
  std::string address_;
  std::uint32_t netmask_ = 0;
};

using IpAddressList = std::vector<IpAddress>;

// The IPv4 entries of the running and the loopback interfaces.
IpAddressList getLocalIpAddresses();
// The first element whose subnet holds the target: the target's mask on
// its side, or the element's own when the target has none; a default
// address when none does.
IpAddress findInterfaceInSubnet(const IpAddressList& list, const IpAddress& target);
void addUniqueIpAddress(IpAddressList& list, const IpAddress& address);
// "a(mask), b(mask), " for the log lines.
std::string ipAddressListToString(const IpAddressList& list);
// One line of <IpAddressPairVec><IpAddressPair><Address/><Netmask/>...
std::string ipAddressListToXml(const IpAddressList& list);

// Dotted text of an IPv4 value in network byte order.
std::string ipToString(std::uint32_t address);
// The IPv4 value in network byte order of a dotted text; the all-ones value
// (which is also 255.255.255.255) for a text that is no address. Sockets do
// not use it: they refuse a bad text instead of broadcasting.
std::uint32_t inetAddr(const std::string& text);
// The system's text form of 16 IPv6 address bytes; empty when it has none.
std::string ipv6ToString(const std::uint8_t* bytes);
std::uint32_t hostToNetwork(std::uint32_t value);

// The mask texts of a prefix length: dotted for IPv4 (0 to 32), groups of
// the set bits and "::" for IPv6 (0 to 128). A longer prefix throws
// std::invalid_argument.
std::string ipv4NetmaskString(int prefixLength);
std::string ipv6NetmaskString(int prefixLength);

}  // namespace uni
