// The frame of the node protocol (docs/korvanet-protocol.md): an 8-byte
// little-endian header (frame id, command, payload length), the payload
// and the 32-byte frame digest over both. One codec for the explorer's
// remote node and the project's test node. The digest catches damage, it
// does not tell who sent a frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uni {
class Socket;
class TCPSocket;
}  // namespace uni

namespace korvanet_api::protocol {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kDigestSize = 32;
// A longer announced payload is refused before anything is allocated.
inline constexpr std::uint32_t kMaxPayload = 16u * 1024 * 1024;
// Set in the command of an answer.
inline constexpr std::uint16_t kAnswer = 0x8000;
inline constexpr int kDefaultBasePort = 9237;
inline constexpr const char* kConfigGroup = "224.1.1.1";

namespace command {
// Discovery over UDP B: a request (empty payload), answered with 0x9001
// and the node's NetBase, and the announcement a starting node sends.
inline constexpr std::uint16_t kDiscover = 0x1001;
inline constexpr std::uint16_t kAnnounce = 0x1002;
// A log record a node sends over its log connection to the client's TCP
// port B + 2: <Log Severity="info">text</Log>.
inline constexpr std::uint16_t kLog = 0x1200;
inline constexpr std::uint16_t kStructRead = 0x1101;
inline constexpr std::uint16_t kStructWrite = 0x1102;
inline constexpr std::uint16_t kXmlRead = 0x1103;
inline constexpr std::uint16_t kXmlWrite = 0x1104;
inline constexpr std::uint16_t kIntRead = 0x1105;
inline constexpr std::uint16_t kIntWrite = 0x1106;
inline constexpr std::uint16_t kNodeInfo = 0x1110;
inline constexpr std::uint16_t kRename = 0x1120;
inline constexpr std::uint16_t kRestartServer = 0x13B0;
inline constexpr std::uint16_t kReboot = 0x13B1;
inline constexpr std::uint16_t kIpConfig = 0x13BB;
inline constexpr std::uint16_t kGetDateTime = 0x1500;
inline constexpr std::uint16_t kSetDateTime = 0x1501;
}  // namespace command

struct Frame {
  std::uint16_t frameId = 0;
  std::uint16_t command = 0;
  std::string payload;
};

struct Header {
  std::uint16_t frameId = 0;
  std::uint16_t command = 0;
  std::uint32_t length = 0;
};

Header decodeHeader(const std::uint8_t* bytes);
// Header, payload and digest, ready to send.
std::vector<std::uint8_t> encodeFrame(const Frame& frame);
// The digest of a header and the size bytes of its payload.
void frameDigest(const std::uint8_t* header, const void* payload, std::size_t size, std::uint8_t* digest);

// One whole frame in a buffer (a datagram): 0, 700015 for a length that
// is above kMaxPayload or does not fit the buffer, 700019 for a digest
// that does not match.
std::int32_t decodeFrame(const std::uint8_t* bytes, std::size_t size, Frame& frame);

// Results of readFrame, in the node library's interface form.
// 0: a frame; 700002 the peer closed or the socket is not open; 700009 no
// complete frame before the deadline; 700015 a payload above kMaxPayload;
// 700019 a digest that does not match. After anything but 0 and a
// deadline passed before the first byte, the stream's framing is lost and
// the caller closes the connection.
struct ReadResult {
  std::int32_t code = 0;
  // Some bytes of the frame had come when it failed.
  bool midFrame = false;
};
// deadline: a uni::microTime reading. The socket needs a short receive
// time-out so that the deadline is looked at.
ReadResult readFrame(uni::Socket& socket, Frame& frame, std::uint64_t deadline);
// 0, or 700002 when the frame could not be sent whole. The same bytes as
// encodeFrame, sent from the frame itself without a copy; a long payload
// goes out before its digest is computed, so that the peer hashes it
// meanwhile. A long frame takes two sends: writers of one socket take
// turns around the whole call (the remote node's request lock does).
std::int32_t writeFrame(uni::TCPSocket& socket, const Frame& frame);

}  // namespace korvanet_api::protocol
