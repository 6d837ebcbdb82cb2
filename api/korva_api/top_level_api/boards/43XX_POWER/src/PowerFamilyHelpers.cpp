// The channel helpers of the 43xx POWER boards.
#include "PowerFamilyHelpers.h"

#include <algorithm>
#include <cstdint>

#include "AiChannelAccess.h"

namespace paramupdateai {

PowerChannelMuxPort getPowerChannelMuxPort(int channel) { return {kPowerMuxAddress, kPowerMuxBus, 7 - channel}; }

unsigned muxPortOfChannel(unsigned channel) { return 7u - channel; }

bool isExpanderChannel(unsigned channel) { return channel - 4u < 4u; }

std::vector<int> getExpanderChannels(int board, int selector) {
  std::vector<std::int32_t> channels;
  // A bad board or selector leaves the list empty: nothing to address.
  (void)expandAIChannelList(channels, board, selector);
  channels.erase(std::remove_if(channels.begin(), channels.end(),
                                [](std::int32_t c) { return !isExpanderChannel(static_cast<unsigned>(c)); }),
                 channels.end());
  return {channels.begin(), channels.end()};
}

}  // namespace paramupdateai
