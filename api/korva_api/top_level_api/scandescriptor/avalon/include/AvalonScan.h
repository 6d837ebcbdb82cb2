// What an Avalon board streams, as a function of what its registers hold:
// the ADC enable mask (two bits per channel, the sample format) and the
// analog part of a scan it gives, the samples one after the other bit for
// bit in channel order. The library's ADC-enable updater and scan
// descriptor and the simulated board function all answer from here, so the
// layout a host reads and the bytes a board writes cannot part.
#pragma once
#include <cstdint>

#include "LegacyScan.h"

namespace avalon_scan {

// The format code of a sample width (16: 2, 24: 1, 32: 3; any other: 0),
// and the width of a code (0 for 0).
std::uint32_t formatCode(std::uint32_t resolution);
std::uint32_t resolutionOfCode(std::uint32_t code);

// The enable mask for the channels whose bits are set in `usedChannels`
// (bit i: channel i) among the first `channelCount` (at most 32).
std::uint64_t adcEnableMask(std::uint64_t usedChannels, std::uint32_t resolution, std::uint32_t channelCount);

// The analog part of the scan of a board with `channelCount` channels
// (at most 32) whose enable mask is `mask`: each enabled channel its
// format's width from the bit after the one before; `bits` the bits they
// take (not rounded).
legacy_scan::AnalogLayout analogLayout(std::uint64_t mask, std::uint32_t channelCount);

}  // namespace avalon_scan
