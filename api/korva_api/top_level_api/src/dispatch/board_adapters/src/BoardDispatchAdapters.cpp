#include "BoardDispatchAdapters.h"

#include "BoardAdapters.h"
#include "KorvaBoardMgr.h"
#include "korva_main/KorvaMain.h"

namespace {

int prepareBoard(int index) {
  std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(index);
  board->clear();
  const int rebuilt = rebuildBoard(index);
  const int reloaded = board->reloadProperties();
  if (rebuilt != 0) {
    board->setHWTestResult(rebuilt);
  } else if (reloaded != 0) {
    board->setHWTestResult(reloaded);
  }
  return board->getHWTestResult();
}

}  // namespace

void installBoardDispatchAdapters(DriverSteps& steps) {
  korva_dispatch::installBoardAccess(korva_dispatch::makeRecordBoardAccess());
  korva_dispatch::installBoardRebuild(korva_dispatch::makeBoardObjectRebuild());
  steps.prepareBoard = &prepareBoard;
}
