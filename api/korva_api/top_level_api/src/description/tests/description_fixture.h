// Boards over the board driver model with their board objects, and a board
// listing in a fresh library folder under a fresh document cache.
#pragma once
#include <fstream>
#include <memory>
#include <string>

#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "DocumentCache.h"
#include "E2PromXML.h"
#include "board_fixture.h"

namespace korva_test {

class DescriptionFixture : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(2);
    g_boardCount = 2;
    for (int i = 0; i < 2; ++i) {
      g_boardProps[i].DeviceIndex = i;
      getBoardMgr().bindRecordAt(i);
    }
    library_ = root() / "library";
    std::filesystem::create_directories(library_);
    DocumentCache::forgetProcessBoardListing();
  }
  void TearDown() override {
    RtClose(0);
    RtClose(1);
    DocumentCache::ReleaseInstance();
    DocumentCache::forgetProcessBoardListing();
    BoardFixture::TearDown();
  }
  // The board listing with these sections below its root; the cache reads
  // it once.
  void useListing(const std::string& sections) {
    std::ofstream(library_ / "BoardListing.xml") << "<BoardListing>" << sections << "</BoardListing>";
    DocumentCache::CreateInstance(library_.string());
  }
  static void setDocument(void (BoardFacetAccess::*setter)(std::shared_ptr<pugi::xml_document>, std::int32_t),
                          BoardFacetAccess& object, const std::string& text) {
    (object.*setter)(parseDocument(text.c_str()), E2PromSourceE2Prom);
  }
  BOARD_TYPE_INFO& type(int board) { return g_boardProps[board].TypeInfo; }

  std::filesystem::path library_;
};

}  // namespace korva_test
