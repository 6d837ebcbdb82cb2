// The received-frame record of the CAN FD board as its frame DMA writes it
// into the asynchronous ring: the 80-byte raw frame of a transmit buffer
// (twenty little-endian words; see CanFDFrame.h for the frame words) with
// the receiving port in bits 28..31 of word 0 and the reception time in
// word 2 (nanoseconds) and word 3 (seconds). The library's simulation and
// the simulated PCI function stamp records with the same code.
#pragma once
#include <cstddef>
#include <cstdint>

namespace can {

inline constexpr std::size_t kCanFdRecordBytes = 80;
inline constexpr unsigned kCanFdRecordPortShift = 28;

// The port bits of word 0 (0..15); the other bits stay.
void setCanFdRecordPort(std::uint8_t* record, std::uint32_t port);
// Words 2 and 3.
void setCanFdRecordTime(std::uint8_t* record, std::uint32_t seconds, std::uint32_t nanoseconds);

}  // namespace can
