// The CAN bus termination of the 5212 MULTI standard variant.
#include "UpdateCan5212Multi.h"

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

// Switches the CAN termination through one output pin of an expander on AI0's bus, after checking
// both indexes against the property arrays.
constexpr int kAi0BusExpander = 0;
constexpr std::uint32_t kAi0Bus = 0x10000;
// Mask of bit 3, the one pin to be changed.
constexpr std::uint8_t kTerminationOff = 0x08;

}  // namespace

// The channel selects only the record that is read; the pin is the same for each channel. A
// Termination of 1 drives it low, and any other value drives it high, which leaves the bus
// unterminated.
int Korva5212Multi::updateTermination(int board, int channel) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update_can::Korva5212Multi::updateTermination", board, channel);
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const BOARD_PROP& record = g_boardProps[board];
  if (channel < 0 || channel >= static_cast<int>(std::size(record.CanChnProp)))
    return korva_trace::logResult(trace, ERR_CAN_CHANNEL_NOT_VALID);
  // 0 terminates.
  return korva_trace::logResult(trace, setPCA9554Outputs(board, kAi0BusExpander, kAi0Bus, kTerminationOff,
                                                         record.CanChnProp[channel].Termination != 1));
}

}  // namespace param_update_can
