// The re-initialisation command: a board closed, reset to its identity,
// rebuilt, reloaded and opened again.
#include <memory>

#include "BoardLifecycle.h"
#include "BoardProp.h"
#include "BoardRebuild.h"
#include "CloseCommands.h"
#include "ErrorMerge.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "OpenCommands.h"
#include "TraceResultLog.h"
#include "signatures/CommandSignatures.h"

namespace {

// The virtual board (the last record) has its object whatever the board
// count; other indices as the board manager hands them out.
std::shared_ptr<KorvaBoard> reinitBoardObject(int index) {
  return index == kBoardPropCount - 1 ? getBoardMgr().boardAt(index) : getBoardMgr().getBoard(index);
}

}  // namespace

int CmdReinitBoard(int boardno, int cmdid, int notused) {
  korva_trace::CommandNotUsedTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdReinitBoard", boardno, cmdid,
                                         notused);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  KorvaBoardMgr& manager = getBoardMgr();
  const std::shared_ptr<KorvaBoard> board = reinitBoardObject(boardno);
  if (board->isBoardOpen()) {
    const int closed = korva_trace::logResult(trace, CmdCloseBoard(boardno, 2, 0, false));
    if (closed != ERR_NONE) return closed > 0 ? closed : ERR_NONE;
  }

  // The record and the board object back to their defaults; the board keeps
  // only its identity.
  const BoardStateSnapshot saved = snapshotBoardState(boardno);
  initBoardProp(&manager, g_boardProps[boardno]);
  board->clear();
  board->releaseDocuments();
  restoreBoardRecord(boardno, saved);
  board->setInitDone(false);

  (void)korva_trace::logResult(trace, rebuildBoard(boardno));
  // A reload that only warns leaves a usable board: it is opened as after a
  // clean reload, and the warning is part of the answer.
  int result = korva_trace::logResult(trace, board_lifecycle::reloadProperties(*board));
  if (result <= 0) result = mergeErrorCode(result, korva_trace::logResult(trace, CmdOpenBoard(boardno, 1, 0)));
  return result;
}
