// The discrete channels of the CAN FD boards.
#include "UpdateDI_CANFD.h"

#include "ApiLog.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace paramupdatedi {

int UpdateDI_CANFD::updateDio_bus_en(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_CANFD::updateDio_bus_en", board);
  constexpr std::size_t kBanks = 8;
  constexpr std::uint32_t kSecondBusFrom = 32;
  std::uint32_t enables = 0;
  std::uint32_t used = 0;
  const auto channels = discreteChannelRecords(board);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i].Used != 1) continue;
    ++used;
    if (i / 8 < kBanks) enables |= 1u << (i / 8);
  }
  return korva_trace::logResult(trace, writeDioBusEnable(board, enables, used > 0, used >= kSecondBusFrom));
}

int UpdateDI_CANFD::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_CANFD::updateHardware", board);
  return korva_trace::logResult(trace, updateDio_bus_en(board));
}

std::pair<std::uint32_t, std::uint32_t> UpdateDI_CANFD::countActiveDIChannels(int board) {
  const std::uint32_t count = countDioBusFlags(board);
  return {count, count > 0 ? 1u : 0u};
}

}  // namespace paramupdatedi
