// The AI update pass: the flagged channels to the board's AI channel
// updater, the wait for the slowest channel, the post-update step and the
// updater's finish.
#include "paramupdateai.h"

#include <algorithm>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

constexpr std::uint32_t kUpdateEntryCount = 32;

bool isAddressed(const BOARD_PROP& record, int selector, std::uint32_t channel) {
  if (selector == kAllAiChannels) return true;
  if (selector == kAiChannelGroup) {
    const auto& group = record.ChannelGroups.AI;
    return std::find(group.begin(), group.end(), channel) != group.end();
  }
  return selector >= 0 && static_cast<std::uint32_t>(selector) == channel;
}

std::shared_ptr<IfChannelUpdate> boardUpdater(int board) {
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getChannelUpdateAI() : nullptr;
}

}  // namespace

int ParamUpdateChannelAI(int board, int selector) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::ParamUpdateChannelAI",
                                           board, selector);
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  BOARD_PROP& record = g_boardProps[board];
  const std::uint32_t installed = record.FeatureInfo.Declared.AI;
  if (installed == 0) return ERR_NONE;
  const std::shared_ptr<IfChannelUpdate> updater = boardUpdater(board);
  if (!updater) return record.FeatureInfo.Board.MaxChannelCountAI == 0 ? ERR_NONE : ERR_BOARD_TYPE_NOT_VALID;
  if (updater->getBoardIndex() != board) return ERR_BOARD_TYPE_NOT_VALID;

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Start Update Loop");
  const bool forced = apiConfigState().forceUpdateChannel[0];
  const bool singleChannel = selector != kAllAiChannels && selector != kAiChannelGroup;
  int result = ERR_NONE;
  bool postUpdateNeeded = false;
  std::uint32_t longestWait = 0;
  for (std::uint32_t i = 0; i < installed; ++i) {
    if (!isAddressed(record, selector, i) || i >= kUpdateEntryCount) continue;
    BOARD_CHANNEL_UPDATE_ENTRY& entry = record.UpdateState.AiChannel[i];
    const int channel = static_cast<int>(i);
    if ((forced || entry.UpdateNeeded == 1) &&
        (record.AiChnProp[i].Used != 0 || updater->needsUnusedChannelUpdate(channel))) {
      int channelResult = korva_trace::logResult(trace, updater->updateChannel(channel));
      channelResult = mergeErrorCode(channelResult, korva_trace::logResult(trace, updater->updateSpecialGain(channel)));
      channelResult =
          mergeErrorCode(channelResult, korva_trace::logResult(trace, updater->updateSpecialOffset(channel)));
      result = mergeErrorCode(result, channelResult);
      // A channel that failed keeps its flag: the next pass tries again.
      if (channelResult <= 0) entry.UpdateNeeded = 0;
      postUpdateNeeded = postUpdateNeeded || entry.PostUpdateNeeded != 0;
      longestWait = std::max(longestWait, static_cast<std::uint32_t>(entry.PostUpdateWaitMs));
    }
    if (singleChannel && static_cast<std::uint32_t>(selector) == i) break;
  }

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Start Post - Update Loop uint32 PostUpdateNeeded = 0x{:08X},",
                  postUpdateNeeded ? 1u : 0u);
  if (postUpdateNeeded) {
    korva::waitClock().sleepMs(longestWait);
    for (std::uint32_t j = 0; j < installed && j < kUpdateEntryCount; ++j) {
      BOARD_CHANNEL_UPDATE_ENTRY& entry = record.UpdateState.AiChannel[j];
      if (!isAddressed(record, selector, j) || entry.PostUpdateNeeded == 0) continue;
      result = mergeErrorCode(result, korva_trace::logResult(trace, updater->postUpdateChannel(static_cast<int>(j))));
      entry.PostUpdateNeeded = 0;
      entry.PostUpdateWaitMs = 0;
    }
    korva::waitClock().sleepMs(longestWait);
  }
  result = mergeErrorCode(result, korva_trace::logResult(trace, updater->finalizeUpdate()));
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Done  int ReturnError = {},", result);
  return result;
}

int resetChannelUpdater(int board) {
  const std::shared_ptr<IfChannelUpdate> updater = boardUpdater(board);
  if (!updater || updater->getBoardIndex() != board) return ERR_BOARD_TYPE_NOT_VALID;
  return updater->resetUpdater();
}

}  // namespace paramupdateai
