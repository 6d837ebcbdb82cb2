// The update-parameter commands: the order of their passes and how the pass
// results combine.
#include "ParamUpdate.h"

#include <initializer_list>
#include <utility>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardProp.h"
#include "CommandResultLog.h"
#include "DmaConfig.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "korva_core/Seams.h"
#include "signatures/CommandSignatures.h"

namespace {

using board_commands::kAllChannels;
using board_commands::loggedResult;
using korva_trace::CommandValueTrace;

// Carries out the update-parameter commands by pushing stored settings to the board, either
// through passes in korva_seams and the board's back ends or through further command codes sent
// back into InternalSetParam_i32. The flags in g_boardProps and the force switches in
// apiConfigState decide whether some of the passes are due; they are only read here. A handler
// with several passes runs them in a fixed order and folds their results into one code, so an
// early failure does not end the sequence. Handlers that re-enter the numeric switch hand down the
// caller's lock state.
constexpr int32_t kRoutingGroupAcquisition = 0x8000;
constexpr int32_t kRoutingGroupMux = 0x4000;
constexpr int32_t kRoutingSignalMux = 0x35;
constexpr int32_t kRoutingSignalIntSig0 = 0xC1;
constexpr int32_t kRoutingSignalIntSig1 = 0xC2;
constexpr int32_t kRoutingSignalFreqOut0 = 0xD1;
constexpr int32_t kRoutingSignalFreqOut1 = 0xD2;

// Which error survives when several passes fail; bundles are told this by their handler because
// the handlers do not agree on it.
enum class MergeRule { LaterErrorWins, FirstErrorStays };

// The order of the arguments matters: the result so far comes first and the newest one second,
// since both merges treat the two differently.
int32_t mergeBy(MergeRule rule, int32_t running, int32_t next) {
  return rule == MergeRule::LaterErrorWins ? mergeErrorCode(running, next) : mergeKeepingFirstError(running, next);
}

// Must pass before g_boardProps is indexed. It checks the size of the record table and not the
// number of boards present, so -1 and kBoardPropCount are refused while an index without a board
// can still get through.
bool validRecordIndex(int board) { return board >= 0 && board < kBoardPropCount; }

// A flag of the board record counts only when it is exactly 1.
bool flagRaised(std::uint32_t flag) { return flag == 1; }

// Force switch 0 applies to every board alike, the flag only to this one; either is enough. The
// board number must already be checked.
bool acquisitionUpdateDue(int board) {
  return apiConfigState().forceUpdateAcquisition[0] || flagRaised(g_boardProps[board].UpdateState.AcqUpdate);
}

// The same test with force switch 1 and the routing flag, so forcing acquisition updates does not
// force these.
bool muxUpdateDue(int board) {
  return apiConfigState().forceUpdateAcquisition[1] || flagRaised(g_boardProps[board].UpdateState.SigRouteUpdate);
}

// Runs the bundled commands through the numeric switch, each with its value
// and the caller's lock state, and merges their logged results.
int runBundle(CommandValueTrace& trace, MergeRule rule, int board, bool lockHeld,
              std::initializer_list<std::pair<uint32_t, int32_t>> commands) {
  int32_t result = ERR_NONE;
  // The commands run in list order, and each one runs even when an earlier one failed.
  for (const auto& [code, value] : commands)
    result = mergeBy(rule, result, loggedResult(trace, InternalSetParam_i32(board, code, value, lockHeld)));
  return result;
}

}  // namespace

int CmdUpdateParamAll(int nBoardNo, int nCommandId, int nVal, bool lockHeld) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamAll", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // Of the four codes only 0x0053 takes a channel selector, here all channels; the others get 0.
  // They run before the scaling and the DACs below.
  int32_t result = runBundle(trace, MergeRule::LaterErrorWins, nBoardNo, lockHeld,
                             {{0x0041, 0}, {0x0053, kAllChannels}, {0x0012, 0}, {0x0011, 0}});
  // The scaling and the threshold DACs are passes like the others: a failure
  // of theirs must not be reported as success.
  result = mergeErrorCode(result, loggedResult(trace, korva_seams::SetCalData(nBoardNo, kAllChannels)));
  result = mergeErrorCode(result, loggedResult(trace, korva_seams::SetThresholdTriggerALLDAC(nBoardNo)));
  return result;
}

