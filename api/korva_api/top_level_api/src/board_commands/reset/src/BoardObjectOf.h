// The board object a reset step works on.
#pragma once
#include <memory>

#include "BoardProp.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"

namespace board_reset {

// The board object of an index 0..128: the virtual board (the last record)
// has one whatever the board count; other indices as the board manager
// hands them out (the empty board beyond the boards).
inline std::shared_ptr<KorvaBoard> boardObjectOf(int index) {
  return index == kBoardPropCount - 1 ? getBoardMgr().boardAt(index) : getBoardMgr().getBoard(index);
}

}  // namespace board_reset
