// UDP on loopback in the node library's shapes: a sender to a bound
// receiver, a receiver for a multicast group, the receive time-out and the
// codes of a socket that may not send or was given no address.
#include <gtest/gtest.h>

#include <string>

#include "socket_test_support.h"

namespace {

using uni_net_test::millisecondsSince;

TEST(UDPSocket, ReceiverOnlyMayNotSend) {
  uni::UDPSocket receiver(0x0110);
  receiver.setLocalAddress("127.0.0.1", 0);
  ASSERT_EQ(receiver.open(), 0);
  const std::uint8_t byte = 1;
  EXPECT_EQ(receiver.send(&byte, 1), -13);
  EXPECT_EQ(receiver.send(nullptr, 1), -4);
  receiver.closeSocket();
  EXPECT_EQ(receiver.send(&byte, 1), -1);
}

TEST(UDPSocket, DatagramArrivesWithItsSender) {
  uni::UDPSocket receiver(0x0110);
  receiver.setLocalAddress("127.0.0.1", 0);
  receiver.setReceiveTimeout(2000);
  ASSERT_EQ(receiver.open(), 0);
  ASSERT_EQ(receiver.getAddressString(), "127.0.0.1");

  uni::UDPSocket plain(0x0020);
  plain.setRemoteAddress("127.0.0.1", receiver.getLocalPort());
  ASSERT_EQ(plain.open(), 0);
  uni::UDPSocket bound(0x0420);
  bound.setLocalAddress("127.0.0.1", 0);
  bound.setRemoteAddress("127.0.0.1", receiver.getLocalPort());
  ASSERT_EQ(bound.open(), 0);
  ASSERT_NE(bound.getLocalPort(), 0);

  const std::string message = "<Discover/>";
  for (uni::UDPSocket* sender : {&plain, &bound}) {
    EXPECT_EQ(sender->send(reinterpret_cast<const std::uint8_t*>(message.data()), static_cast<int>(message.size())),
              static_cast<int>(message.size()));
    std::uint8_t buffer[64] = {};
    std::string address = "untouched";
    int port = -1;
    ASSERT_EQ(receiver.receiveFrom(buffer, sizeof buffer, address, port, false), static_cast<int>(message.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), message.size()), message);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_NE(port, 0);
    if (sender == &bound) {
      EXPECT_EQ(port, bound.getLocalPort());
    }
  }
}

TEST(UDPSocket, ReceiveTimeOutIsAnError) {
  uni::UDPSocket receiver(0x0110);
  receiver.setLocalAddress("127.0.0.1", 0);
  receiver.setReceiveTimeout(100);
  ASSERT_EQ(receiver.open(), 0);
  std::uint8_t buffer[8];
  std::string address;
  int port = 0;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(receiver.receiveFrom(buffer, sizeof buffer, address, port, true), -9);
  EXPECT_GE(millisecondsSince(begin), 90);
  EXPECT_EQ(receiver.receive(buffer, sizeof buffer, true), -9);
  EXPECT_EQ(address, "");
}

TEST(UDPSocket, GroupReceiverHearsTheGroupOnLoopback) {
  // Bound to 127.0.0.1 itself, Linux would hand it no group traffic: the
  // receiver listens on the any address and joins on the loopback.
  uni::UDPSocket receiver(0x0110);
  receiver.setLocalAddress("127.0.0.1", 0);
  receiver.setRemoteAddress("239.255.42.99", 0);
  receiver.setReceiveTimeout(2000);
  ASSERT_EQ(receiver.open(), 0);
  EXPECT_EQ(receiver.getAddressString(), "0.0.0.0");

  uni::UDPSocket sender(0x0420);
  sender.setLocalAddress("127.0.0.1", 0);
  sender.setRemoteAddress("239.255.42.99", receiver.getLocalPort());
  ASSERT_EQ(sender.open(), 0);
  const std::uint8_t datagram[4] = {0xC0, 0xFF, 0xEE, 0x01};
  ASSERT_EQ(sender.send(datagram, 4), 4);
  std::uint8_t buffer[8] = {};
  std::string address;
  int port = 0;
  ASSERT_EQ(receiver.receiveFrom(buffer, sizeof buffer, address, port, false), 4);
  EXPECT_EQ(buffer[3], 0x01);
  EXPECT_EQ(address, "127.0.0.1");
}

TEST(UDPSocket, BroadcastReceiverListensOnEveryAddress) {
  uni::UDPSocket receiver(0x0310);
  receiver.setLocalAddress("127.0.0.1", 0);
  ASSERT_EQ(receiver.open(), 0);
  EXPECT_EQ(receiver.getAddressString(), "0.0.0.0");
}

TEST(UDPSocket, BadAddressTextNeverBroadcasts) {
  // inetAddr's all-ones value is 255.255.255.255; a sender given a bad text
  // must not send there.
  uni::UDPSocket sender(0x0220);
  sender.setRemoteAddress("node-7", 9237);
  EXPECT_EQ(sender.open(), -5);
  EXPECT_FALSE(sender.isOpen());
  uni::UDPSocket receiver(0x0110, 1);
  receiver.setLocalAddress("not:an:address:x", 0);
  EXPECT_EQ(receiver.open(), -5);
}

TEST(UDPSocket, NeitherReceiverNorSenderIsRefused) {
  uni::UDPSocket neither(0);
  neither.setLocalAddress("127.0.0.1", 0);
  EXPECT_EQ(neither.open(), -16);
  EXPECT_FALSE(neither.isOpen());
}

}  // namespace
