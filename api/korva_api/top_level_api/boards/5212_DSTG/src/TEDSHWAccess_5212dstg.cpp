// The TEDS line selection of the 5212 dSTG boards.
#include "TEDSHWAccess_5212dstg.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "I2CBus.h"
#include "TedsLines5212.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

// Selects a channel's TEDS line by rewriting the top three bits of the common expander on the
// base-board bus, then waits for the line to settle.
constexpr std::uint32_t kLines = 8;
constexpr std::uint8_t kKeptBits = 0x1F;  // bits 0..4 are not the line selection
constexpr unsigned kLineShift = 5;

}  // namespace

int TEDSHWAccess_5212dstg::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  const int boardno = static_cast<int>(board);
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_5212dstg::prepareHardware", boardno,
                                       static_cast<int>(channel));
  // Refused before any bus traffic or wait: channel 8 shifted by 5 would be 0x100, outside the
  // byte.
  if (channel >= kLines) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  bool read = false;
  const int result = lines5212::rewriteCommonExpander(trace, boardno, read, [channel](std::uint8_t b) {
    // Channel 5 with 0x3F read gives 0xA0 | 0x1F = 0xBF.
    return static_cast<int>(channel << kLineShift) | (b & kKeptBits);
  });
  // Waits even after a failed rewrite, whose code is still returned.
  korva::waitClock().sleepMs(lines5212::kSettleMs);
  return result;
}

std::int32_t TEDSHWAccess_5212dstg::getI2CBusMask(std::uint32_t, std::uint32_t) {
  return static_cast<std::int32_t>(I2C_GetBaseBoardBusMask());
}

}  // namespace teds
