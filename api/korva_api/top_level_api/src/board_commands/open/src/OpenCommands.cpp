// The board open commands.
#include "OpenCommands.h"

#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFanOut.h"
#include "BoardIdentity.h"
#include "BoardInit.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "XK27RAccess.h"
#include "korva_core/BoardGates.h"
#include "signatures/CommandSignatures.h"

namespace {

// The bring-up, then the board's default configuration whatever the
// bring-up answered.
template <class Scope>
int initialiseOpenedBoard(Scope& trace, int nBoardNo, bool hasDescription) {
  if (!hasDescription) {
    int result = korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    return mergeErrorCode(result, korva_trace::logResult(trace, BoardInit::initBoardHighLevel(nBoardNo)));
  }
  int result = korva_trace::logResult(trace, BoardInit::initBoardHighLevel(nBoardNo));
  const int configured = InternalSetParamStruct_str("BoardId" + std::to_string(nBoardNo), "DefaultConfig", "");
  return mergeErrorCode(result, korva_trace::logResult(trace, configured));
}

}  // namespace

int CmdOpenBoard(int nBoardNo, int nCommandId, int nVal) {
  korva_trace::CommandValueTrace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, "CmdOpenBoard", nBoardNo,
                                       nCommandId, nVal);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "CmdOpenBoard() - start");
  const auto board = getBoardMgr().part<BoardIdentity>(nBoardNo);
  const auto documents = getBoardMgr().part<BoardDocuments>(nBoardNo);

  if (board->getHWTestResult() == ERR_HW_TEST_CRITICAL) return ERR_HW_TEST_CRITICAL;
  const bool hasDescription = documents->getPropertiesXML() != nullptr;
  if (board->isBoardOpen()) return hasDescription ? ERR_NONE : korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  // The open lays out the whole record (the flags, the device handle, the
  // acquisition defaults, the default configuration) that the calls
  // without the API lock read: they stay off the board until it is done,
  // and then find it open and laid out, or not open.
  const korva_api::BoardRetirement retirement(nBoardNo);
  int result = ERR_NONE;
  if (!RtOpen(nBoardNo))
    result = korva_trace::logResult(trace, ERR_BOARD_CANNOT_OPEN);
  else
    result = initialiseOpenedBoard(trace, nBoardNo, hasDescription);

  if (const BOARD_PROP* record = board->getRawBoard(); record && record->TypeInfo.BaseEEPromResult != ERR_NONE)
    result = mergeErrorCode(result, record->TypeInfo.BaseEEPromResult);

  // The connector block shows the host that the board is open; its answer
  // does not change the open's.
  if (result == ERR_NONE)
    (void)xk27r::detectConnectorBlockOnOpen(*documents, *getBoardMgr().part<BoardBackendAccess>(nBoardNo));

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "CmdOpenBoard() - end");
  return result;
}

int CmdGetOpenBoardState(int nBoardNo, int nCommandId, int* pVal) {
  korva_trace::CommandValuePtrTrace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, "CmdGetOpenBoardState",
                                          nBoardNo, nCommandId, pVal);
  if (!pVal) return ERR_PARAM_INVALID;
  *pVal = getBoardMgr().part<BoardIdentity>(nBoardNo)->isBoardOpen() ? 1 : 0;
  return ERR_NONE;
}

int CmdOpenBoardAll(uni::ThreadPool* driverPool) {
  const int count = getBoardMgr().getBoardCount();
  uni::ThreadPool* pool = board_fanout::allBoardsPool(count, driverPool);
  return board_fanout::forEachBoard(count, pool, [](int board) { return CmdOpenBoard(board, 0, 0); });
}
