// The bus termination of the CAN boards.
#include "UpdateCanKorvaCan.h"

#include <cstdint>
#include <iterator>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_can {
namespace {

// 0x38 | 3 = 0x3B on the base-board bus.
constexpr int kTerminationExpander = 3;
constexpr std::uint32_t kBaseBoardBus = 0x4000000;

}  // namespace

// Only a Termination of exactly 1 switches on; any other value, a no-support marker included, sets
// the bit and switches off. Channel 3 off with 0x05 read writes 0x0D; channel 1 on with 0xFF read
// writes 0xFD.
int KorvaCan::updateTermination(int board, int channel) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update_can::KorvaCan::updateTermination", board, channel);
  // Has to come before the record is taken, since board indexes the array directly.
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const BOARD_PROP& record = g_boardProps[board];
  // Guards both the array index and the shift below, where a larger channel would lose its bit in
  // the cast to a byte.
  if (channel < 0 || channel >= static_cast<int>(std::size(record.CanChnProp)))
    return korva_trace::logResult(trace, ERR_CAN_CHANNEL_NOT_VALID);
  // 0 terminates.
  return korva_trace::logResult(
      trace, setPCA9554Outputs(board, kTerminationExpander, kBaseBoardBus, static_cast<std::uint8_t>(1u << channel),
                               record.CanChnProp[channel].Termination != 1));
}

}  // namespace param_update_can
