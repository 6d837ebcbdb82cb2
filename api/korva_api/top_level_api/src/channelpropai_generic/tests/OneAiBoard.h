// The board the AI handler tests run on: board 0, present, with AI
// channels declared and the given property model; torn down to a fresh
// board record without a board manager.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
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
  getBoardMgr().partAt<BoardDocuments>(0)->setPropBoard(std::move(model));
}

// Gives board 0's object a description that names the AI updater type
// (whose factory the test registered) and creates its back ends.
inline bool describeAiUpdater(const std::string& typeName) {
  auto document = std::make_shared<pugi::xml_document>();
  const std::string text = "<BoardProperties><BoardSetup><BaseBoard><Updater><AiUpdateType>" + typeName +
                           "</AiUpdateType></Updater></BaseBoard></BoardSetup></BoardProperties>";
  if (!document->load_string(text.c_str())) return false;
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
  getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
  return true;
}

inline void closeOneAiBoard() {
  g_boardProps[0] = BOARD_PROP{};
  g_boardCount = 0;
  releaseBoardMgr();
}

}  // namespace korva_ai_test
