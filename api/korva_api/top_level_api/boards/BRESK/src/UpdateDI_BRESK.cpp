// The discrete channels of the Bresk I/O modules.
#include "UpdateDI_BRESK.h"

#include "ApiLog.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace paramupdatedi {

// Folds the channel records into one enable bit per bank of eight. Only a Used byte of exactly 1
// counts: channel 9 alone gives 2, channels 7 and 15 give 3, and a Used byte of 2 enables nothing.
int UpdateDI_BRESK::updateDio_bus_en(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_BRESK::updateDio_bus_en", board);
  bool bankA = false;
  bool bankB = false;
  const auto channels = discreteChannelRecords(board);
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i].Used == 1) (i < 8 ? bankA : bankB) = true;
  const std::uint32_t enables = (bankA ? 1u : 0u) | (bankB ? 2u : 0u);
  return korva_trace::logResult(trace, writeDioBusEnable(board, enables, bankA, bankB));
}

int UpdateDI_BRESK::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_BRESK::updateHardware", board);
  return korva_trace::logResult(trace, updateDio_bus_en(board));
}

// Counts the banks' flags, not the channels, so it depends on updateDio_bus_en having run for the
// current records. Channels 7 and 15 in use give {2, 1}.
std::pair<std::uint32_t, std::uint32_t> UpdateDI_BRESK::countActiveDIChannels(int board) {
  const std::uint32_t count = countDioBusFlags(board);
  return {count, count > 0 ? 1u : 0u};
}

}  // namespace paramupdatedi
