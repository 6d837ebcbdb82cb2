// The board object, or one of its parts, a reset step works on.
#pragma once
#include <memory>

#include "BoardProp.h"
#include "KorvaBoardMgr.h"

class KorvaBoard;

namespace board_reset {

// The board object of an index 0..128: the virtual board (the last record)
// has one whatever the board count; other indices as the board manager
// hands them out (the empty board beyond the boards).
inline std::shared_ptr<KorvaBoard> boardObjectOf(int index) {
  return index == kBoardPropCount - 1 ? getBoardMgr().boardAt(index) : getBoardMgr().getBoard(index);
}

// One part of that board object (BoardIdentity.h, BoardDocuments.h, ...).
template <class Part>
std::shared_ptr<Part> boardPartOf(int index) {
  return index == kBoardPropCount - 1 ? getBoardMgr().partAt<Part>(index) : getBoardMgr().part<Part>(index);
}

// The signal-source levels and the shared channel tables of the board
// built again from its property model (ChannelTables.cpp).
void rebuildChannelTables(int index);

}  // namespace board_reset
