// The Avalon boards' analog scan layout.
#include "AvalonScan.h"

#include <algorithm>

namespace avalon_scan {
namespace {
// A 64-bit mask holds two bits for each of 32 channels; a channel beyond that would shift past its
// end.
constexpr std::uint32_t kMaxChannels = 32;
}  // namespace

std::uint32_t formatCode(std::uint32_t resolution) {
  switch (resolution) {
    case 16:
      return 2;
    case 24:
      return 1;
    case 32:
      return 3;
    default:
      return 0;
  }
}

std::uint32_t resolutionOfCode(std::uint32_t code) {
  switch (code) {
    case 1:
      return 24;
    case 2:
      return 16;
    case 3:
      return 32;
    default:
      return 0;
  }
}

// An unknown resolution has code 0, so the mask stays empty and analogLayout finds no slots.
// Channels 0 and 2 at 24 bits (code 1) give 1 | 1 << 4 = 0x11.
std::uint64_t adcEnableMask(std::uint64_t usedChannels, std::uint32_t resolution, std::uint32_t channelCount) {
  const std::uint64_t code = formatCode(resolution);
  std::uint64_t mask = 0;
  for (std::uint32_t i = 0; i < std::min(channelCount, kMaxChannels); ++i)
    if ((usedChannels >> i) & 1) mask |= code << (2 * i);
  return mask;
}

legacy_scan::AnalogLayout analogLayout(std::uint64_t mask, std::uint32_t channelCount) {
  legacy_scan::AnalogLayout layout;
  for (std::uint32_t i = 0; i < std::min(channelCount, kMaxChannels); ++i) {
    const std::uint32_t bits = resolutionOfCode((mask >> (2 * i)) & 3);
    // A disabled channel takes no room: mask 0x11 puts channel 0 at bit 0, channel 2 at bit 24 and
    // ends at 48 bits.
    if (bits == 0) continue;
    layout.slots.push_back({i, layout.bits, bits});
    layout.bits += bits;
  }
  return layout;
}

}  // namespace avalon_scan
