// Writing and reading frames of the node protocol over a socket.
#include "korvanet_api/control_frame.h"

#include <algorithm>
#include <initializer_list>

#include "korvanet_api/korvanet_codes.h"
#include "uni/hash.h"
#include "uni/micro_time.h"
#include "uni/socket.h"

namespace korvanet_api::protocol {
namespace {

void putLe(std::uint8_t* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLe(const std::uint8_t* in, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
  return value;
}

// A payload from this length on goes out before its digest is computed
// (see writeFrame); a shorter one goes with its digest in one piece, which
// the peer takes with one wake-up.
constexpr std::size_t kOverlappedPayload = 4096;

void encodeHeader(const Frame& frame, std::uint8_t* header) {
  putLe(header, frame.frameId, 2);
  putLe(header + 2, frame.command, 2);
  putLe(header + 4, static_cast<std::uint32_t>(frame.payload.size()), 4);
}

// Fills size bytes before the deadline; `got` says how many came. After
// each receive, arrived(got) is told how many bytes are there now.
template <typename Arrived>
std::int32_t receiveUntil(uni::Socket& socket, std::uint8_t* buffer, std::size_t size, std::uint64_t deadline,
                          std::size_t& got, Arrived arrived) {
  got = 0;
  while (got < size) {
    const int chunk = static_cast<int>(std::min<std::size_t>(size - got, 1u << 20));
    const int result = socket.receive(buffer + got, chunk, true);
    if (result > 0) {
      got += static_cast<std::size_t>(result);
      arrived(got);
      continue;
    }
    if (result == 0 || result == uni::failure(uni::Failure::Handle) || result == uni::failure(uni::Failure::Error))
      return kNotConnected;
    std::uint64_t now = 0;
    if (uni::microTime(now) >= deadline) return interfaceCode(uni::Failure::Error);
  }
  return 0;
}

std::int32_t receiveUntil(uni::Socket& socket, std::uint8_t* buffer, std::size_t size, std::uint64_t deadline,
                          std::size_t& got) {
  return receiveUntil(socket, buffer, size, deadline, got, [](std::size_t) {});
}

}  // namespace

Header decodeHeader(const std::uint8_t* bytes) {
  return Header{static_cast<std::uint16_t>(getLe(bytes, 2)), static_cast<std::uint16_t>(getLe(bytes + 2, 2)),
                getLe(bytes + 4, 4)};
}

void frameDigest(const std::uint8_t* header, const void* payload, std::size_t size, std::uint8_t* digest) {
  uni::HashSHA3 hash;
  hash.init(256);
  hash.update(header, kHeaderSize);
  hash.update(payload, size);
  hash.finalize();
  hash.getDigest(digest);
}

std::vector<std::uint8_t> encodeFrame(const Frame& frame) {
  std::vector<std::uint8_t> bytes(kHeaderSize + frame.payload.size() + kDigestSize);
  encodeHeader(frame, bytes.data());
  std::copy(frame.payload.begin(), frame.payload.end(), bytes.begin() + kHeaderSize);
  frameDigest(bytes.data(), frame.payload.data(), frame.payload.size(),
              bytes.data() + kHeaderSize + frame.payload.size());
  return bytes;
}

std::int32_t decodeFrame(const std::uint8_t* bytes, std::size_t size, Frame& frame) {
  if (size < kHeaderSize + kDigestSize) return interfaceCode(uni::Failure::Format);
  const Header header = decodeHeader(bytes);
  if (header.length > kMaxPayload || header.length != size - kHeaderSize - kDigestSize)
    return interfaceCode(uni::Failure::Format);
  std::uint8_t expected[kDigestSize];
  frameDigest(bytes, bytes + kHeaderSize, header.length, expected);
  if (!std::equal(expected, expected + kDigestSize, bytes + kHeaderSize + header.length))
    return interfaceCode(uni::Failure::Checksum);
  frame.frameId = header.frameId;
  frame.command = header.command;
  frame.payload.assign(reinterpret_cast<const char*>(bytes) + kHeaderSize, header.length);
  return 0;
}

ReadResult readFrame(uni::Socket& socket, Frame& frame, std::uint64_t deadline) {
  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  if (const std::int32_t code = receiveUntil(socket, header, kHeaderSize, deadline, got); code != 0)
    return {code, got > 0};
  const Header decoded = decodeHeader(header);
  if (decoded.length > kMaxPayload) return {interfaceCode(uni::Failure::Format), true};
  // The payload and the digest behind it in one buffer; the payload is
  // hashed as it arrives, so that the digest is ready when its bytes come
  // (the sender of a long payload computes its own meanwhile).
  std::string payload(decoded.length + kDigestSize, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(payload.data());
  uni::HashSHA3 hash;
  hash.init(256);
  hash.update(header, kHeaderSize);
  std::size_t hashed = 0;
  const auto arrived = [&](std::size_t count) {
    const std::size_t end = std::min<std::size_t>(count, decoded.length);
    if (end > hashed) hash.update(bytes + hashed, end - hashed);
    hashed = end;
  };
  if (const std::int32_t code = receiveUntil(socket, bytes, payload.size(), deadline, got, arrived); code != 0)
    return {code, true};
  hash.finalize();
  if (!hash.compare(bytes + decoded.length)) return {interfaceCode(uni::Failure::Checksum), true};
  payload.resize(decoded.length);
  frame.frameId = decoded.frameId;
  frame.command = decoded.command;
  frame.payload = std::move(payload);
  return {0, false};
}

std::int32_t writeFrame(uni::TCPSocket& socket, const Frame& frame) {
  std::uint8_t header[kHeaderSize];
  encodeHeader(frame, header);
  const auto* payload = reinterpret_cast<const std::uint8_t*>(frame.payload.data());
  const std::size_t size = frame.payload.size();
  std::uint8_t digest[kDigestSize];
  const auto sendAll = [&socket](std::initializer_list<uni::SendPiece> pieces) {
    std::size_t length = 0;
    for (const uni::SendPiece& piece : pieces) length += piece.length;
    return socket.sendPieces(pieces.begin(), static_cast<int>(pieces.size())) == static_cast<int>(length);
  };
  if (size < kOverlappedPayload) {
    frameDigest(header, payload, size, digest);
    return sendAll({{header, kHeaderSize}, {payload, size}, {digest, kDigestSize}}) ? 0 : kNotConnected;
  }
  // A long payload goes out first and its digest follows once computed: the
  // peer hashes the payload as it arrives, while this side computes the
  // same digest, so that the two digests overlap rather than add up. The
  // bytes on the stream are the same either way.
  if (!sendAll({{header, kHeaderSize}, {payload, size}})) return kNotConnected;
  frameDigest(header, payload, size, digest);
  return sendAll({{digest, kDigestSize}}) ? 0 : kNotConnected;
}

}  // namespace korvanet_api::protocol
