// The start's preparation of one board over its board object.
#include <memory>

#include "BoardLifecycle.h"
#include "BoardRebuild.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"

namespace board_lifecycle {

int prepareBoard(int index) { return prepareBoard(index, libraryServices()); }

int prepareBoard(int index, Services& services) {
  std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(index);
  board->clear();
  const int rebuilt = rebuildBoard(index);
  const int reloaded = reloadProperties(*board, services);
  if (rebuilt != 0) {
    board->setHWTestResult(rebuilt);
  } else if (reloaded != 0) {
    board->setHWTestResult(reloaded);
  }
  return board->getHWTestResult();
}

}  // namespace board_lifecycle
