// Board 0 of a board manager made for the scan (its record freshly
// reset), with helpers that set channels in the scan and render a
// descriptor's entries for comparison. One at a time: it owns the manager.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "ScanDescriptors.h"
#include "korva_core/DriverState.h"

namespace scan_test {

struct ScanBoard {
  struct Manager {
    Manager() { createBoardMgr(); }
    ~Manager() { releaseBoardMgr(); }
  } manager;
  std::shared_ptr<BoardIdentity> identity = getBoardMgr().partAt<BoardIdentity>(0);
  std::shared_ptr<BoardRings> rings = getBoardMgr().partAt<BoardRings>(0);
  BOARD_PROP& record = *identity->getRawBoard();
  ScanDescriptorBoard board{*identity, *rings};
  ScanBoard() {
    record.FeatureInfo.Board.MaxChannelCountAI = 8;
    record.FeatureInfo.Board.MaxChannelCountCNT = 2;
    record.FeatureInfo.Board.MaxChannelCountDiscret = 64;
    // A scan large enough for every entry unless a case says otherwise.
    configureScanBytes(4096);
  }
  void configureScanBytes(std::int32_t bytes) {
    BoardChannelConfig config;
    config.entries[0] = {bytes, 1};
    rings->setChannelConfig(config);
  }
  void resolution(std::uint32_t bits, int block = 0) { record.SampleRateInfo[block].Resolution = bits; }
  void ai(std::initializer_list<int> channels) {
    for (int c : channels) record.AiChnProp[c].Used = 1;
  }
  void counter(int d, bool used, bool usedSub) {
    record.CntChnProp[d].Used = used ? 1 : 0;
    record.CntChnProp[d].UsedSub = usedSub ? 1 : 0;
  }
  void discrete(std::initializer_list<int> channels) {
    for (int c : channels) record.DiChnProp[c].Used = 1;
  }
};

// A board manager with three found boards for the length of a test.
class BoardManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createEnclosureMgr();
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 3;
  }
  void TearDown() override {
    releaseBoardMgr();
    releaseEnclosureMgr();
    g_boardCount = 0;
  }
};

// "AI0@8/24", sub-entries as "CNT0.Counter/SubA@124/1", in map order.
inline std::vector<std::string> render(const IfScanDescriptor& descriptor) {
  std::vector<std::string> out;
  for (const auto& [name, list] : descriptor.getEntryMap()) {
    for (const ScanDescriptorData& e : list) {
      out.push_back(name + "@" + std::to_string(e.getOffset()) + "/" + std::to_string(e.getSize()));
      for (const ScanDescriptorData& s : e.getSubEntries()) {
        out.push_back(name + "." + ScanDescriptorData::getTypeName(s.getChannelType()) + "@" +
                      std::to_string(s.getOffset()) + "/" + std::to_string(s.getSize()));
      }
    }
  }
  return out;
}

}  // namespace scan_test
