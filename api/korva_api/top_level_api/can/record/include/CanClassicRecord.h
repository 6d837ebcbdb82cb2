// The record of one received classic CAN frame as the board's frame DMA
// writes it into the asynchronous ring, 32 bytes of little-endian words:
//   word 0  the identifier: a standard one in bits 28..18, or with bit 30
//           (extended) set a 29-bit one in bits 28..0; bit 29 remote
//   word 1  the receiving port as one set bit of bits 28..31 (port 0 bit
//           28), the data length in bits 24..27, the status in bits 0..23
//   word 2  the time stamp: the low 32 bits of the port's counter
//   +12     the data bytes, last byte first
// One encoder for every writer of such records: the library's simulation
// and the simulated PCI function.
#pragma once
#include <cstddef>
#include <cstdint>

namespace can {

inline constexpr std::size_t kClassicRecordBytes = 32;
inline constexpr std::uint32_t kClassicRecordExtended = 1u << 30;
inline constexpr std::uint32_t kClassicRecordRemote = 1u << 29;
inline constexpr std::uint32_t kClassicRecordDataBytes = 8;

struct ClassicRecordFrame {
  int port = 0;  // 0..3
  std::uint32_t id = 0;
  bool extended = false;
  bool remote = false;
  std::uint32_t length = 0;            // more than 8 keeps the first 8 bytes
  const std::uint8_t* data = nullptr;  // `length` bytes, or null for none
  std::uint32_t timeStamp = 0;
};

// Writes the whole record; false (nothing written) for a port outside 0..3.
bool encodeClassicRecord(const ClassicRecordFrame& frame, std::uint8_t* record);

}  // namespace can
