// The CAN bus termination of the 5212 MULTI standard variant.
#include "UpdateCan5212Multi.h"

#include <cstdint>
#include <iterator>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_can {
namespace {

constexpr int kAi0BusExpander = 0;
constexpr std::uint32_t kAi0Bus = 0x10000;
constexpr int kOutputPort = 1;
constexpr std::uint8_t kTerminationOff = 0x08;

}  // namespace

int Korva5212Multi::updateTermination(int board, int channel) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update_can::Korva5212Multi::updateTermination", board, channel);
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const BOARD_PROP& record = g_boardProps[board];
  if (channel < 0 || channel >= static_cast<int>(std::size(record.CanChnProp)))
    return korva_trace::logResult(trace, ERR_CAN_CHANNEL_NOT_VALID);
  std::uint8_t outputs = 0;
  const int read = korva_trace::logResult(
      trace, i2c_generic::PCA9554::GetPCA9554(board, kAi0BusExpander, kAi0Bus, kOutputPort, &outputs));
  if (read > 0) return read;
  if (record.CanChnProp[channel].Termination == 1)
    outputs &= static_cast<std::uint8_t>(~kTerminationOff);
  else
    outputs |= kTerminationOff;
  const int written = korva_trace::logResult(
      trace, i2c_generic::PCA9554::SetPCA9554(board, kAi0BusExpander, kAi0Bus, kOutputPort, outputs));
  return mergeErrorCode(read, written);
}

}  // namespace param_update_can
