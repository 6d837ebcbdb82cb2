// The discrete channels of the 52xx LV ACC boards.
#include "UpdateDI52xxLvAcc.h"

#include <algorithm>
#include <array>

#include "ApiLog.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdatedi {

// One used channel is enough to set all three low bits (7); with none in use, or no records at
// all, 0 is written. The bits do not follow the banks that countActiveDIChannels tells apart.
int UpdateDI_52xx_LV_ACC::updateReg_DIO_BUS_EN(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_52xx_LV_ACC::updateReg_DIO_BUS_EN", board);
  const auto channels = discreteChannelRecords(board);
  const bool used =
      std::any_of(channels.begin(), channels.end(), [](const BOARD_DI_CHANNEL_PROP& c) { return c.Used != 0; });
  return korva_trace::logResult(trace, writeDioBusEnable(board, used ? 7u : 0u, used, false));
}

int UpdateDI_52xx_LV_ACC::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_52xx_LV_ACC::updateHardware", board);
  return korva_trace::logResult(trace, updateReg_DIO_BUS_EN(board));
}

// The first value counts banks of six with a channel in use, not channels; the second is 1 as soon
// as there is one. Channels 0, 5 and 7 in use fall into banks 0, 0 and 1, which gives {2, 1}.
std::pair<std::uint32_t, std::uint32_t> UpdateDI_52xx_LV_ACC::countActiveDIChannels(int board) {
  constexpr std::size_t kChannelsPerBank = 6;
  std::array<bool, 3> inUse{};
  const auto channels = discreteChannelRecords(board);
  // Indexes from 18 up are counted with the last bank, which keeps the array access in range.
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i].Used == 1) inUse[std::min(i / kChannelsPerBank, inUse.size() - 1)] = true;
  const auto count = static_cast<std::uint32_t>(std::count(inUse.begin(), inUse.end(), true));
  return {count, count > 0 ? 1u : 0u};
}

}  // namespace paramupdatedi
