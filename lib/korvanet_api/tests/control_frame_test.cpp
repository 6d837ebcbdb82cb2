// The frame codec over a loopback stream: the header's byte order, a frame
// whose length is one where the digest's padding matters, the bytes the
// sender puts on the stream, a frame that arrives in pieces, and the
// refusals of a changed digest or payload, a giant announced payload, a cut
// frame and a peer that says nothing.
#include "korvanet_api/control_frame.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "uni/micro_time.h"
#include "uni/socket.h"

namespace {

namespace protocol = korvanet_api::protocol;

struct Stream {
  uni::TCPSocket listener{0x0140};
  uni::TCPSocket writer{0x0030};
  uni::TCPSocket reader{0};
  Stream() {
    listener.setLocalAddress("127.0.0.1", 0);
    EXPECT_EQ(listener.open(), 0);
    writer.setRemoteAddress("127.0.0.1", listener.getLocalPort());
    EXPECT_EQ(writer.connect(), 0);
    reader.setReceiveTimeout(20);
    EXPECT_EQ(reader.accept(&listener), 0);
  }
  void write(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    ASSERT_EQ(writer.send(bytes.data(), static_cast<int>(count)), static_cast<int>(count));
  }
};

std::uint64_t inMilliseconds(int milliseconds) {
  std::uint64_t now = 0;
  uni::microTimeInit(now);
  return now + static_cast<std::uint64_t>(milliseconds) * 1000;
}

TEST(ControlFrame, HeaderIsLittleEndian) {
  const auto bytes = protocol::encodeFrame({0xBEEF, 0x1101, "abc"});
  ASSERT_EQ(bytes.size(), 8u + 3 + 32);
  const std::uint8_t header[8] = {0xEF, 0xBE, 0x01, 0x11, 3, 0, 0, 0};
  EXPECT_TRUE(std::equal(header, header + 8, bytes.begin()));
  const auto decoded = protocol::decodeHeader(bytes.data());
  EXPECT_EQ(decoded.frameId, 0xBEEF);
  EXPECT_EQ(decoded.command, 0x1101);
  EXPECT_EQ(decoded.length, 3u);
}

TEST(ControlFrame, FrameOfPaddingLengthIsAcceptedAndAChangedDigestIsNot) {
  // 8 + 263 = 271 bytes under the digest.
  const protocol::Frame sent{0x1234, 0x9101, std::string(263, 'x')};
  Stream stream;
  auto bytes = protocol::encodeFrame(sent);
  stream.write(bytes, bytes.size());
  protocol::Frame got;
  ASSERT_EQ(protocol::readFrame(stream.reader, got, inMilliseconds(2000)).code, 0);
  EXPECT_EQ(got.frameId, sent.frameId);
  EXPECT_EQ(got.command, sent.command);
  EXPECT_EQ(got.payload, sent.payload);

  bytes[8 + 263 + 5] ^= 0x40;
  stream.write(bytes, bytes.size());
  const auto refused = protocol::readFrame(stream.reader, got, inMilliseconds(2000));
  EXPECT_EQ(refused.code, 700019);
  EXPECT_TRUE(refused.midFrame);
}

std::string payloadOf(std::size_t size) {
  std::string payload(size, '\0');
  for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return payload;
}

TEST(ControlFrame, WrittenFrameIsTheEncodedOne) {
  // Short payloads go with their digest in one piece, long ones before
  // their digest; both must be the bytes encodeFrame gives, and read back.
  for (const std::size_t size : {std::size_t{0}, std::size_t{127}, std::size_t{263}, std::size_t{4095},
                                 std::size_t{4096}, std::size_t{36400}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    const protocol::Frame sent{0x4321, 0x9101, payloadOf(size)};
    const auto expected = protocol::encodeFrame(sent);
    {
      Stream stream;
      ASSERT_EQ(protocol::writeFrame(stream.writer, sent), 0);
      stream.writer.closeSocket();
      std::vector<std::uint8_t> got(expected.size() + 1);
      EXPECT_EQ(stream.reader.receive(got.data(), static_cast<int>(got.size()), false),
                static_cast<int>(expected.size()));
      got.pop_back();
      EXPECT_TRUE(got == expected);
    }
    Stream stream;
    ASSERT_EQ(protocol::writeFrame(stream.writer, sent), 0);
    protocol::Frame got;
    ASSERT_EQ(protocol::readFrame(stream.reader, got, inMilliseconds(2000)).code, 0);
    EXPECT_EQ(got.frameId, sent.frameId);
    EXPECT_EQ(got.command, sent.command);
    EXPECT_TRUE(got.payload == sent.payload);
  }
}

TEST(ControlFrame, FrameInPiecesIsCheckedWhole) {
  // The reader hashes the payload as it comes; pieces that end inside the
  // header, the payload and the digest must give the same check as one
  // piece, and a changed byte anywhere in the payload must fail it.
  const protocol::Frame sent{0x0102, 0x9101, payloadOf(36400)};
  const auto bytes = protocol::encodeFrame(sent);
  const std::vector<std::size_t> cuts = {3, 8, 9, 8 + 136 * 7 + 5, 1000, 8 + 36400 - 1, 8 + 36400 + 20};
  struct Case {
    const char* name;
    std::size_t changed;  // 0: no byte changed
    std::int32_t code;
  } const cases[] = {
      {"whole", 0, 0},
      {"first payload byte", 8, 700019},
      {"byte at a cut", 1000, 700019},
      {"last payload byte", 8 + 36400 - 1, 700019},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto damaged = bytes;
    if (c.changed != 0) damaged[c.changed] ^= 0x20;
    Stream stream;
    std::thread writer([&] {
      std::size_t from = 0;
      for (const std::size_t cut : cuts) {
        stream.write(std::vector<std::uint8_t>(damaged.begin() + from, damaged.begin() + cut), cut - from);
        from = cut;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
      stream.write(std::vector<std::uint8_t>(damaged.begin() + from, damaged.end()), damaged.size() - from);
    });
    protocol::Frame got;
    const auto read = protocol::readFrame(stream.reader, got, inMilliseconds(5000));
    writer.join();
    EXPECT_EQ(read.code, c.code);
    if (c.code == 0) {
      EXPECT_TRUE(got.payload == sent.payload);
    }
  }
}

TEST(ControlFrame, GiantPayloadIsRefusedBeforeItIsAllocated) {
  Stream stream;
  auto bytes = protocol::encodeFrame({1, 0x9101, ""});
  bytes[7] = 0x40;  // 1 GiB
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  stream.write(bytes, 8);
  protocol::Frame got;
  EXPECT_EQ(protocol::readFrame(stream.reader, got, inMilliseconds(2000)).code, 700015);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}

TEST(ControlFrame, CutFrameAndSilence) {
  protocol::Frame got;
  {
    Stream stream;
    const auto bytes = protocol::encodeFrame({1, 0x9101, "payload"});
    stream.write(bytes, 12);
    stream.writer.closeSocket();
    const auto cut = protocol::readFrame(stream.reader, got, inMilliseconds(2000));
    EXPECT_EQ(cut.code, 700002);
    EXPECT_TRUE(cut.midFrame);
  }
  {
    Stream stream;
    const auto begin = std::chrono::steady_clock::now();
    const auto silent = protocol::readFrame(stream.reader, got, inMilliseconds(200));
    EXPECT_EQ(silent.code, 700009);
    EXPECT_FALSE(silent.midFrame);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(190));
  }
}

}  // namespace