// Keeps the first error, unlike CmdUpdateParamAll. The list holds the two codes
// CmdUpdateParamIntsig tells apart (0x0015, 0x0016) and the two CmdUpdateParamFreqOutExtTrig knows
// (0x0036, 0x0037).
int CmdUpdateParamAcqAll(int nBoardNo, int nCommandId, int nVal, bool lockHeld) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamAcqAll", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  return runBundle(trace, MergeRule::FirstErrorStays, nBoardNo, lockHeld,
                   {{0x0013, 0}, {0x0014, 0}, {0x0015, 0}, {0x0016, 0}, {0x0036, 0}, {0x0037, 0}});
}

// Sends each of the eight channel commands once with the all-channels selector instead of looping
// over channels here. A failing command does not keep the later ones from running.
int CmdUpdateParamChnAll(int nBoardNo, int nCommandId, int nVal, bool lockHeld) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamChnAll", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  return runBundle(trace, MergeRule::LaterErrorWins, nBoardNo, lockHeld,
                   {{0x0017, kAllChannels},
                    {0x0033, kAllChannels},
                    {0x0018, kAllChannels},
                    {0x0019, kAllChannels},
                    {0x001A, kAllChannels},
                    {0x001B, kAllChannels},
                    {0x0023, kAllChannels},
                    {0x0052, kAllChannels}});
}

// Runs four passes that depend on the update flag and two commands, 0x0014 and 0x0042, that run
// regardless of it. Skipped passes leave the merged result as it was, so with no flag raised the
// answer comes from the two commands alone.
int CmdUpdateParamAcq(int nBoardNo, int nCommandId, int nVal, bool lockHeld) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamAcq", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // Refused before the first pass, so a running acquisition never sees half of the sequence. The
  // record may be read here only because the index was checked above.
  if (g_boardProps[nBoardNo].AcqRunning) return ERR_COMMAND_NOT_ALLOWED;
  int32_t result = ERR_NONE;
  // The flag is asked afresh before each flagged pass.
  const auto flagged = [&](auto&& pass) {
    // The pass arrives as a callable so that a skipped one is not called at all; handing over its
    // result instead would run it before the flag is looked at.
    if (acquisitionUpdateDue(nBoardNo)) result = mergeKeepingFirstError(result, loggedResult(trace, pass()));
  };
  flagged([&] { return korva_seams::signalRoutingUpdateGroup(nBoardNo, kRoutingGroupAcquisition); });
  result =
      mergeKeepingFirstError(result, runBundle(trace, MergeRule::FirstErrorStays, nBoardNo, lockHeld, {{0x0014, 0}}));
  flagged([&] { return korva_seams::ParamUpdateAcqExtFilter(nBoardNo); });
  flagged([&] { return korva_seams::updateClockPath(nBoardNo); });
  flagged([&] { return korva_seams::ParamUpdateAcqAdcCon(nBoardNo); });
  // Comes last, so its error is returned only when no earlier pass failed.
  return mergeKeepingFirstError(result,
                                runBundle(trace, MergeRule::FirstErrorStays, nBoardNo, lockHeld, {{0x0042, 0}}));
}

int CmdUpdateParamMux(int nBoardNo, int nCommandId, int nVal) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamMux", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // Nothing due counts as success, and no routing call is made.
  if (!muxUpdateDue(nBoardNo)) return ERR_NONE;
  // Every pass counts: failed routing registers are not hidden behind a
  // board-type hook that worked.
  int32_t result = loggedResult(trace, korva_seams::signalRoutingUpdateGroup(nBoardNo, kRoutingGroupMux));
  result =
      mergeErrorCode(result, loggedResult(trace, korva_seams::signalRoutingUpdateSignal(nBoardNo, kRoutingSignalMux)));
  return mergeErrorCode(result, loggedResult(trace, korva_seams::signalRoutingBoardTypeHook(nBoardNo)));
}

// Picks one routing signal from the command code and that code's own flag. For example, 0x0016
// with IntSigUpdate[1] at 1 updates signal 0xC2; with that flag at 0 or 2 nothing is written and
// the answer is ERR_NONE. The force switches play no part.
int CmdUpdateParamIntsig(int nBoardNo, int nCommandId, int nVal) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamIntsig", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const BOARD_UPDATE_STATE& flags = g_boardProps[nBoardNo].UpdateState;
  int32_t signal = 0;
  if (nCommandId == 0x0015 && flagRaised(flags.IntSigUpdate[0])) signal = kRoutingSignalIntSig0;
  if (nCommandId == 0x0016 && flagRaised(flags.IntSigUpdate[1])) signal = kRoutingSignalIntSig1;
  // 0 can stand for "nothing to do" because neither signal constant is 0. A code other than the
  // two also ends here as success.
  if (signal == 0) return ERR_NONE;
  return loggedResult(trace, korva_seams::signalRoutingUpdateSignal(nBoardNo, signal));
}

