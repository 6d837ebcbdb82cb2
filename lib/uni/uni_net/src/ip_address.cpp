// The address texts and the operations on lists of IPv4 address pairs.
#include <arpa/inet.h>

#include <algorithm>
#include <stdexcept>

#include "address_entries.h"
#include "uni/network_interfaces.h"

namespace uni {
namespace {

std::uint32_t hostMaskOfPrefix(int prefixLength) { return prefixLength == 0 ? 0u : ~0u << (32 - prefixLength); }

std::string hostOrderToString(std::uint32_t value) { return ipToString(htonl(value)); }

void appendEscaped(std::string& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string ipToString(std::uint32_t address) {
  in_addr value{};
  value.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

std::uint32_t inetAddr(const std::string& text) {
  std::uint32_t address = 0;
  return detail::parseIpv4(text, address) ? address : 0xFFFFFFFFu;
}

std::string ipv6ToString(const std::uint8_t* bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  if (bytes == nullptr || inet_ntop(AF_INET6, bytes, text, sizeof text) == nullptr) return {};
  return text;
}

std::uint32_t hostToNetwork(std::uint32_t value) { return htonl(value); }

std::string ipv4NetmaskString(int prefixLength) {
  if (prefixLength < 0 || prefixLength > 32) throw std::invalid_argument("Prefix length must be between 0 and 32");
  return hostOrderToString(hostMaskOfPrefix(prefixLength));
}

std::string ipv6NetmaskString(int prefixLength) {
  if (prefixLength < 0 || prefixLength > 128) throw std::invalid_argument("Prefix length must be between 0 and 128");
  static const char* const kDigits = "0123456789abcdef";
  std::string text;
  for (int group = 0; group < 8 && prefixLength > group * 16; ++group) {
    const int bits = std::min(16, prefixLength - group * 16);
    const unsigned value = (0xFFFFu << (16 - bits)) & 0xFFFFu;
    if (!text.empty()) text += ':';
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  }
  if (prefixLength < 128) text += "::";
  return text;
}

std::string IpAddress::netmaskString() const { return ipToString(netmask_); }

IpAddress findInterfaceInSubnet(const IpAddressList& list, const IpAddress& target) {
  const std::uint32_t targetAddress = inetAddr(target.address());
  for (const IpAddress& candidate : list) {
    const std::uint32_t mask = target.netmask() != 0 ? target.netmask() : candidate.netmask();
    if ((inetAddr(candidate.address()) & candidate.netmask()) == (targetAddress & mask)) return candidate;
  }
  return IpAddress();
}

void addUniqueIpAddress(IpAddressList& list, const IpAddress& address) {
  for (const IpAddress& present : list)
    if (present == address) return;
  list.push_back(address);
}

std::string ipAddressListToString(const IpAddressList& list) {
  std::string text;
  for (const IpAddress& entry : list) text += entry.address() + "(" + entry.netmaskString() + "), ";
  return text;
}

std::string ipAddressListToXml(const IpAddressList& list) {
  std::string xml = "<IpAddressPairVec>";
  for (const IpAddress& entry : list) {
    xml += "<IpAddressPair><Address>";
    appendEscaped(xml, entry.address());
    xml += "</Address><Netmask>" + entry.netmaskString() + "</Netmask></IpAddressPair>";
  }
  return xml + "</IpAddressPairVec>";
}

namespace detail {

bool parseIpv4(const std::string& text, std::uint32_t& address) {
  in_addr value{};
  if (inet_pton(AF_INET, text.c_str(), &value) != 1) return false;
  address = value.s_addr;
  return true;
}

int prefixLengthOf(const std::uint8_t* mask, int size) {
  int length = 0;
  for (int i = 0; i < size; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((mask[i] >> bit & 1) == 0) return length;
      ++length;
    }
  }
  return length;
}

NetworkInterfaceAddress ipv4Entry(std::uint32_t address, int prefixLength, bool broadcast) {
  NetworkInterfaceAddress entry;
  entry.family = 1;
  entry.address = ipToString(address);
  if (prefixLength >= 0 && prefixLength <= 32) {
    entry.netmask = ipv4NetmaskString(prefixLength);
    if (broadcast) entry.broadcast = hostOrderToString(ntohl(address) | ~hostMaskOfPrefix(prefixLength));
  }
  return entry;
}

NetworkInterfaceAddress ipv6Entry(const std::uint8_t* bytes, int prefixLength) {
  NetworkInterfaceAddress entry;
  entry.family = 2;
  entry.address = ipv6ToString(bytes);
  if (prefixLength >= 0 && prefixLength <= 128) entry.netmask = ipv6NetmaskString(prefixLength);
  return entry;
}

}  // namespace detail
}  // namespace uni
