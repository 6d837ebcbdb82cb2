// The received side of a simulated board's UART: the bytes of its UART data
// file (timed records or NMEA time steps of BoardSimulationInfo) played by
// the time since the start, as the board writes them into its frame ring:
// the raw 8-byte frames of the DMA-UART. One player for the library's
// simulation and for the simulated PCI function, so both receive the same.
//
// Raw frame of one byte:
//   word 0  ((S << 8) | byte) cut to 32 bits, S the string's time stamp in
//           microseconds rounded down to a whole second (its bits above
//           the low 24 are lost: S wraps every 16.777216 s)
//   word 1  the byte's own time in microseconds, cut to 32 bits; the bytes
//           of one string lie 2 µs apart
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "BoardSimulationInfo.h"

namespace sim {

inline constexpr std::uint64_t kUartByteStepUs = 2;

struct UartRawFrame {
  std::uint32_t word0;
  std::uint32_t word1;
};

// The frame of a byte received at `timeUs` in a string stamped `stampUs`.
UartRawFrame uartRawFrame(std::uint8_t byte, std::uint64_t timeUs, std::uint64_t stampUs);

// Whether the entry has UART data to play.
bool hasUartData(const BoardSimulationInfo& info);

// Hands each string due by `elapsedUs` to `take` (its bytes, the time of
// its first byte, its stamp), in order, and moves past it; the position is
// kept in the entry (uartPlaybackPosition, uartPlaybackOffset), a pass of
// the data ends with its last string and the next pass follows. A string
// `take` refuses (no room) waits for the next call: the answer is then
// false.
using UartStringTake = std::function<bool(const std::string& bytes, std::uint64_t dueUs, std::uint64_t stampUs)>;
bool playUartData(BoardSimulationInfo& info, std::uint64_t elapsedUs, const UartStringTake& take);

// Back to the data's first string with the time 0 at the start.
void rewindUartData(BoardSimulationInfo& info);

}  // namespace sim
