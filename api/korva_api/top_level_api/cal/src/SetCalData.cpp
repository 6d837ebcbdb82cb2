// The per-channel calibration driver of the update paths: every used AI
// channel of the selection gets its FPGA scaling from the board's
// calibration access.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "CalAccess.h"
#include "ErrorMerge.h"
#include "FpgaLinearScaling.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace fpga_linear_scaling {
namespace {

// These two selectors lie far above the 32 channel numbers, so they cannot be mistaken for a
// channel.
constexpr int kCalDataAllChannels = 100000;
constexpr int kCalDataChannelGroup = 100001;
// The board record holds 32 AI channels.
constexpr std::uint32_t kCalDataChannels = 32;
// Channels in either of these two modes are passed over with success.
constexpr std::uint32_t kCalDataModeCan = 12;
constexpr std::uint32_t kCalDataModeOff = 55;

}  // namespace

// A selector calls this function again for each of its channels; a single number does the work
// itself.
int SetCalData(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "fpga_linear_scaling::SetCalData",
                                       nBoardNo, nChannelNo);
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Call");
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_PROP& record = g_boardProps[nBoardNo];
  if (nChannelNo == kCalDataAllChannels || nChannelNo == kCalDataChannelGroup) {
    int result = 0;
    // A failing channel does not stop the others; its code is merged into the common result.
    const auto each = [&](std::uint32_t channel) {
      result = mergeErrorCode(result,
                              korva_trace::logResult(trace, SetCalData(nBoardNo, static_cast<std::int32_t>(channel))));
    };
    if (nChannelNo == kCalDataAllChannels) {
      // Capped so that a larger declared count does not lead past the 32 channel records.
      const std::uint32_t count = std::min(record.FeatureInfo.Declared.AI, kCalDataChannels);
      for (std::uint32_t channel = 0; channel < count; ++channel) each(channel);
    } else {
      // Group entries are not checked here; one of 32 or more yields the channel error from the
      // call for that channel.
      for (std::uint32_t channel : record.ChannelGroups.AI) each(channel);
    }
    return result;
  }
  if (nChannelNo < 0 || static_cast<std::uint32_t>(nChannelNo) >= kCalDataChannels)
    return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);

  const BOARD_AI_CHANNEL_PROP& prop = record.AiChnProp[nChannelNo];
  // Tested before the backends are fetched, so a board whose channels are all unused succeeds even
  // without calibration access.
  if (prop.Used == 0 || prop.Mode == kCalDataModeCan || prop.Mode == kCalDataModeOff) return 0;
  const auto backends = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getBackends();
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  if (!access) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const int result = mergeErrorCode(0, korva_trace::logResult(trace, access->writeCalData(nBoardNo, nChannelNo)));
  // A positive code returns at once, without the closing log entry.
  if (result > 0) return result;
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Caldata setting done");
  return result;
}

}  // namespace fpga_linear_scaling
