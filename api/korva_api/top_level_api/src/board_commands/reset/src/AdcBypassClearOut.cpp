// The ADC bypass clear-out: one short acquisition of every AI channel with
// a fixed set-up, whose samples are thrown away, between a save and a
// restore of the board's configuration. Every action goes through the
// host's own command paths, so each is checked and logged by its handler.
#include <cstdint>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardIdentity.h"
#include "BoardObjectOf.h"
#include "BoardProp.h"
#include "BoardReset.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SavedBoardConfigs.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "korva_core/Seams.h"
#include "signatures/SharedSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

struct ClearOutItem {
  const char* szItem;
  const char* value;
};

// The acquisition set-up of the dummy acquisition, in the order it is set.
constexpr ClearOutItem sMap[] = {
    {"OperationMode", "Slave"},
    {"ExtClk", "False"},
    {"ExtTrigger", "False"},
    {"SampleRate", "50000"},
};

constexpr std::int32_t kClearOutBlockSize = 1000;
constexpr std::int32_t kClearOutBlockCount = 200;
constexpr std::uint32_t kClearOutWaitMs = 50;
// The restore runs the channel update afterwards and puts the buffer block
// size and count back too: the clear-out's geometry must not outlive it.
constexpr std::uint8_t kRestoreWithChannelUpdateAndBuffers = kPopUpdateChannels | kPopRestoreBuffer;

}  // namespace

int clearOutADCByPass(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "clearOutADCByPass", nBoardNo);
  const auto board = board_reset::boardPartOf<BoardIdentity>(nBoardNo);
  const BOARD_PROP* record = board->getRawBoard();
  if (!record || record->FeatureInfo.Declared.AI == 0) return ERR_NONE;

  // The clear-out's own saved configuration: no other caller's save is
  // touched.
  _mBoardConfig saved;
  if (const int rc = PushBoardConfig(saved, nBoardNo); rc > 0) return korva_trace::logResult(trace, rc);

  int a = ERR_NONE;
  const auto merge = [&trace, &a](int rc) { a = mergeErrorCodeKeepFirst(a, korva_trace::logResult(trace, rc)); };
  const auto setLocked = [nBoardNo](std::uint32_t command, std::int32_t value) {
    return InternalSetParam_i32(nBoardNo, command, value, true);
  };
  const std::string prefix = "BoardId" + std::to_string(nBoardNo);

  for (const ClearOutItem& entry : sMap) {
    const int rc = InternalSetParamStruct_str(prefix + "/AcqProp", entry.szItem, entry.value);
    merge(rc);
    if (rc > 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Failed to setup AcquisitionProp:  const char* sMap[i].szItem = '{}' ({}),", entry.szItem,
                      static_cast<const void*>(entry.szItem));
      break;
    }
  }
  if (a <= 0) {
    merge(InternalSetParamStruct_str(prefix + "/AIAll", "Used", "True"));
    if (a <= 0) {
      merge(setLocked(CMD_BUFFER_BLOCK_SIZE, kClearOutBlockSize));
      merge(setLocked(CMD_BUFFER_BLOCK_COUNT, kClearOutBlockCount));
    }
  }
  apiSleepMs(kClearOutWaitMs, false);
  if (a <= 0) merge(setLocked(CMD_UPDATE_PARAM_ALL, 0));
  // The AI updater writes every channel again at its next pass.
  (void)korva_trace::logResult(trace, korva_seams::clearPendingChannelUpdates(nBoardNo));
  if (a <= 0) merge(setLocked(CMD_UPDATE_PARAM_ALL, 0));
  apiSleepMs(kClearOutWaitMs, false);
  if (a <= 0) {
    merge(setLocked(CMD_START_ACQUISITION, 0));
    if (a <= 0) {
      apiSleepMs(kClearOutWaitMs, false);
      std::int32_t available = 0;
      const int queried = InternalGetParam_i32(nBoardNo, CMD_BUFFER_AVAIL_NO_SAMPLE, &available);
      merge(queried);
      if (queried <= 0) merge(setLocked(CMD_BUFFER_FREE_NO_SAMPLE, available));
      merge(setLocked(CMD_STOP_ACQUISITION, 0));
    }
  }
  apiSleepMs(kClearOutWaitMs, false);
  // The restore logs its own failures.
  PopBoardConfig(saved, nBoardNo, kRestoreWithChannelUpdateAndBuffers);
  return a;
}
