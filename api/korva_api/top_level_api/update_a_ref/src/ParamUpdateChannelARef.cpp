// The analog-reference update pass and the calibration PWM command.
#include "ParamUpdateChannelARef.h"

#include <algorithm>
#include <memory>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "IfUpdateARef.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr int kAllChannels = 100000;
constexpr int kChannelGroup = 100001;
constexpr std::size_t kForceARef = 1;  // the analog-reference entry of the forced updates

// Group membership is looked up only for the group selector; a plain index matches nothing but
// itself, and 100000 matches every channel.
bool addressed(const BOARD_PROP& record, int selector, int channel) {
  if (selector == channel || selector == kAllChannels) return true;
  if (selector != kChannelGroup) return false;
  const auto& group = record.ChannelGroups.ARef;
  return std::find(group.begin(), group.end(), static_cast<std::uint32_t>(channel)) != group.end();
}

}  // namespace

int ParamUpdateChannelARef(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateChannelARef", nBoardNo,
                                       nChannelNo);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  // Must come before g_boardProps is indexed.
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  BOARD_PROP& record = g_boardProps[nBoardNo];
  int result = 0;
  const std::uint32_t count = record.FeatureInfo.Board.MaxChannelCountARef;
  // A single index other than 0 ends with result 0 and no update, as the loop skips every channel
  // but 0.
  const bool single = nChannelNo != kAllChannels && nChannelNo != kChannelGroup;
  for (std::uint32_t i = 0; i < count; ++i) {
    const int channel = static_cast<int>(i);
    if (!addressed(record, nChannelNo, channel)) continue;
    // Only analog reference 0 is adjustable.
    if (channel != 0) continue;
    // A reference into the board record, so clearing it below lowers the stored marker itself.
    std::uint8_t& flag = record.UpdateState.ARefChannel[0].UpdateNeeded;
    if (apiConfigState().forceUpdateChannel[kForceARef] || flag == 1) {
      const std::shared_ptr<param_update_a_ref::IfUpdateARef> updater = param_update_a_ref::createUpdateARef(nBoardNo);
      const int r = updater ? updater->updateHardware(nBoardNo, 0) : ERR_BOARD_TYPE_NOT_VALID;
      // A result of 0 or below clears the flag and is not passed on. A forced update that gives a
      // positive result leaves the flag as it was, 0 or 1.
      if (r > 0) {
        result = korva_trace::logResult(trace, r);
      } else {
        // A refused change stays pending for the next update.
        flag = 0;
      }
    }
    if (single) break;
  }
  return result;
}

std::optional<int> ARefSetCalPwm(int nBoardNo, std::int32_t code) {
  // The factory returns empty for a board number outside the records, so no range check is needed
  // here; its exception for an absent board manager passes through to the caller.
  const std::shared_ptr<param_update_a_ref::IfUpdateARef> updater = param_update_a_ref::createUpdateARef(nBoardNo);
  if (!updater) return std::nullopt;
  return updater->setCalPwm(nBoardNo, code);
}
