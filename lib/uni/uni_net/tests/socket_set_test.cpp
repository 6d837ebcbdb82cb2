// The socket set's select semantics over poll: one poll's ready sockets
// one per wait in list order, the 64-handle limit, duplicates, and the
// empty set's sleep.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "socket_test_support.h"

namespace {

using uni_net_test::millisecondsSince;

std::unique_ptr<uni::UDPSocket> receiver() {
  auto socket = std::make_unique<uni::UDPSocket>(0x0110);
  socket->setLocalAddress("127.0.0.1", 0);
  EXPECT_EQ(socket->open(), 0);
  return socket;
}

void sendTo(const uni::Socket& target) {
  uni::UDPSocket sender(0x0020);
  sender.setRemoteAddress("127.0.0.1", target.getLocalPort());
  ASSERT_EQ(sender.open(), 0);
  const std::uint8_t byte = 0x42;
  ASSERT_EQ(sender.send(&byte, 1), 1);
}

void drain(uni::Socket& socket) {
  std::uint8_t buffer[8];
  ASSERT_EQ(socket.receive(buffer, sizeof buffer, true), 1);
}

TEST(SocketSet, EmptySetSleepsForTheTimeOut) {
  uni::SocketSet set;
  uni::Socket* ready = nullptr;
  const timeval second{1, 0};
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(set.wait(&ready, &second), -8);
  EXPECT_GE(millisecondsSince(begin), 990);
  // Without a time-out an empty set answers at once: a wait for ever would
  // hang here and end the run.
  EXPECT_EQ(set.wait(&ready, nullptr), -8);
  EXPECT_EQ(set.wait(nullptr, nullptr), -4);
  EXPECT_EQ(set.count(), -1);
}

TEST(SocketSet, ReadySocketsOnePerWaitInListOrderBeforeTheNextPoll) {
  auto first = receiver();
  auto second = receiver();
  auto idle = receiver();
  uni::SocketSet set;
  ASSERT_EQ(set.add(first.get()), 0);
  ASSERT_EQ(set.add(idle.get()), 0);
  ASSERT_EQ(set.add(second.get()), 0);
  sendTo(*second);
  sendTo(*first);
  const timeval limit{2, 0};
  uni::Socket* ready = nullptr;
  ASSERT_EQ(set.wait(&ready, &limit), 0);
  EXPECT_EQ(ready, first.get());
  // Drained meanwhile, the second is still reported for that poll.
  drain(*second);
  ASSERT_EQ(set.wait(&ready, &limit), 0);
  EXPECT_EQ(ready, second.get());
  // The next poll sees only what is still unread.
  ASSERT_EQ(set.wait(&ready, &limit), 0);
  EXPECT_EQ(ready, first.get());
  drain(*first);
  const timeval brief{0, 50000};
  EXPECT_EQ(set.wait(&ready, &brief), -8);
}

TEST(SocketSet, SameSocketAddedTwiceIsReportedTwice) {
  auto socket = receiver();
  uni::SocketSet set;
  ASSERT_EQ(set.add(socket.get()), 0);
  ASSERT_EQ(set.add(socket.get()), 0);
  EXPECT_EQ(set.count(), 2);
  sendTo(*socket);
  const timeval limit{2, 0};
  uni::Socket* ready = nullptr;
  ASSERT_EQ(set.wait(&ready, &limit), 0);
  ASSERT_EQ(set.wait(&ready, &limit), 0);
  EXPECT_EQ(ready, socket.get());
  // Outside a scan, removing it drops every entry of it.
  set.remove(socket.get());
  EXPECT_EQ(set.count(), 0);
}

TEST(SocketSet, SixtyFifthSocketIsRefused) {
  std::vector<std::unique_ptr<uni::UDPSocket>> sockets;
  uni::SocketSet set;
  for (int i = 0; i < 64; ++i) {
    sockets.push_back(receiver());
    ASSERT_EQ(set.add(sockets.back().get()), 0) << i;
  }
  auto extra = receiver();
  EXPECT_EQ(set.add(extra.get()), -5);
  EXPECT_EQ(set.count(), 64);
  // A socket already watched may still be listed again.
  EXPECT_EQ(set.add(sockets.front().get()), 0);
  EXPECT_EQ(set.count(), 65);
}

TEST(SocketSet, MissingOrClosedSocketIsRefused) {
  uni::SocketSet set;
  uni::UDPSocket closed(0x0110);
  EXPECT_EQ(set.add(nullptr), -5);
  EXPECT_EQ(set.add(&closed), -5);
  EXPECT_EQ(set.remove(&closed), 0);
  EXPECT_EQ(set.count(), -1);
}

TEST(SocketSet, RemovedSocketIsNoLongerReported) {
  auto kept = receiver();
  auto removed = receiver();
  uni::SocketSet set;
  set.add(removed.get());
  set.add(kept.get());
  sendTo(*removed);
  sendTo(*kept);
  ASSERT_EQ(set.remove(removed.get()), 0);
  EXPECT_EQ(set.count(), 1);
  const timeval limit{2, 0};
  uni::Socket* ready = nullptr;
  ASSERT_EQ(set.wait(&ready, &limit), 0);
  EXPECT_EQ(ready, kept.get());
}

}  // namespace
