// The discrete update pass.
#include "ParamUpdateChannelDi.h"

#include <algorithm>
#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateDi.h"
#include "TraceResultLog.h"
#include "korva_core/DriverState.h"
#include "signatures/SharedSignatures.h"
#include "uni/singleton.h"

namespace {

constexpr int MAX_CHANNEL_COUNT_DIO = 64;
constexpr int UPDATE_ALL_CHANNELS = 100000;
constexpr int UPDATE_GROUP_CHANNELS = 100001;

// A failed precondition: logged at every level but off, handed to the
// assertion hook.
bool diConditionHolds(bool holds, const char* condition) {
  if (holds) return true;
  KORVA_LOG(LogAlways, "Condition {} failed", condition);
  printAssertMessage(condition, __FILE__, __LINE__);
  return false;
}

bool diChannelSelected(const BOARD_PROP& record, std::uint32_t channel, int selector) {
  if (selector == UPDATE_ALL_CHANNELS) return true;
  if (selector == UPDATE_GROUP_CHANNELS) {
    for (std::uint32_t member : record.ChannelGroups.Discret)
      if (member == channel) return true;
    return false;
  }
  return static_cast<std::uint32_t>(selector) == channel;
}

}  // namespace

int paramUpdateChannelDI(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramUpdateChannelDI", nBoardNo,
                                       nChannelNo);
  if (!diConditionHolds(uni::Singleton<KorvaBoardMgr>::exists(), "KorvaBoardMgr::HasInstance()"))
    return ERR_INTERNAL_ERROR;
  if (!diConditionHolds(nBoardNo >= 0, "boardno >= 0")) return ERR_BOARD_NOT_FOUND;
  if (!diConditionHolds(nBoardNo < kBoardPropCount, "boardno < ARRCOUNT(aBoards)")) return ERR_BOARD_NOT_FOUND;
  if (!diConditionHolds(nChannelNo >= 0, "nChannelNo >= 0")) return ERR_INTERNAL_ERROR;
  if (!diConditionHolds(nChannelNo < MAX_CHANNEL_COUNT_DIO || nChannelNo == UPDATE_ALL_CHANNELS ||
                            nChannelNo == UPDATE_GROUP_CHANNELS,
                        "nChannelNo < MAX_CHANNEL_COUNT_DIO || nChannelNo == UPDATE_ALL_CHANNELS || nChannelNo == "
                        "UPDATE_GROUP_CHANNELS"))
    return ERR_INTERNAL_ERROR;

  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(nBoardNo)->getRawBoard();
  if (!record) record = &g_boardProps[nBoardNo];
  const std::uint32_t count = std::min<std::uint32_t>(record->FeatureInfo.Board.MaxChannelCountDiscret, 64);
  int result = 0;
  bool done = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!diChannelSelected(*record, i, nChannelNo) || record->UpdateState.DiChannel[i] != 1) continue;
    if (!done) {
      result = mergeErrorCode(result, korva_trace::logResult(trace, paramupdatedi::paramUpdateDI(nBoardNo)));
      done = true;
    }
    // A board update that failed is tried again by the next command.
    if (result <= 0) record->UpdateState.DiChannel[i] = 0;
  }
  return result;
}
