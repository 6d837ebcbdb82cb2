// A listener on an ephemeral loopback port and a stream connected to it,
// the shapes the node library uses, for the socket tests.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "uni/socket.h"

namespace uni_net_test {

struct ConnectedPair {
  uni::TCPSocket listener{0x0140};
  uni::TCPSocket client{0x0030};
  uni::TCPSocket server{0};

  // Listener on any address, client to 127.0.0.1; asserts on failure.
  void connect(int receiveTimeoutMs = 0) {
    listener.setLocalAddress("0.0.0.0", 0);
    ASSERT_EQ(listener.open(), 0);
    ASSERT_NE(listener.getLocalPort(), 0);
    client.setRemoteAddress("127.0.0.1", listener.getLocalPort());
    client.setReceiveTimeout(receiveTimeoutMs);
    server.setReceiveTimeout(receiveTimeoutMs);
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(server.accept(&listener), 0);
  }
};

inline long millisecondsSince(std::chrono::steady_clock::time_point begin) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
}

}  // namespace uni_net_test
