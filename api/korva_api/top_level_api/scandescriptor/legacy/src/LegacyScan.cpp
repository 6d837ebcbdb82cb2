/*
 * Turns used channels into converter enable bits, and those bits back into the word-by-word analog
 * layout. Both directions take the channels per converter from the same helper, so they must be
 * given the same resolution. The clock arithmetic stands apart and works on whole numbers.
 */
#include "LegacyScan.h"

namespace legacy_scan {

std::uint64_t converterBits(std::uint64_t usedChannels, std::uint32_t resolution) {
  const std::uint32_t per = channelsPerConverter(resolution);
  std::uint64_t bits = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if ((usedChannels >> i) & 1u) bits |= std::uint64_t{1} << (i / per);
  return bits;
}

AnalogLayout analogLayout(std::uint64_t converterBits, std::uint32_t resolution, std::uint32_t channelCount) {
  AnalogLayout layout;
  const std::uint32_t per = channelsPerConverter(resolution);
  for (std::uint32_t k = 0; k < 64 && k * per < channelCount; ++k) {
    if (((converterBits >> k) & 1u) == 0) continue;
    if (per == 2) {
      for (std::uint32_t c = 2 * k; c <= 2 * k + 1 && c < channelCount; ++c)
        layout.slots.push_back({c, layout.bits + 16 * (c - 2 * k), 16});
    } else {
      // A 24-bit sample lies in the upper three bytes of its word.
      layout.slots.push_back({k, resolution == 24 ? layout.bits + 8 : layout.bits, resolution});
    }
    // Only enabled converters advance the scan. With three channels at 16 bits and only converter
    // 1 enabled, channel 2 lies at bit 0 and the scan is still 32 bits.
    layout.bits += 32;
  }
  return layout;
}

double reachedRate(const DirectDivision& clock) {
  if (clock.divider == 0) return 0.0;
  // The longer periods of the cycle take their share off the base clock.
  std::uint64_t lost = 0;
  if (clock.denominator != 0) {
    // Base 200000000, divider 1000, interval 1, denominator 1 and numerator 0 give m = 1 and lost
    // = 200000000 / 1001 = 199800, so the rate is 199800200 / 1000 = 199800.
    const std::uint64_t m = std::uint64_t{clock.interval} * clock.denominator + clock.numerator;
    lost = std::uint64_t{clock.baseClock} * clock.denominator / (clock.denominator + std::uint64_t{clock.divider} * m);
  }
  const std::uint64_t base = clock.baseClock;
  return static_cast<double>((base > lost ? base - lost : 0) / clock.divider);
}

}  // namespace legacy_scan
