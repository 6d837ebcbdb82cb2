// Writing and reading frames of the node protocol over a socket.
#include "korvanet_api/control_frame.h"

#include <algorithm>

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

// Fills size bytes before the deadline; `got` says how many came.
std::int32_t receiveUntil(uni::Socket& socket, std::uint8_t* buffer, std::size_t size, std::uint64_t deadline,
                          std::size_t& got) {
  got = 0;
  while (got < size) {
    const int chunk = static_cast<int>(std::min<std::size_t>(size - got, 1u << 20));
    const int result = socket.receive(buffer + got, chunk, true);
    if (result > 0) {
      got += static_cast<std::size_t>(result);
      continue;
    }
    if (result == 0 || result == uni::failure(uni::Failure::Handle) || result == uni::failure(uni::Failure::Error))
      return kNotConnected;
    std::uint64_t now = 0;
    if (uni::microTime(now) >= deadline) return interfaceCode(uni::Failure::Error);
  }
  return 0;
}

}  // namespace

Header decodeHeader(const std::uint8_t* bytes) {
  return Header{static_cast<std::uint16_t>(getLe(bytes, 2)), static_cast<std::uint16_t>(getLe(bytes + 2, 2)),
                getLe(bytes + 4, 4)};
}

void frameDigest(const std::uint8_t* header, const std::string& payload, std::uint8_t* digest) {
  uni::HashSHA3 hash;
  hash.init(256);
  hash.update(header, kHeaderSize);
  hash.update(payload.data(), payload.size());
  hash.finalize();
  hash.getDigest(digest);
}

std::vector<std::uint8_t> encodeFrame(const Frame& frame) {
  std::vector<std::uint8_t> bytes(kHeaderSize + frame.payload.size() + kDigestSize);
  putLe(bytes.data(), frame.frameId, 2);
  putLe(bytes.data() + 2, frame.command, 2);
  putLe(bytes.data() + 4, static_cast<std::uint32_t>(frame.payload.size()), 4);
  std::copy(frame.payload.begin(), frame.payload.end(), bytes.begin() + kHeaderSize);
  frameDigest(bytes.data(), frame.payload, bytes.data() + kHeaderSize + frame.payload.size());
  return bytes;
}

std::int32_t decodeFrame(const std::uint8_t* bytes, std::size_t size, Frame& frame) {
  if (size < kHeaderSize + kDigestSize) return interfaceCode(uni::Failure::Format);
  const Header header = decodeHeader(bytes);
  if (header.length > kMaxPayload || header.length != size - kHeaderSize - kDigestSize)
    return interfaceCode(uni::Failure::Format);
  std::string payload(reinterpret_cast<const char*>(bytes) + kHeaderSize, header.length);
  std::uint8_t expected[kDigestSize];
  frameDigest(bytes, payload, expected);
  if (!std::equal(expected, expected + kDigestSize, bytes + kHeaderSize + header.length))
    return interfaceCode(uni::Failure::Checksum);
  frame.frameId = header.frameId;
  frame.command = header.command;
  frame.payload = std::move(payload);
  return 0;
}

ReadResult readFrame(uni::Socket& socket, Frame& frame, std::uint64_t deadline) {
  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  if (const std::int32_t code = receiveUntil(socket, header, kHeaderSize, deadline, got); code != 0)
    return {code, got > 0};
  const Header decoded = decodeHeader(header);
  if (decoded.length > kMaxPayload) return {interfaceCode(uni::Failure::Format), true};
  std::string payload(decoded.length, '\0');
  if (const std::int32_t code =
          receiveUntil(socket, reinterpret_cast<std::uint8_t*>(payload.data()), payload.size(), deadline, got);
      code != 0)
    return {code, true};
  std::uint8_t digest[kDigestSize];
  if (const std::int32_t code = receiveUntil(socket, digest, kDigestSize, deadline, got); code != 0)
    return {code, true};
  std::uint8_t expected[kDigestSize];
  frameDigest(header, payload, expected);
  if (!std::equal(expected, expected + kDigestSize, digest)) return {interfaceCode(uni::Failure::Checksum), true};
  frame.frameId = decoded.frameId;
  frame.command = decoded.command;
  frame.payload = std::move(payload);
  return {0, false};
}

std::int32_t writeFrame(uni::Socket& socket, const Frame& frame) {
  const std::vector<std::uint8_t> bytes = encodeFrame(frame);
  const int sent = socket.send(bytes.data(), static_cast<int>(bytes.size()));
  return sent == static_cast<int>(bytes.size()) ? 0 : kNotConnected;
}

}  // namespace korvanet_api::protocol
