// The interface records as the host's loopback shows them, the mask and
// broadcast texts of every prefix length that matters, and the list
// operations on address pairs.
#include "uni/network_interfaces.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "address_entries.h"

namespace {

using uni::IpAddress;

std::uint32_t mask(const char* text) {
  in_addr value{};
  EXPECT_EQ(inet_pton(AF_INET, text, &value), 1) << text;
  return value.s_addr;
}

const uni::NetworkInterface* loopback(const uni::NetworkInterfaceList& list) {
  for (const auto& adapter : list)
    if (adapter.name == "lo") return &adapter;
  return nullptr;
}

TEST(NetworkInterfaces, LoopbackIsUpWithItsMasksAndBroadcast) {
  const auto list = uni::getNetworkInterfaces();
  const uni::NetworkInterface* lo = loopback(list);
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(lo->kind, 1u);
  EXPECT_EQ(lo->flags, 0x0Fu);
  EXPECT_NE(lo->index, 0u);
  EXPECT_EQ(uni::macToString(*lo), "00:00:00:00:00:00");
  bool sawIpv4 = false;
  for (std::size_t i = 0; i < lo->addressCount(); ++i) {
    const auto entry = lo->address(i);
    if (entry.family == 1 && entry.address == "127.0.0.1") {
      sawIpv4 = true;
      EXPECT_EQ(entry.netmask, "255.0.0.0");
      EXPECT_EQ(entry.broadcast, "127.255.255.255");
    }
    if (entry.family == 2) {
      EXPECT_EQ(entry.address, "::1");
      EXPECT_EQ(entry.netmask, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
      EXPECT_EQ(entry.broadcast, "");
    }
  }
  EXPECT_TRUE(sawIpv4);
  const auto outOfRange = lo->address(lo->addressCount());
  EXPECT_EQ(outOfRange.family, 1);
  EXPECT_EQ(outOfRange.address, "");

  const auto local = uni::getLocalIpAddresses();
  EXPECT_NE(std::find(local.begin(), local.end(), IpAddress("127.0.0.1", mask("255.0.0.0"))), local.end())
      << uni::ipAddressListToString(local);
}

TEST(NetworkInterfaces, Ipv4EntryOfPrefix) {
  struct Case {
    const char* address;
    int prefix;
    const char* netmask;
    const char* broadcast;
  } const cases[] = {
      {"192.168.1.5", 24, "255.255.255.0", "192.168.1.255"},
      {"10.1.2.3", 32, "255.255.255.255", "10.1.2.3"},
      {"10.1.2.3", 0, "0.0.0.0", "255.255.255.255"},
      {"172.16.5.4", 12, "255.240.0.0", "172.31.255.255"},
      // Beyond the width: the entry stays, without mask and broadcast.
      {"10.1.2.3", 33, "", ""},
  };
  for (const Case& c : cases) {
    const auto entry = uni::detail::ipv4Entry(mask(c.address), c.prefix, true);
    EXPECT_EQ(entry.family, 1);
    EXPECT_EQ(entry.address, c.address);
    EXPECT_EQ(entry.netmask, c.netmask) << c.prefix;
    EXPECT_EQ(entry.broadcast, c.broadcast) << c.prefix;
  }
  EXPECT_EQ(uni::detail::ipv4Entry(mask("10.0.0.1"), 8, false).broadcast, "");
}

TEST(NetworkInterfaces, Ipv6MaskOfPrefix) {
  struct Case {
    int prefix;
    const char* netmask;
  } const cases[] = {
      {64, "ffff:ffff:ffff:ffff::"},
      {56, "ffff:ffff:ffff:ff00::"},
      {0, "::"},
      {1, "8000::"},
      {127, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe::"},
      {128, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {129, ""},
  };
  const std::uint8_t address[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const Case& c : cases) {
    const auto entry = uni::detail::ipv6Entry(address, c.prefix);
    EXPECT_EQ(entry.family, 2);
    EXPECT_EQ(entry.address, "fe80::1");
    EXPECT_EQ(entry.netmask, c.netmask) << c.prefix;
    EXPECT_EQ(entry.broadcast, "");
  }
}

TEST(NetworkInterfaces, MaskWritersRefuseLongPrefixes) {
  try {
    uni::ipv4NetmaskString(33);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Prefix length must be between 0 and 32");
  }
  try {
    uni::ipv6NetmaskString(129);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Prefix length must be between 0 and 128");
  }
}

TEST(NetworkInterfaces, PrefixLengthOfMaskBytes) {
  const std::uint8_t masks[][4] = {{255, 255, 255, 0}, {0, 0, 0, 0}, {255, 255, 255, 255}, {255, 128, 255, 0}};
  const int expected[] = {24, 0, 32, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uni::detail::prefixLengthOf(masks[i], 4), expected[i]);
}

TEST(IpAddressList, TextAndXmlForms) {
  const uni::IpAddressList list = {IpAddress("10.0.0.1", mask("255.0.0.0")),
                                   IpAddress("192.168.1.5", mask("255.255.255.0"))};
  EXPECT_EQ(uni::ipAddressListToString(list), "10.0.0.1(255.0.0.0), 192.168.1.5(255.255.255.0), ");
  EXPECT_EQ(uni::ipAddressListToXml(list),
            "<IpAddressPairVec><IpAddressPair><Address>10.0.0.1</Address><Netmask>255.0.0.0</Netmask></IpAddressPair>"
            "<IpAddressPair><Address>192.168.1.5</Address><Netmask>255.255.255.0</Netmask></IpAddressPair>"
            "</IpAddressPairVec>");
  EXPECT_EQ(uni::ipAddressListToString({}), "");
  EXPECT_EQ(uni::ipAddressListToXml({IpAddress()}),
            "<IpAddressPairVec><IpAddressPair><Address></Address><Netmask>0.0.0.0</Netmask></IpAddressPair>"
            "</IpAddressPairVec>");
}

TEST(IpAddressList, FindInterfaceInSubnet) {
  const uni::IpAddressList list = {IpAddress("10.0.0.1", mask("255.0.0.0")),
                                   IpAddress("192.168.1.5", mask("255.255.255.0"))};
  struct Case {
    IpAddress target;
    const char* found;
  } const cases[] = {
      {IpAddress("192.168.1.77"), "192.168.1.5"},
      {IpAddress("172.16.0.1"), ""},
      {IpAddress("10.200.3.4"), "10.0.0.1"},
      // The target's own mask is used on its side: 192.168.2.x under /16 is
      // 192.168.0.0, which the /24 element's subnet is not.
      {IpAddress("192.168.2.9", mask("255.255.0.0")), ""},
      {IpAddress("10.9.9.9", mask("255.0.0.0")), "10.0.0.1"},
  };
  for (const Case& c : cases) {
    const IpAddress found = uni::findInterfaceInSubnet(list, c.target);
    EXPECT_EQ(found.address(), c.found) << c.target.address();
    if (found.isEmpty()) {
      EXPECT_EQ(found.netmask(), 0u);
    }
  }
}

TEST(IpAddressList, AddUniqueComparesTextAndMask) {
  uni::IpAddressList list;
  uni::addUniqueIpAddress(list, IpAddress("10.0.0.1", mask("255.0.0.0")));
  uni::addUniqueIpAddress(list, IpAddress("10.0.0.1", mask("255.0.0.0")));
  uni::addUniqueIpAddress(list, IpAddress("10.0.0.1", mask("255.255.0.0")));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].netmaskString(), "255.255.0.0");
}

TEST(AddressText, InetAddrAndBack) {
  EXPECT_EQ(uni::inetAddr("192.168.1.5"), mask("192.168.1.5"));
  EXPECT_EQ(uni::ipToString(uni::inetAddr("10.20.30.40")), "10.20.30.40");
  // Documented for its callers: a text that is no address gives all ones.
  for (const char* bad : {"", "host.example", "1.2.3.256", "1.2.3"}) EXPECT_EQ(uni::inetAddr(bad), 0xFFFFFFFFu) << bad;
  EXPECT_EQ(uni::hostToNetwork(0x7F000001u), mask("127.0.0.1"));
  uni::NetworkInterface none;
  EXPECT_EQ(uni::macToString(none), "");
}

}  // namespace
