// The board the calibration's unit tests work on: board 0 of a fresh board
// manager, bound to a fresh record, the only board counted; and documents
// made from texts.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"

namespace cal_test {

inline std::shared_ptr<pugi::xml_document> parse(const std::string& text) {
  auto document = std::make_shared<pugi::xml_document>();
  EXPECT_TRUE(document->load_string(text.c_str())) << text;
  return document;
}

class OneBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    g_boardProps[0] = BOARD_PROP{};
  }
  void TearDown() override {
    resetBackendFactories();
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
  }
};

}  // namespace cal_test
