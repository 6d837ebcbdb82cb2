// The board close and reset commands, and their all-boards forms.
#include "CloseCommands.h"

#include <filesystem>
#include <memory>
#include <string>

#include "AcqStartStop.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFanOut.h"
#include "BoardIdentity.h"
#include "BoardObjectOf.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BoardReset.h"
#include "BoardRings.h"
#include "DataFolders.h"
#include "ErrorMerge.h"
#include "FailedDeviceWatch.h"
#include "KorvaBoardMgr.h"
#include "ServiceCommands.h"
#include "TraceResultLog.h"
#include "XK27RAccess.h"
#include "korva_core/BoardGates.h"
#include "signatures/CommandSignatures.h"

namespace {

// The virtual board's index, the last record.
constexpr int kVirtualBoard = kBoardPropCount - 1;

// "Board{n}_Config.XML" in the SystemXML folder.
std::string configFilePath(int board) {
  std::string folder;
  (void)getSystemXMLFolder(folder);
  return (std::filesystem::path(folder) / ("Board" + std::to_string(board) + "_Config.XML")).string();
}

}  // namespace

int CmdCloseBoard(int nBoardNo, int /*nCommandId*/, int /*nVal*/, bool skipReset, bool storeConfiguration) {
  if (nBoardNo < 0 || nBoardNo > kVirtualBoard) return ERR_BOARD_NOT_FOUND;
  if (!g_boardProps[nBoardNo].Opened) return WARNING_BOARD_NOT_OPEN;
  // The close stops the acquisition and releases the rings: the calls
  // without the API lock find the board open and armed, or closed.
  const korva_api::BoardRetirement retirement(nBoardNo);
  const std::shared_ptr<BoardIdentity> board = board_reset::boardPartOf<BoardIdentity>(nBoardNo);

  // A board whose device the driver failed (it vanished) keeps no
  // configuration and takes no reset: each of those steps would only time
  // out on it. Its rings and its device are let go, and the host hears
  // what every other call of it answers.
  const bool ringRuns = board->isAcqRunning() && board_reset::boardPartOf<BoardRings>(nBoardNo)->isDmaOpen(0);
  if (boardDeviceFailed(nBoardNo, ringRuns)) {
    stopAcquisitionBeforeClose(nBoardNo);
    (void)RtClose(nBoardNo);
    return korva_trace::logResult(ERR_BOARD_NOT_AVAILABLE);
  }

  // The connector block shows the host that the board closes.
  (void)xk27r::detectConnectorBlock(*board_reset::boardPartOf<BoardDocuments>(nBoardNo),
                                    *board_reset::boardPartOf<BoardBackendAccess>(nBoardNo));
  int result = ERR_NONE;
  if (storeConfiguration && g_boardProps[nBoardNo].LogicalResetDone) {
    std::string path = configFilePath(nBoardNo);
    const int stored = InternalGetParamStruct_str("BoardId" + std::to_string(nBoardNo), "ConfigFile", path);
    if (korva_trace::logResult(stored) > 0) result = stored;
  }

  if (board->getHWTestResult() == ERR_HW_TEST_CRITICAL) {
    stopAcquisitionBeforeClose(nBoardNo);
    if (!RtClose(nBoardNo)) return ERR_BOARD_CANNOT_CLOSE;
    return result;
  }
  if (!skipReset) {
    if (const int reset = korva_trace::logResult(ResetBoard(nBoardNo, false)); reset > 0) result = reset;
    if (const int led = korva_trace::logResult(CmdIDLEDBoard_Off(nBoardNo, 0, 0)); led > 0) result = led;
  }
  stopAcquisitionBeforeClose(nBoardNo);
  if (!RtClose(nBoardNo)) return korva_trace::logResult(ERR_BOARD_CANNOT_CLOSE);
  return result;
}

int CmdResetBoard(int nBoardNo, int nCommandId, int nVal) {
  korva_trace::CommandValueTrace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, "CmdResetBoard", nBoardNo,
                                       nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  return ResetBoard(nBoardNo, true);
}

int CmdCloseBoardAll(uni::ThreadPool* driverPool) {
  const int count = getBoardMgr().getBoardCount();
  uni::ThreadPool* pool = board_fanout::allBoardsPool(count, driverPool);
  return board_fanout::forEachBoard(count, pool, [](int board) { return CmdCloseBoard(board, 0x0002, 0, false); });
}

int CmdResetBoardAll(uni::ThreadPool* driverPool) {
  const int count = getBoardMgr().getBoardCount();
  uni::ThreadPool* pool = board_fanout::allBoardsPool(count, driverPool);
  return board_fanout::forEachBoard(
      count, pool, [](int board) { return CmdResetBoard(board, 0x0003, 0); },
      [](int board) { return g_boardProps[board].Opened; });
}
