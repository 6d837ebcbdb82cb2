// The channel tables a reset builds again. They span the parts of the board
// object (its property model, its record and its rings), so this unit alone
// of the reset steps takes the whole board object.
#include <memory>

#include "BoardObjectOf.h"
#include "KorvaBoard.h"

namespace board_reset {

void rebuildChannelTables(int index) {
  const std::shared_ptr<KorvaBoard> board = boardObjectOf(index);
  board->buildSignalSourceLevels();
  board->buildSharedChannelTables();
}

}  // namespace board_reset
