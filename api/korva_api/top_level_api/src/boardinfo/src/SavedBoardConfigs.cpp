// Saved board configurations: a board's "Config" text and ring-0 geometry
// taken through the string router and the numeric commands, and given back
// the same way, so that every step is checked and logged by its own
// handler.
#include "SavedBoardConfigs.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "TargetInfo.h"
#include "TraceResultLog.h"
#include "signatures/CommandSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr const char* kSavedConfigItem = "Config";

std::string boardTarget(int nBoardNo) { return fmt::format("BoardId{}", nBoardNo); }

// A failing step: the code's text, then the step's message with the target
// at developer-debug level.
template <class Scope>
void logFailedStep(Scope& trace, int code, const char* message, const char* targetName, const std::string& target) {
  korva_trace::logResult(trace, code);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{} std::string {} = '{}',", message, targetName, target);
}

bool ring0Active(int nBoardNo) { return getBoardMgr().part<BoardRings>(nBoardNo)->isAcqBufferActive(0); }

// The restore shared by the pops: "Config", the geometry when `geometry`
// allows it, then the update commands of `flags`. The geometry goes back
// also when the ring is closed now: a test that reset the board closed it,
// and the update that follows builds it again from the saved geometry
// instead of leaving the host without its ring.
template <class Scope>
void restoreBoard(Scope& trace, int nBoardNo, BoardConfigEntry& entry, std::uint8_t flags, bool geometry) {
  const std::string target = boardTarget(nBoardNo);
  if (const int rc = InternalSetParamStruct_str(target, kSavedConfigItem, entry.sConfig); rc > 0)
    logFailedStep(trace, rc, "Failed to pop the old Board Configuration for ", "sTarget", target);
  if ((flags & kPopRestoreBuffer) && geometry && entry.bBufferSaved) {
    if (const int rc = InternalSetParam_i32(nBoardNo, CMD_BUFFER_0_BLOCK_SIZE, entry.nBlockSize, true); rc > 0)
      logFailedStep(trace, rc, "Failed to restore block size for ", "sTarget", target);
    if (const int rc = InternalSetParam_i32(nBoardNo, CMD_BUFFER_0_BLOCK_COUNT, entry.nBlockCount, true); rc > 0)
      logFailedStep(trace, rc, "Failed to restore block count for ", "sTarget", target);
    entry.bBufferSaved = false;
  }
  if (flags & kPopUpdateChannels)
    korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_UPDATE_PARAM_CHN_ALL, 0, true));
  if (flags & kPopUpdateAll)
    korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_UPDATE_PARAM_ALL, 0, true));
}

// The entry a one-board pop restores; null, logged, for a board number
// outside the records or a board that was not saved.
template <class Scope>
BoardConfigEntry* entryToPop(Scope& trace, _mBoardConfig& mapBoardConfig, int nBoardNo) {
  const auto found = mapBoardConfig.find(nBoardNo);
  if (nBoardNo >= 0 && nBoardNo <= kVirtualBoardIndex && found != mapBoardConfig.end()) return &found->second;
  KORVA_TRACE_LOG(trace, LogOnWarning, "No saved Board Configuration for  int nBoardNo = {},", nBoardNo);
  return nullptr;
}

}  // namespace

int PushBoardConfig(_mBoardConfig& mapBoardConfig, int nBoardNo) {
  korva_trace::BoardConfigTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "PushBoardConfig", mapBoardConfig,
                                      nBoardNo);
  std::vector<int32_t> boards;
  expandBoardList(boards, nBoardNo, 0);
  int result = ERR_NONE;
  // The first failing step is the one the caller hears of.
  const auto keep = [&result](int rc) {
    if (rc > 0 && result <= 0) result = rc;
  };
  for (const int32_t board : boards) {
    const std::string sTgt = boardTarget(board);
    std::string text;
    if (const int rc = InternalGetParamStruct_str(sTgt, kSavedConfigItem, text); rc > 0) {
      logFailedStep(trace, rc, "Failed to retrieve the current Board Configuration for ", "sTgt", sTgt);
      keep(rc);
      continue;
    }
    BoardConfigEntry& entry = mapBoardConfig[board];
    entry.sConfig = std::move(text);
    if (!ring0Active(board)) continue;
    int32_t value = 0;
    if (const int rc = InternalGetParam_i32(board, CMD_BUFFER_0_BLOCK_SIZE, &value); rc > 0) {
      logFailedStep(trace, rc, "Failed to save block size for ", "sTgt", sTgt);
      keep(rc);
    } else {
      entry.nBlockSize = value;
    }
    value = 0;
    if (const int rc = InternalGetParam_i32(board, CMD_BUFFER_0_BLOCK_COUNT, &value); rc > 0) {
      logFailedStep(trace, rc, "Failed to save block count for ", "sTgt", sTgt);
      keep(rc);
    } else {
      entry.nBlockCount = value;
    }
    entry.bBufferSaved = true;
  }
  return result;
}

int PopBoardConfig(_mBoardConfig& mapBoardConfig, int nBoardNo, std::uint8_t flags) {
  korva_trace::BoardConfigTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "PopBoardConfig", mapBoardConfig,
                                      nBoardNo);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "popBoardConfig");
  BoardConfigEntry* entry = entryToPop(trace, mapBoardConfig, nBoardNo);
  if (!entry) return ERR_NONE;
  // The geometry of an acquiring board stays as the acquisition uses it.
  restoreBoard(trace, nBoardNo, *entry, flags, !g_boardProps[nBoardNo].AcqRunning);
  mapBoardConfig.erase(nBoardNo);
  return ERR_NONE;
}

int PopBoardConfig(_mBoardConfig& mapBoardConfig, std::uint8_t flags) {
  korva_trace::BoardConfigMapTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "PopBoardConfig", mapBoardConfig);
  for (auto& [board, entry] : mapBoardConfig) restoreBoard(trace, board, entry, flags, true);
  mapBoardConfig.clear();
  return ERR_NONE;
}

int PopBoardConfigHWTests(_mBoardConfig& mapBoardConfig, int nBoardNo, bool update) {
  korva_trace::BoardConfigTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "PopBoardConfigHWTests", mapBoardConfig,
                                      nBoardNo);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "PopBoardConfigHWTests");
  BoardConfigEntry* entry = entryToPop(trace, mapBoardConfig, nBoardNo);
  if (!entry) return ERR_NONE;
  restoreBoard(trace, nBoardNo, *entry, 0, false);
  if (update) korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_UPDATE_PARAM_AI, kAllChannels, true));
  mapBoardConfig.erase(nBoardNo);
  return ERR_NONE;
}
