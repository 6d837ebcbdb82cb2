// What a legacy (Cyclone III) board streams, as a function of what its
// registers hold: which analog channels a scan carries and where, from the
// converter enable bits and the sample resolution, and the scan rate of the
// direct-division clock. The library's scan descriptor and the simulated
// board function both answer from here, so the layout a host reads and the
// bytes a board writes cannot part.
#pragma once
#include <cstdint>
#include <vector>

namespace legacy_scan {

// At 16 bits a converter serves a channel pair, otherwise one channel.
inline constexpr std::uint32_t channelsPerConverter(std::uint32_t resolution) { return resolution == 16 ? 2 : 1; }

// The converter enable bits for the channels whose bits are set in
// `usedChannels` (bit i: channel i).
std::uint64_t converterBits(std::uint64_t usedChannels, std::uint32_t resolution);

// One channel's place in the scan, in bits from the scan's start.
struct AnalogSlot {
  std::uint32_t channel = 0;
  std::uint32_t bitOffset = 0;
  std::uint32_t bitSize = 0;
  bool operator==(const AnalogSlot&) const = default;
};

// The slot's bits within its 32-bit word, as the simulator's scan entries
// carry them.
inline std::uint64_t wordMask(const AnalogSlot& slot) {
  const std::uint64_t bits = slot.bitSize >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << slot.bitSize) - 1;
  return bits << (slot.bitOffset % 32);
}

struct AnalogLayout {
  // In channel order.
  std::vector<AnalogSlot> slots;
  // The bits the analog part takes: whole 32-bit words.
  std::uint32_t bits = 0;
};

// The analog part of a scan for the enabled converters of a board with
// `channelCount` channels. Every enabled converter takes one 32-bit word:
// at 16 bits both channels of its pair (the partner beyond the board's last
// channel keeps its half word empty), at 24 bits its channel in the upper
// three bytes, at any other resolution its channel from the word's start
// with that many bits. Bits beyond the board's converters are ignored.
AnalogLayout analogLayout(std::uint64_t converterBits, std::uint32_t resolution, std::uint32_t channelCount);

// The clock the division starts from where the board's description names
// none.
inline constexpr std::uint32_t kDefaultBaseClock = 200000000u;

// The registers of the direct-division clock: the divider's integer part
// and the cycle of longer periods (interval, denominator, numerator).
struct DirectDivision {
  std::uint32_t baseClock = 0;
  std::uint32_t divider = 0;
  std::uint32_t interval = 0;
  std::uint32_t denominator = 0;
  std::uint32_t numerator = 0;
};

// The BAR 1 register of the converter skipper, which keeps one sample in
// (value + 1), by the board's archetype.
inline constexpr std::uint32_t skipperRegister(std::int32_t archetype) {
  return archetype == 2 || archetype == 3 || archetype == 4 || (archetype >= 14 && archetype <= 22) ? 0xFC : 0x144;
}

// The converter rate the division reaches in Hz (whole hertz); 0 without
// a divider.
double reachedRate(const DirectDivision& clock);

}  // namespace legacy_scan
