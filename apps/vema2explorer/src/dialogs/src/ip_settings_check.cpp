// The IP text checks of the node network settings.
#include "dialogs/ip_settings_check.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/ip/address.hpp>
#include <locale>

namespace node_dialogs {

namespace {

// Turns the mode and version texts into one mode word and judges an address and netmask by it.
// ipModeWord adds up the two parts below, so 0 stands for static IPv4, and DHCP with IPv6 gives
// 0x1100 + 0x66 = 0x1166. checkIpSettings applies the strict mask and host checks to word 0 and
// otherwise asks just for texts that parse.
constexpr std::int32_t kDhcpPart = 0x1100;
constexpr std::int32_t kIpv6Part = 0x66;

// A prefix longer than 30 bits leaves no address between the network and
// the broadcast address.
constexpr int kLongestPrefix = 30;

bool parseIpv4(const std::string& text, std::uint32_t& value) {
  boost::system::error_code error;
  const boost::asio::ip::address_v4 address = boost::asio::ip::make_address_v4(text, error);
  if (error) return false;
  value = address.to_uint();
  return true;
}

// The prefix length of a contiguous mask, -1 for another one.
int prefixLength(std::uint32_t mask) {
  const std::uint32_t hostBits = ~mask;
  if ((hostBits & (hostBits + 1)) != 0) return -1;
  int length = 0;
  for (std::uint32_t bit = 0x80000000u; bit != 0 && (mask & bit) != 0; bit >>= 1) ++length;
  return length;
}

}  // namespace

std::int32_t ipModeWord(const std::string& mode, const std::string& version) {
  std::int32_t word = 0;
  if (mode.find("Static") == std::string::npos) word += kDhcpPart;
  if (version.find("IPv4") == std::string::npos) word += kIpv6Part;
  return word;
}

bool isValidIpAddress(const std::string& text) {
  boost::system::error_code error;
  boost::asio::ip::make_address(text, error);
  return !error;
}

bool isDottedIpv4(const std::string& text) {
  std::uint32_t value = 0;
  return parseIpv4(text, value);
}

// The netmask is judged first, so two bad texts report kNetmask.
IpSettingsFault checkIpSettings(std::int32_t modeWord, const std::string& address, const std::string& netmask) {
  if (modeWord != 0) {
    if (!isValidIpAddress(netmask)) return IpSettingsFault::kNetmask;
    if (!isValidIpAddress(address)) return IpSettingsFault::kAddress;
    return IpSettingsFault::kNone;
  }
  std::uint32_t mask = 0;
  if (!parseIpv4(netmask, mask)) return IpSettingsFault::kNetmask;
  const int prefix = prefixLength(mask);
  if (prefix < 1 || prefix > kLongestPrefix) return IpSettingsFault::kNetmask;
  std::uint32_t host = 0;
  if (!parseIpv4(address, host)) return IpSettingsFault::kAddress;
  const std::uint32_t hostPart = host & ~mask;
  if (hostPart == 0 || hostPart == ~mask) return IpSettingsFault::kAddress;
  return IpSettingsFault::kNone;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return boost::algorithm::iequals(a, b, std::locale::classic());
}

}  // namespace node_dialogs
