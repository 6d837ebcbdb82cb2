// The TEDS bridges of the 5212 MULTI boards, one on each channel's bus.
#include "TEDSHWAccess_5212multi.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "I2CBus.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {

// Accepts a channel for TEDS access only if getI2CBusMask finds a bus for it; a zero mask becomes
// ERR_AI_CHANNEL_NOT_VALID.
int TEDSHWAccess_5212multi::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_5212multi::prepareHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  if (getI2CBusMask(board, channel) == 0) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  return 0;
}

// Zero means "no bus". Channels 0 to 7 are looked up; a negative number converted to unsigned is
// above 7 and also gives 0. The board plays no part.
std::int32_t TEDSHWAccess_5212multi::getI2CBusMask(std::uint32_t, std::uint32_t channel) {
  return channel > 7 ? 0 : static_cast<std::int32_t>(I2C_GetChnClkSourceMask(static_cast<int>(channel)));
}

}  // namespace teds
