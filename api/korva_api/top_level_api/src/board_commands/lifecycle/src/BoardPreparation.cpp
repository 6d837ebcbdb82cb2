// The start's preparation of one board over its board object.
#include <exception>
#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardLifecycle.h"
#include "BoardRebuild.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"

namespace board_lifecycle {

int prepareBoard(int index) { return prepareBoard(index, libraryServices()); }

int prepareBoard(int index, Services& services) {
  std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(index);
  board->clear();
  int rebuilt = ERR_NONE;
  int reloaded = ERR_NONE;
  try {
    rebuilt = rebuildBoard(index);
    reloaded = reloadProperties(*board, services);
  } catch (const std::exception& e) {
    // One board that cannot be identified or described does not stop the
    // start of the others.
    KORVA_LOG(LogOnError, "board {}: its preparation failed ({}); the board is not usable", index, e.what());
    board->releaseDocuments();
    rebuilt = ERR_INTERNAL_ERROR;
  }
  if (rebuilt != 0) {
    board->setHWTestResult(rebuilt);
  } else if (reloaded != 0) {
    board->setHWTestResult(reloaded);
  }
  return board->getHWTestResult();
}

}  // namespace board_lifecycle
