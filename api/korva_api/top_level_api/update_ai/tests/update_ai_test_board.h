// Board 0 of a fresh board manager with the given board property and base
// EEPROM documents; torn down to a fresh record without a board manager.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"

namespace update_ai_test {

class CalBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    g_boardProps[0] = BOARD_PROP{};
  }
  void TearDown() override {
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
  }
  // Empty texts leave the document out.
  void describe(const std::string& properties, const std::string& e2prom) {
    if (!properties.empty()) getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(parse(properties));
    const auto facets = getBoardMgr().partAt<BoardFacetAccess>(0);
    if (!e2prom.empty()) facets->setBaseE2PromXML(parse(e2prom), 0);
    facets->refreshCalNodes();
  }
  static std::shared_ptr<pugi::xml_document> parse(const std::string& text) {
    auto document = std::make_shared<pugi::xml_document>();
    EXPECT_TRUE(document->load_string(text.c_str())) << text;
    return document;
  }
  static BOARD_AI_CHANNEL_PROP& channel(int c) { return g_boardProps[0].AiChnProp[c]; }
};

}  // namespace update_ai_test
