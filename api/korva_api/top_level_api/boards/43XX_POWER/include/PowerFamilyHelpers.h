// The channel helpers of the 43xx POWER boards: channels 4..7 each have a
// TCA6424 expander behind one port of the PCA9546 multiplexer at 0xE0 on
// bus 0x40000 (channel n on port 7 - n); channels 0..3 have none.
#pragma once
#include <vector>

namespace paramupdateai {

struct PowerChannelMuxPort {
  int address = 0;  // 8-bit form
  int busMask = 0;
  int port = 0;
};

inline constexpr int kPowerMuxAddress = 0xE0;
inline constexpr int kPowerMuxBus = 0x40000;
inline constexpr int kPowerExpanderAddress = 0x44;

PowerChannelMuxPort getPowerChannelMuxPort(int channel);
unsigned muxPortOfChannel(unsigned channel);
bool isExpanderChannel(unsigned channel);
// The channels of the selector (one channel, 100000 all, 100001 the
// group) that have an expander, in the selector's order; empty for a bad
// board or selector.
std::vector<int> getExpanderChannels(int board, int selector);

}  // namespace paramupdateai
