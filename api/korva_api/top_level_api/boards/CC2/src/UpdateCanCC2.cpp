// The bus termination of the second-generation chassis controller.
#include "UpdateCanCC2.h"

#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_can {
namespace {

// Switches one CAN channel's bus termination by reading a register shared by four channels,
// changing a single bit and writing it back. The setting comes from the global board record, so
// Termination must be stored there before the call. A refused board number, a failed read and a
// failed write each end the call with their own logged result.
constexpr int kBar1 = 1;
constexpr int kTerminationRegister = 0x602C;
constexpr int kChannels = 4;

}  // namespace

int ChassisController2::updateTermination(int board, int channel) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update_can::ChassisController2::updateTermination", board, channel);
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  std::uint32_t value = 0;
  // A failed read ends the call here, because writing back an unread value would overwrite the
  // other channels' bits.
  if (!RtReadRegisterChecked(board, kBar1, kTerminationRegister, value)) {
    KORVA_TRACE_LOG(trace, LogOnError, "reading the CAN termination register 0x602C failed");
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  if (channel >= 0 && channel < kChannels) {
    // Channel 2 gives bit 8 x 2 + 4 = 20, the mask 0x00100000. The setting must be exactly 1 to
    // switch on; any other value clears the bit.
    const std::uint32_t bit = 1u << (8 * channel + 4);
    if (g_boardProps[board].CanChnProp[channel].Termination == 1)
      value |= bit;
    else
      value &= ~bit;
  }
  if (!RtWriteRegister(board, kBar1, kTerminationRegister, value)) {
    KORVA_TRACE_LOG(trace, LogOnError, "writing the CAN termination register 0x602C failed");
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  return korva_trace::logResult(trace, ERR_NONE);
}

}  // namespace param_update_can
