// TCP streams on loopback as the node library drives them: accept, ordered
// delivery, gathered sends, the full-buffer receive's short reads, sends that must not
// raise SIGPIPE, and the result codes of misuse and unreachable peers.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "socket_test_support.h"
#include "uni/uni_codes.h"

namespace {

using uni_net_test::ConnectedPair;
using uni_net_test::millisecondsSince;

TEST(TCPSocket, AcceptedStreamCarriesBytesInOrder) {
  ConnectedPair pair;
  pair.connect();
  EXPECT_EQ(pair.server.getAddressString(), "0.0.0.0");
  EXPECT_EQ(pair.server.getRemoteAddressString(), "127.0.0.1");
  EXPECT_EQ(pair.server.getRemotePort(), pair.client.getLocalPort());
  EXPECT_EQ(pair.client.getAddressString(), "127.0.0.1");

  std::vector<std::uint8_t> sent(1000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  EXPECT_EQ(pair.client.send(sent.data(), 1000), 1000);
  std::vector<std::uint8_t> got(1000);
  EXPECT_EQ(pair.server.receive(got.data(), 1000, false), 1000);
  EXPECT_EQ(got, sent);
}

TEST(TCPSocket, FullBufferReceiveAnswersWhatCame) {
  struct Case {
    const char* name;
    int sent;
    bool peerCloses;
    int expected;
  } const cases[] = {
      {"peer closes after 100", 100, true, 100},
      {"time-out after 100", 100, false, 100},
      {"peer closes at once", 0, true, 0},
      {"time-out with nothing", 0, false, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectedPair pair;
    pair.connect(10);
    std::vector<std::uint8_t> sent(static_cast<std::size_t>(c.sent));
    for (int i = 0; i < c.sent; ++i) sent[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(200 - i);
    if (c.sent > 0) {
      ASSERT_EQ(pair.client.send(sent.data(), c.sent), c.sent);
    }
    if (c.peerCloses) pair.client.closeSocket();
    std::vector<std::uint8_t> got(200);
    EXPECT_EQ(pair.server.receive(got.data(), 200, false), c.expected);
    if (c.expected > 0) {
      EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin()));
    }
  }
}

TEST(TCPSocket, SingleReceiveCodes) {
  ConnectedPair pair;
  pair.connect(20);
  std::uint8_t buffer[16];
  EXPECT_EQ(pair.server.receive(buffer, 16, true), -8);
  const std::uint8_t five[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(pair.client.send(five, 5), 5);
  EXPECT_EQ(pair.server.receive(buffer, 16, true), 5);
  pair.client.closeSocket();
  EXPECT_EQ(pair.server.receive(buffer, 16, true), 0);
}

TEST(TCPSocket, MisuseCodes) {
  uni::TCPSocket closed(0x0030);
  std::uint8_t byte = 1;
  EXPECT_EQ(closed.send(nullptr, 4), -4);
  EXPECT_EQ(closed.receive(nullptr, 4, true), -4);
  EXPECT_EQ(closed.receive(&byte, 1, true), -1);
  EXPECT_EQ(closed.send(&byte, 1), -1);
  EXPECT_EQ(closed.send(&byte, 0), 0);

  ConnectedPair pair;
  pair.connect();
  EXPECT_EQ(pair.client.send(&byte, 0), 0);
}

TEST(TCPSocket, GatheredSendPutsThePiecesOnTheStreamInOrder) {
  // The large case outruns small socket buffers against a slow reader, so
  // that the system call takes the pieces in parts (the send time-out
  // answers a part of them) and the send goes on inside a piece.
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
  } const cases[] = {
      {"one piece", {5}},
      {"header, payload and digest", {8, 300, 32}},
      {"empty pieces between", {0, 3, 0, 0, 4, 0}},
      {"several megabytes", {8, 1500007, 3, 2000000, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectedPair pair;
    pair.client.setSendTimeout(200);
    pair.connect();
    const int small = 64 * 1024;
    ::setsockopt(pair.client.handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(pair.server.handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::vector<std::vector<std::uint8_t>> bytes;
    std::size_t position = 0;
    for (std::size_t size : c.sizes) {
      bytes.emplace_back(size);
      // No pattern that repeats at a piece border.
      for (std::uint8_t& b : bytes.back()) b = static_cast<std::uint8_t>(position * 13 + position / 251), ++position;
    }
    std::vector<std::uint8_t> all;
    std::vector<uni::SendPiece> pieces;
    for (const auto& piece : bytes) {
      pieces.push_back({piece.data(), piece.size()});
      all.insert(all.end(), piece.begin(), piece.end());
    }
    std::vector<std::uint8_t> got(all.size());
    std::thread reader([&] {
      for (std::size_t at = 0; at < got.size();) {
        const int n =
            pair.server.receive(got.data() + at, static_cast<int>(std::min<std::size_t>(got.size() - at, 16384)), true);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
        if (all.size() > 1000000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    EXPECT_EQ(pair.client.sendPieces(pieces.data(), static_cast<int>(pieces.size())), static_cast<int>(all.size()));
    reader.join();
    EXPECT_TRUE(got == all);
  }
}

TEST(TCPSocket, GatheredSendRefusesWhatItCannotSend) {
  uni::TCPSocket closed(0x0030);
  const std::uint8_t byte = 1;
  const uni::SendPiece one{&byte, 1};
  EXPECT_EQ(closed.sendPieces(&one, 1), -1);
  EXPECT_EQ(closed.sendPieces(nullptr, 1), -4);
  const uni::SendPiece missing{nullptr, 4};
  EXPECT_EQ(closed.sendPieces(&missing, 1), -4);

  ConnectedPair pair;
  pair.connect(20);
  const std::vector<uni::SendPiece> tooMany(uni::TCPSocket::kMaxSendPieces + 1, one);
  EXPECT_EQ(pair.client.sendPieces(tooMany.data(), static_cast<int>(tooMany.size())), -5);
  EXPECT_EQ(pair.client.sendPieces(&one, 0), 0);
  std::uint8_t got = 0;
  EXPECT_EQ(pair.server.receive(&got, 1, true), -8) << "nothing went";
}

TEST(TCPSocket, ConnectWithoutListenerIsASocketFailure) {
  uni::TCPSocket probe(0x0140);
  probe.setLocalAddress("127.0.0.1", 0);
  ASSERT_EQ(probe.open(), 0);
  const int port = probe.getLocalPort();
  probe.closeSocket();

  uni::TCPSocket client(0x0830);
  client.setRemoteAddress("127.0.0.1", port);
  const int result = client.connect();
  EXPECT_EQ(result, -16);
  EXPECT_EQ(uni::toInterfaceCode(result), 700016);
  EXPECT_FALSE(client.isOpen());
}

TEST(TCPSocket, ConnectWithATimeOut) {
  ConnectedPair pair;
  pair.listener.setLocalAddress("127.0.0.1", 0);
  ASSERT_EQ(pair.listener.open(), 0);
  const timeval limit{2, 0};
  uni::TCPSocket client(0x0830);
  client.setRemoteAddress("127.0.0.1", pair.listener.getLocalPort());
  ASSERT_EQ(client.connect(&limit), 0);
  ASSERT_EQ(pair.server.accept(&pair.listener), 0);
  // Blocking again after the connect: a full receive waits for its bytes.
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint8_t byte = 3;
    pair.server.send(&byte, 1);
  });
  std::uint8_t got = 0;
  EXPECT_EQ(client.receive(&got, 1, false), 1);
  late.join();

  pair.listener.closeSocket();
  uni::TCPSocket refused(0x0830);
  refused.setRemoteAddress("127.0.0.1", pair.listener.getLocalPort());
  // A refusal ends the connect: it does not wait out its limit, and half
  // of a long limit tells the two apart on any machine.
  const timeval refusedLimit{10, 0};
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(refused.connect(&refusedLimit), -16);
  EXPECT_LT(millisecondsSince(begin), refusedLimit.tv_sec * 1000 / 2);
  EXPECT_FALSE(refused.isOpen());
}

TEST(TCPSocket, AddressTextThatIsNoAddressMakesTheSocketUnusable) {
  struct Case {
    const char* text;
    int family;
  } const cases[] = {{"no.such.host", 0}, {"256.1.1.1", 0}, {"", 0}, {"::zz", 1}, {"127.0.0.1", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uni::TCPSocket client(0x0030, c.family);
    client.setRemoteAddress(c.text, 9);
    EXPECT_EQ(client.connect(), -5);
    uni::TCPSocket listener(0x0140, c.family);
    listener.setLocalAddress(c.text, 0);
    EXPECT_EQ(listener.open(), -5);
    EXPECT_FALSE(listener.isOpen());
    // A good text afterwards makes it usable again.
    listener.setLocalAddress(c.family == 1 ? "::1" : "127.0.0.1", 0);
    if (c.family == 0) {
      EXPECT_EQ(listener.open(), 0);
    }
  }
}

TEST(TCPSocket, SendToResetPeerAnswersACodeInsteadOfSigpipe) {
  ConnectedPair pair;
  pair.connect();
  pair.server.closeSocket();
  pair.listener.closeSocket();
  std::vector<std::uint8_t> data(65536, 0x5A);
  int result = 0;
  // The first sends may still be taken by the kernel; the reset follows
  // once the kernel got to it, which a loaded machine may put off.
  constexpr auto kResetTimeout = std::chrono::seconds(10);
  const auto deadline = std::chrono::steady_clock::now() + kResetTimeout;
  while (result >= 0 && std::chrono::steady_clock::now() < deadline) {
    result = pair.client.send(data.data(), static_cast<int>(data.size()));
    if (result >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(result, -9) << "no reset in " << kResetTimeout.count() << " s";
}

TEST(TCPSocket, PollBeforeSendStillDelivers) {
  ConnectedPair pair;
  pair.connect();
  uni::TCPSocket polling(0x1030);
  polling.setRemoteAddress("127.0.0.1", pair.listener.getLocalPort());
  ASSERT_EQ(polling.connect(), 0);
  uni::TCPSocket peer;
  ASSERT_EQ(peer.accept(&pair.listener), 0);
  const std::uint8_t data[3] = {9, 8, 7};
  EXPECT_EQ(polling.send(data, 3), 3);
  const timeval none{0, 0};
  EXPECT_TRUE(polling.waitWritable(&none));
  EXPECT_FALSE(polling.timedOut());
  std::uint8_t got[3] = {};
  EXPECT_EQ(peer.receive(got, 3, false), 3);
  EXPECT_EQ(got[2], 7);
}

TEST(TCPSocket, SerialisedStreamTakesSendsWhileAnotherThreadReceives) {
  // 0x0830 holds the lock around each call; a receive with a time-out must
  // let the other thread's sends through between its calls.
  ConnectedPair pair;
  pair.listener.setLocalAddress("127.0.0.1", 0);
  ASSERT_EQ(pair.listener.open(), 0);
  uni::TCPSocket client(0x0830);
  client.setRemoteAddress("127.0.0.1", pair.listener.getLocalPort());
  client.setReceiveTimeout(5);
  ASSERT_EQ(client.connect(), 0);
  ASSERT_EQ(pair.server.accept(&pair.listener), 0);

  constexpr int kFrames = 200;
  std::thread echo([&] {
    std::uint8_t frame[4];
    for (int i = 0; i < kFrames; ++i) {
      if (pair.server.receive(frame, 4, false) != 4) return;
      pair.server.send(frame, 4);
    }
  });
  std::thread sender([&] {
    for (int i = 0; i < kFrames; ++i) {
      const std::uint8_t frame[4] = {static_cast<std::uint8_t>(i), 1, 2, 3};
      ASSERT_EQ(client.send(frame, 4), 4);
    }
  });
  int received = 0;
  std::uint8_t bytes[64];
  while (received < 4 * kFrames) {
    const int got = client.receive(bytes, sizeof bytes, true);
    if (got > 0)
      received += got;
    else
      ASSERT_EQ(got, -8);
  }
  sender.join();
  echo.join();
  EXPECT_EQ(received, 4 * kFrames);
}

}  // namespace
