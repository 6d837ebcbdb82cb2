// The board the AI handler tests run on: board 0, present, with AI
// channels declared and the given property model; torn down to a fresh
// board record without a board manager.
#pragma once

#include <memory>

#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"

namespace korva_ai_test {

inline void openOneAiBoard(std::shared_ptr<Prop::Board> model,
                           std::initializer_list<void (*)(PropertyTableBuilder&)> rows = {}) {
  buildPropertyTables(rows);
  createBoardMgr();
  getBoardMgr().createBoards();
  g_boardCount = 1;
  g_boardProps[0] = BOARD_PROP{};
  g_boardProps[0].UpdateState.BoardPresent = 1;
  g_boardProps[0].FeatureInfo.Declared.AI = 1;
  getBoardMgr().boardAt(0)->setPropBoard(std::move(model));
}

inline void closeOneAiBoard() {
  g_boardProps[0] = BOARD_PROP{};
  g_boardCount = 0;
  releaseBoardMgr();
}

}  // namespace korva_ai_test
