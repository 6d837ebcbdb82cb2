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
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "lowlevel_fixture.h"
#include "uart_backend_double.h"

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
  int update(const ScanDescriptorBoard&) override { return updateResult_; }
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

// Back ends of the board tests: a UART back end that records its writes, a
// polling back end over 16 registers, an AI updater that logs its board
// initialisation.
class FakeUart : public UartBackendDouble {
 public:
  FakeUart() { channels = 2; }
  bool isStarted() const override { return started; }
  bool isOpen() const override { return true; }
  std::int32_t writeBytes(std::int32_t channel, const std::uint8_t* bytes, std::uint64_t count) override {
    written.emplace_back(static_cast<std::uint32_t>(channel),
                         std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)));
    return answer;
  }

  bool started = true;
  std::int32_t answer = ApiSuccess;
  std::vector<std::pair<std::uint32_t, std::string>> written;
};

class FakePolling : public polling::IfPollingBackend {
 public:
  int stopPolling() override { return 0; }
  int setPollingEnabled(bool) override { return 0; }
  bool isPollingEnabled() const override { return false; }
  std::pair<std::uint32_t, std::uint32_t> getPolledRegisterRange() const override { return {0x100, 0x140}; }
  bool isRegisterPolled(std::uint32_t) const override { return true; }
};

class FakeAiUpdate : public paramupdateai::IfChannelUpdate {
 public:
  explicit FakeAiUpdate(std::vector<std::string>& log) : log_(log) {}
  int initFromBoard() override {
    log_.push_back("ai init");
    return 0;
  }
  int updateSpecialGain(int) override { return 0; }
  int updateSpecialOffset(int) override { return 0; }
  int updateChannel(int) override { return 0; }
  int postUpdateChannel(int) override { return 0; }
  int finalizeUpdate() override { return 0; }
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return 0; }
  int resetUpdater() override { return 0; }
  bool needsUnusedChannelUpdate(int) override { return false; }
  int updateDigitalFilters(int) override { return 0; }
  bool isHighPassActive(int) override { return false; }

 private:
  std::vector<std::string>& log_;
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
    typeReader = [](int board) {
      g_boardProps[board].TypeInfo.FPGAType = 0x02000012u;
      return 0;
    };
  }

  // The type reader the discovery's reset walk is given: none of the
  // description's reading, the type word as makeSlottedBoards sets it.
  BoardTypeReader typeReader = [](int) { return 0; };
  // The slot reader it is given: no slot expander, the records keep their
  // slots.
  BoardSlotReader slotReader = [](int, int*) { return false; };

  // The parts of board object i (whatever the board count). A test that
  // calls a method of the whole board object on board(i) includes
  // KorvaBoard.h itself.
  BoardIdentity& identity(int i) { return *getBoardMgr().partAt<BoardIdentity>(i); }
  BoardDocuments& documents(int i) { return *getBoardMgr().partAt<BoardDocuments>(i); }
  BoardRings& rings(int i) { return *getBoardMgr().partAt<BoardRings>(i); }
  BoardBackendAccess& backends(int i) { return *getBoardMgr().partAt<BoardBackendAccess>(i); }
  BoardFacetAccess& facets(int i) { return *getBoardMgr().partAt<BoardFacetAccess>(i); }
  KorvaBoard& board(int i) { return *getBoardMgr().boardAt(i); }
};

}  // namespace korva_test
