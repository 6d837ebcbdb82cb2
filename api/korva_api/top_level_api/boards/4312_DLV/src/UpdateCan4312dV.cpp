// The CAN termination of the 4312 dLV boards.
#include "UpdateCan4312dV.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "Expander4312dLV.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_can {

// Takes no termination value: composeImage reads it from the record, which must hold the new
// setting before this call.
int Korva4312dV::updateTermination(int board, int channel) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update_can::Korva4312dV::updateTermination", board, channel);
  // The board is tested first because the channel limit is read from its table entry. The channel
  // is known not to be negative when it is cast.
  if (board < 0 || board >= kBoardPropCount || channel < 0 ||
      static_cast<std::uint32_t>(channel) >= g_boardProps[board].FeatureInfo.Board.MaxChannelCountCAN)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // The write covers the LED outputs as well, so the last bits are sent along to keep the colour.
  return mergeErrorCode(
      0, korva_trace::logResult(trace, expander_4312::writeImage(board, expander_4312::lastLedBits(board))));
}

}  // namespace param_update_can