// Hands nVal to the pass as its value argument and consults no update flag, so each call reaches
// the seam.
int CmdUpdateParamCAN(int nBoardNo, int nCommandId, int nVal) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamCAN", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  return loggedResult(trace, korva_seams::ParamUpdateChannelCAN(nBoardNo, nVal));
}

int CmdUpdateParamCANFD(int nBoardNo, int nCommandId, int nVal) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamCANFD", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  return loggedResult(trace, korva_seams::ParamUpdateChannelCANFD(nBoardNo, nVal));
}

int CmdUpdateParamTiming(int nBoardNo, int nCommandId, int nVal) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamTiming", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  // The local shared pointers keep the back ends and the timing object alive until updateHardware
  // has returned.
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getBackends();
  const std::shared_ptr<param_update_timing::IfUpdateTiming> timing = backends ? backends->getUpdateTiming() : nullptr;
  // Reached both when the board has no back ends and when they lack a timing part;
  // missingStrategyAnswer settles the code from the key and the suggested error.
  if (!timing)
    return loggedResult(trace, missingStrategyAnswer(nBoardNo, backend_key::getUpdateTiming, ERR_INTERNAL_ERROR));
  return loggedResult(trace, timing->updateHardware(nBoardNo));
}

// Maps 0x0036 to signal 0xD1 and 0x0037 to 0xD2 without asking a flag. Any other code is an error
// here, whereas CmdUpdateParamIntsig answers success. There is no trace scope, hence the logging
// overload without one.
int CmdUpdateParamFreqOutExtTrig(int nBoardNo, int nCommandId) {
  int32_t signal = 0;
  if (nCommandId == 0x0036) signal = kRoutingSignalFreqOut0;
  if (nCommandId == 0x0037) signal = kRoutingSignalFreqOut1;
  if (signal == 0) return loggedResult(ERR_DAQ_CANNOT_START);
  return loggedResult(korva_seams::signalRoutingUpdateSignal(nBoardNo, signal));
}

// Does only the clock-path step of CmdUpdateParamAcq, under the same flag. The lock state is
// unused because no command is sent back through the switch.
int CmdUpdateParamAcqSampleRate(int nBoardNo, int nCommandId, int nVal, bool /*lockHeld*/) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamAcqSampleRate", nBoardNo, nCommandId,
                          nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // Asked before the flag, so a running board answers ERR_COMMAND_NOT_ALLOWED even when no update
  // is due.
  if (g_boardProps[nBoardNo].AcqRunning) return ERR_COMMAND_NOT_ALLOWED;
  if (!acquisitionUpdateDue(nBoardNo)) return ERR_NONE;
  return loggedResult(trace, korva_seams::updateClockPath(nBoardNo));
}

int CmdUpdateParamAcqBuffer(int nBoardNo, int nCommandId, int nVal, bool /*lockHeld*/) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamAcqBuffer", nBoardNo, nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!validRecordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const std::shared_ptr<dma::IfDmaConfig> dma = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getDmaConfig();
  // A missing DMA configuration is reported ahead of the running check, so it shows even while the
  // board acquires.
  if (!dma) return loggedResult(trace, ERR_INTERNAL_ERROR);
  if (g_boardProps[nBoardNo].AcqRunning) return ERR_COMMAND_NOT_ALLOWED;
  // Only 1 enables: a "not used" or other marker a setter may have stored
  // must not set up rings the board does not use.
  if (flagRaised(g_boardProps[nBoardNo].AcqProp.syncDmaEnabled)) return loggedResult(trace, dma->devInitDma());
  // Closing is the path for every value except 1, and it reports success whatever the close did.
  dma->devCloseDma();
  return ERR_NONE;
}

// Writes the same routing group as the first pass of CmdUpdateParamAcq, but asks neither the
// update flag nor the running state.
int CmdUpdateParamAcqSigRoute(int nBoardNo, int nCommandId, int nVal) {
  CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateParamAcqSigRoute", nBoardNo, nCommandId,
                          nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  return loggedResult(trace, korva_seams::signalRoutingUpdateGroup(nBoardNo, kRoutingGroupAcquisition));
}
