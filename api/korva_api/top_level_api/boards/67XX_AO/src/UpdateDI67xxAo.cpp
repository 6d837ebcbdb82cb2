// The discrete channels of the 67xx analog-output boards.
#include "UpdateDI67xxAo.h"

#include <algorithm>
#include <array>

#include "ApiLog.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace paramupdatedi {
namespace {

// Banks A, B and C in use.
std::array<bool, 3> banksInUse(int board) {
  std::array<bool, 3> inUse{};
  const auto channels = discreteChannelRecords(board);
  // Eight channels make a bank and the index is capped at 2: channel 7 gives 0, channel 20 gives
  // 20 / 8 = 2, and a channel from 24 up still counts for the last bank instead of running past
  // the array.
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i].Used == 1) inUse[std::min<std::size_t>(i / 8, 2)] = true;
  return inUse;
}

}  // namespace

int UpdateDI_67xx_ao::updateDio_bus_en(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_67xx_ao::updateDio_bus_en", board);
  const std::array<bool, 3> inUse = banksInUse(board);
  // One bit per bank: channels 7 and 20 in use give 1 | 4 = 5. Bank B shows in this word only, as
  // the two flags passed on are those of A and C.
  const std::uint32_t enables = (inUse[0] ? 1u : 0u) | (inUse[1] ? 2u : 0u) | (inUse[2] ? 4u : 0u);
  return korva_trace::logResult(trace, writeDioBusEnable(board, enables, inUse[0], inUse[2]));
}

int UpdateDI_67xx_ao::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_67xx_ao::updateHardware", board);
  return korva_trace::logResult(trace, updateDio_bus_en(board));
}

// Counts banks, not channels: channels 0 and 1 together give {1, 1}, channels 7 and 20 give {2,
// 1}, and no used channel gives {0, 0}.
std::pair<std::uint32_t, std::uint32_t> UpdateDI_67xx_ao::countActiveDIChannels(int board) {
  const std::array<bool, 3> inUse = banksInUse(board);
  const auto count = static_cast<std::uint32_t>(std::count(inUse.begin(), inUse.end(), true));
  return {count, count > 0 ? 1u : 0u};
}

}  // namespace paramupdatedi
