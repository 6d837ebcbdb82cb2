// The channel tables a reset builds again from the board's property model.
#include <memory>

#include "BoardDocuments.h"
#include "BoardObjectOf.h"

namespace board_reset {

void rebuildChannelTables(int index) {
  const std::shared_ptr<BoardDocuments> board = boardPartOf<BoardDocuments>(index);
  board->buildSignalSourceLevels();
  board->buildSharedChannelTables();
}

}  // namespace board_reset
