// A board manager over the driver model: boards on buses 10 + i, slots
// read from the type word's slot register, an enclosure manager whose
// enclosures hold the buses a test names, and doubles for the scan
// descriptors and the data path. Tests fill the seams they need; every seam
// is emptied afterwards.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "lowlevel_fixture.h"

namespace korva_test {

inline std::shared_ptr<pugi::xml_document> parseDocument(const char* text) {
  auto document = std::make_shared<pugi::xml_document>();
  EXPECT_TRUE(document->load_string(text)) << text;
  return document;
}

class FakeScanDescriptor : public IfScanDescriptor {
 public:
  explicit FakeScanDescriptor(std::int32_t size, int updateResult = 0) : size_(size), updateResult_(updateResult) {}
  void clear() override { entries.clear(); }
  int update(KorvaBoard&) override { return updateResult_; }
  bool hasChannel(const std::string& name) const override { return entries.count(name) != 0; }
  const ScanDescriptorEntries& getChannelEntries(const std::string& name) const override { return entries.at(name); }
  const ScanDescriptorMap& getEntryMap() const override { return entries; }
  std::int32_t getScanSize() const override { return size_; }
  int getDescriptorKind() const override { return 1; }
  int getDirection() const override { return 0; }
  ScanDescriptorMap entries;

 private:
  std::int32_t size_;
  int updateResult_;
};

class FakeAcqPath : public acq_path::IfAcqPath {
 public:
  explicit FakeAcqPath(int result = 0) : result_(result) {}
  int setupAcqPath() override { return result_; }

 private:
  int result_;
};

class BoardFixture : public LowLevelFixture {
 protected:
  void SetUp() override {
    LowLevelFixture::SetUp();
    unsetenv("VEMA_BASE_MODEL");
    g_simulatedMode = false;
    createEnclosureMgr();
    getEnclosureMgr().setEnumerationMode(1);
    createBoardMgr();
  }
  void TearDown() override {
    releaseBoardMgr();
    releaseEnclosureMgr();
    g_simulatedMode = false;
    korva_seams::clearAllSeams();
    resetBackendFactories();
    unsetenv("VEMA_BASE_MODEL");
    g_boardCount = 0;
    LowLevelFixture::TearDown();
  }
  // Enclosure e holds bus b for every {b, e}; there are as many enclosures
  // as the highest one named.
  static void setEnclosures(const std::map<int, int>& enclosureOfBus) {
    KorvaEnclosureMgr& enclosures = getEnclosureMgr();
    std::size_t count = 0;
    for (const auto& [bus, enclosure] : enclosureOfBus) {
      enclosures.getEnclosure(static_cast<std::size_t>(enclosure)).addPciBus(static_cast<std::uint32_t>(bus));
      count = std::max(count, static_cast<std::size_t>(enclosure) + 1);
    }
    enclosures.setEnclosureCount(count);
  }

  // Boards whose slot register (BAR 1, 0x14) holds the slot, on buses 10 + i.
  void makeSlottedBoards(const std::vector<std::uint32_t>& slots) {
    makeBoards(static_cast<int>(slots.size()));
    for (std::size_t i = 0; i < slots.size(); ++i) {
      boards[i]->setReg(1, 0x14, slots[i]);
      boards[i]->setPciLocation(0, 10 + static_cast<std::uint32_t>(i), 0, 0);
    }
    korva_seams::TypeInfoFromFPGA.fill([](int board) {
      g_boardProps[board].TypeInfo.FPGAType = 0x02000012u;
      return 0;
    });
  }

  KorvaBoard& board(int i) { return *getBoardMgr().boardAt(i); }
};

}  // namespace korva_test
