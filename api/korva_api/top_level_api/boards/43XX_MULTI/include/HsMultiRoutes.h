// Where the chips and FPGA resources of a 43XX_MULTI AI channel sit. Every
// channel has an I2C segment of its own behind a PCA9546 multiplexer
// (8-bit address 0xE0): the four-channel board has one multiplexer on bus
// 0x40000, port = channel; the eight-channel board (version word 0 = 8) a
// second one on bus 0x80000, even channels on the first, odd ones on the
// second, two channels a port. The FPGA keeps the even channels at
// locations 0..3 of half 0 and the odd ones at 4..7 of half 1.
#pragma once
#include <cstdint>

#include "ValueUnit.h"

namespace hs_multi {

struct ChannelRoute {
  std::uint32_t address = 0xE0;
  std::uint32_t busMask = 0;
  std::uint32_t port = 0;
  bool operator==(const ChannelRoute&) const = default;
};

struct location_info {
  int hw_channel_a_h = 0;
  int location = 0;
};

inline constexpr std::uint32_t kMuxAddress = 0xE0;
inline constexpr std::uint32_t kBusLow = 0x40000;
inline constexpr std::uint32_t kBusHigh = 0x80000;

// The variant of a board: version word 0 is 8.
bool isEightChannelBoard(int board);
// 0..3, or 0..7 on the eight-channel board: the channels that have a route.
bool hasRoute(bool eightChannel, int channel);

// For a channel with a route (the caller checks hasRoute first).
ChannelRoute getChannelRoute(bool eightChannel, int channel);
location_info getLocationInfo(bool eightChannel, int channel);

// The PWM code of the excitation supply for a voltage: 0 for 0 V (and for
// a value that is no voltage), else round(((v / 2 + 2.8) / 0.147) * 0.39)
// limited to 0..37, and 40 above 37.
std::uint8_t voltageToPwmCode(const VALUEUNIT& value);

}  // namespace hs_multi
