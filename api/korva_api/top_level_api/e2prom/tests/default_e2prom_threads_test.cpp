// Default EEPROM documents loaded on several threads at once, as the
// start's worker pool prepares boards: the boards share the resolved
// default of their model (and feature set), and each gets its own copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ApiErrorCodes.h"
#include "DefaultE2PromLoader.h"
#include "DocumentCache.h"
#include "KorvaBoard.h"
#include "XMLSupport.h"
#include "board_fixture.h"
#include "korva_core/DriverState.h"
#include "xpugi/text.h"

namespace korva_test {
namespace {

// One thread runs per board. The number is even so that the boards form pairs with feature sets
// 0x10 and 0x11.
constexpr int kBoards = 4;
constexpr int kRounds = 20;

// One default serves all boards. It has an import to resolve and a top-level SelfCal, so every
// load goes through resolving, the feature set and the split.
constexpr const char* kListing = R"(<BoardListing>
  <GlobalUsedListing><BoardFeatures><Full><Feature Name="Full"/></Full></BoardFeatures></GlobalUsedListing>
  <BaseEEPromDefault>
    <BaseEEPROM>
      <BoardInfo><BaseModel>4E000001</BaseModel><BaseVersion>1</BaseVersion>
        <SelfCal><FeatureSet>00000003</FeatureSet></SelfCal></BoardInfo>
      <BoardFeatures><ImportFrom src="GlobalUsedListing:BoardFeatures/Full"/></BoardFeatures>
      <SelfCal><Gain>1</Gain></SelfCal>
    </BaseEEPROM>
  </BaseEEPromDefault>
</BoardListing>)";

class DefaultE2PromThreads : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    const std::filesystem::path library = root() / "library";
    std::filesystem::create_directories(library);
    std::ofstream(library / "BoardListing.xml", std::ios::binary) << kListing;
    DocumentCache::forgetProcessBoardListing();
    DocumentCache::CreateInstance(library.string());
    ASSERT_NE(getBoardListingDocument(), nullptr);
  }
  void TearDown() override {
    // The resolved defaults outlive the boards that used them, so they are dropped together with
    // the listing they were made from.
    forgetResolvedDefaultEEProms();
    DocumentCache::ReleaseInstance();
    DocumentCache::forgetProcessBoardListing();
    BoardFixture::TearDown();
  }
};

// Two pairs of boards: each pair shares a simulated feature set.
TEST_F(DefaultE2PromThreads, BoardsLoadTheirDefaultsAtOnce) {
  // The records are filled before the first thread starts. From then on the test does not write
  // them, so the workers can read them without a lock.
  for (int index = 0; index < kBoards; ++index) {
    BOARD_TYPE_INFO& type = g_boardProps[index].TypeInfo;
    type.BaseModel = 0x4E000001u;
    type.BaseVersion = 1;
    type.FeatureSet = static_cast<std::uint32_t>(0x10 + index % 2);
  }
  // Each worker counts in its own element, so no lock is needed. The vector is not resized while
  // the threads run, and it outlives them because they are joined below.
  std::vector<int> failures(kBoards, 0);
  std::vector<std::thread> workers;
  for (int index = 0; index < kBoards; ++index) {
    workers.emplace_back([this, index, &failures] {
      const DefaultE2PromLoader loader;
      KorvaBoard& object = board(index);
      // Room for eight hexadecimal digits and the terminating zero, as in "00000010" for boards 0
      // and 2.
      char expected[9];
      std::snprintf(expected, sizeof expected, "%08X", 0x10 + index % 2);
      for (int round = 0; round < kRounds; ++round) {
        object.setBaseE2PromXML(nullptr, 0);
        object.setSelfCalE2PromXML(nullptr, 0);
        if (loader.loadIntoBoard(object, true, true) != ERR_NONE) {
          ++failures[index];
          // A failed load may leave the board without documents, so the round ends before they are
          // dereferenced.
          continue;
        }
        const pugi::xml_node selfCal = object.getSelfCalE2PromXML()->document_element();
        const pugi::xml_node base = object.getBaseE2PromXML()->document_element();
        if (xpugi::getText(selectXPathNode(selfCal, "BoardInfo/SelfCal/FeatureSet")) != expected ||
            !base.child("BoardFeatures").child("Feature"))
          ++failures[index];
        // A board's own change stays in its copy.
        xpugi::setText(selectXPathNode(selfCal, "SelfCal/Gain"), std::to_string(index + 2));
      }
    });
  }
  // The join comes before the counters are read and keeps the captured references valid until the
  // last worker is done.
  for (std::thread& worker : workers) worker.join();
  for (int index = 0; index < kBoards; ++index) EXPECT_EQ(failures[index], 0) << "board " << index;
}

}  // namespace
}  // namespace korva_test
