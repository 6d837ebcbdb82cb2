// The enumeration of the host's adapters over getifaddrs, with the kind
// from the adapter's type in /sys/class/net and the IPv6 addresses that
// are not yet (or never) valid left out.
#include "uni/network_interfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "address_entries.h"
#include "netlink_addresses.h"

namespace uni {
namespace {

// Builds the list of adapters with their MAC, kind, flags and addresses, and from it the shorter
// list of local IPv4 addresses. getNetworkInterfaces first dumps the addresses over netlink to
// learn which IPv6 ones to leave out, then walks the getifaddrs chain, where one adapter appears
// once per address. adapterNamed folds those entries into one adapter by name and fills its kind
// from sysfs on first sight. getLocalIpAddresses works on a fresh enumeration at each call, so
// nothing is cached between calls.
struct KindOfType {
  int hardwareType;
  std::uint32_t kind;
  std::uint32_t flag;
};

// ARPHRD_* of /sys/class/net/<name>/type.
constexpr KindOfType kKinds[] = {
    {772, 1, NetworkInterface::kLoopback},      // loopback
    {1, 3, 0},                                  // Ethernet
    {512, 6, NetworkInterface::kPointToPoint},  // PPP
    {256, 4, 0},                                // SLIP
    {774, 7, 0},                                // FDDI
    {804, 10, 0},                               // IEEE 802.15.4
    {24, 13, 0},                                // IEEE 1394
};
// Has no row in the table, since it is told by a folder in sysfs and not by the type number.
constexpr std::uint32_t kWirelessKind = 8;

void fillKind(NetworkInterface& adapter) {
  const std::string folder = "/sys/class/net/" + adapter.name;
  std::ifstream typeFile(folder + "/type");
  int type = -1;
  // Without a readable type the adapter keeps the kind and flags it came with.
  if (!(typeFile >> type)) return;
  struct stat info {};
  // Asked before the table, because wireless adapters commonly report the Ethernet type 1 and
  // would otherwise end as kind 3.
  if (::stat((folder + "/wireless").c_str(), &info) == 0) {
    adapter.kind = kWirelessKind;
    return;
  }
  for (const KindOfType& row : kKinds) {
    if (row.hardwareType == type) {
      adapter.kind = row.kind;
      adapter.flags |= row.flag;
      return;
    }
  }
}

// The lookup is linear and keyed by name. Only the first entry of a name sets index, flags and
// kind; the system flags of later entries are ignored. The caller uses the reference just until it
// looks up the next entry.
NetworkInterface& adapterNamed(NetworkInterfaceList& list, const char* name, unsigned systemFlags) {
  for (NetworkInterface& adapter : list)
    if (adapter.name == name) return adapter;
  NetworkInterface& adapter = list.emplace_back();
  adapter.name = name;
  adapter.index = ::if_nametoindex(name);
  // Both system flags are needed: an adapter that is enabled but has no carrier gets neither kUp
  // nor kRunning.
  const bool up = (systemFlags & IFF_UP) != 0 && (systemFlags & IFF_RUNNING) != 0;
  adapter.flags = NetworkInterface::kBroadcast | (up ? NetworkInterface::kUp | NetworkInterface::kRunning : 0);
  fillKind(adapter);
  return adapter;
}

// The interface index is compared too, since the same link-local address can exist on several
// adapters and be unusable on only one. `bytes` must point at 16 bytes.
bool isUnusableIpv6(const std::vector<detail::AddressMessage>& unusable, unsigned index, const std::uint8_t* bytes) {
  for (const detail::AddressMessage& message : unusable)
    if (message.interfaceIndex == index && std::memcmp(message.address.data(), bytes, 16) == 0) return true;
  return false;
}

}  // namespace

// An index past the end yields a default entry instead of reading outside the vector.
NetworkInterfaceAddress NetworkInterface::address(std::size_t i) const {
  return i < addresses.size() ? addresses[i] : NetworkInterfaceAddress();
}

std::string macToString(const NetworkInterface& networkInterface) {
  static const char* const kDigits = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : networkInterface.mac) {
    // Empty only before the first byte, so the colons fall between bytes: 00 1b c4 becomes
    // "00:1b:c4". An adapter without a MAC gives an empty text.
    if (!text.empty()) text += ':';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

NetworkInterfaceList getNetworkInterfaces() {
  NetworkInterfaceList list;
  ifaddrs* first = nullptr;
  if (::getifaddrs(&first) != 0) return list;

  // Tentative and DAD-failed IPv6 addresses are not valid yet (or ever).
  std::vector<detail::AddressMessage> unusable;
  std::vector<detail::AddressMessage> present;
  // If the dump fails, `unusable` stays empty and every IPv6 address is listed.
  if (detail::dumpAddresses(present)) {
    for (const detail::AddressMessage& message : present)
      if (message.family == AF_INET6 && (message.flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED)) != 0)
        unusable.push_back(message);
  }

  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    NetworkInterface& adapter = adapterNamed(list, entry->ifa_name, entry->ifa_flags);
    // Checked after adapterNamed, so an adapter without any address still appears in the list.
    if (entry->ifa_addr == nullptr) continue;
    switch (entry->ifa_addr->sa_family) {
      case AF_PACKET: {
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // The reported hardware length is capped at the size of the array it describes, so the
        // copy cannot run past sll_addr.
        const std::size_t size = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        adapter.mac.assign(link->sll_addr, link->sll_addr + size);
        break;
      }
      case AF_INET: {
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // Stays 0 when the entry has no netmask.
        int prefix = 0;
        if (entry->ifa_netmask != nullptr) {
          const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
          prefix = detail::prefixLengthOf(reinterpret_cast<const std::uint8_t*>(&mask->sin_addr), 4);
        }
        adapter.addresses.push_back(detail::ipv4Entry(address->sin_addr.s_addr, prefix, true));
        break;
      }
      case AF_INET6: {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address->sin6_addr);
        if (isUnusableIpv6(unusable, adapter.index, bytes)) break;
        int prefix = 0;
        if (entry->ifa_netmask != nullptr) {
          const auto* mask = reinterpret_cast<const sockaddr_in6*>(entry->ifa_netmask);
          prefix = detail::prefixLengthOf(reinterpret_cast<const std::uint8_t*>(&mask->sin6_addr), 16);
        }
        adapter.addresses.push_back(detail::ipv6Entry(bytes, prefix));
        break;
      }
      default:
        break;
    }
  }
  ::freeifaddrs(first);
  return list;
}

IpAddressList getLocalIpAddresses() {
  IpAddressList list;
  for (const NetworkInterface& adapter : getNetworkInterfaces()) {
    // Skips an adapter only when it has neither flag: a loopback counts even while it is not
    // running.
    if ((adapter.flags & (NetworkInterface::kRunning | NetworkInterface::kLoopback)) == 0) continue;
    for (const NetworkInterfaceAddress& entry : adapter.addresses) {
      if (entry.family != 1) continue;
      std::uint32_t mask = 0;
      // An address without a mask text keeps mask 0, "not given".
      if (!entry.netmask.empty()) detail::parseIpv4(entry.netmask, mask);
      list.emplace_back(entry.address, mask);
    }
  }
  return list;
}

}  // namespace uni
