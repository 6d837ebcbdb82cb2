// The start's preparation of one board over its board object.
#include "BoardAdapters.h"
#include "KorvaBoardMgr.h"

namespace korva_dispatch {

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

}  // namespace korva_dispatch
