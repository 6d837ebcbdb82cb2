// A board manager over the driver model: boards on buses 10 + i, slots
// read from the type word's slot register, enclosures looked up from a
// table, and doubles for the scan descriptors and the data path.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "BoardServices.h"
#include "KorvaBoardMgr.h"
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
  std::int32_t scanSize() const override { return size_; }
  int update(int) override { return updateResult_; }
  const std::string* property(const std::string& name) const override {
    auto it = properties.find(name);
    return it == properties.end() ? nullptr : &it->second;
  }
  std::map<std::string, std::string> properties;

 private:
  std::int32_t size_;
  int updateResult_;
};

class FakeAcqPath : public acq_path::IfAcqPath {
 public:
  explicit FakeAcqPath(int result = 0) : result_(result) {}
  int update() override { return result_; }

 private:
  int result_;
};

class BoardFixture : public LowLevelFixture {
 protected:
  void SetUp() override {
    LowLevelFixture::SetUp();
    unsetenv("VEMA_BASE_MODEL");
    services.enclosures = [this] {
      EnclosureLookup lookup;
      lookup.findEnclosureOfPciLocation = [this](int bus) {
        auto it = enclosureOfBus.find(bus);
        return it == enclosureOfBus.end() ? -1 : it->second;
      };
      lookup.enumerationMode = [this] { return enumerationMode; };
      return lookup;
    };
    installBoardServices(services);
    createBoardMgr();
  }
  void TearDown() override {
    releaseBoardMgr();
    installBoardServices({});
    resetBackendFactories();
    unsetenv("VEMA_BASE_MODEL");
    g_boardCount = 0;
    LowLevelFixture::TearDown();
  }
  void reinstall() { installBoardServices(services); }

  // Boards whose slot register (BAR 1, 0x14) holds the slot, on buses 10 + i.
  void makeSlottedBoards(const std::vector<std::uint32_t>& slots) {
    makeBoards(static_cast<int>(slots.size()));
    for (std::size_t i = 0; i < slots.size(); ++i) {
      boards[i]->setReg(1, 0x14, slots[i]);
      boards[i]->setPciLocation(0, 10 + static_cast<std::uint32_t>(i), 0, 0);
    }
    DevBringUpServices bringUp;
    bringUp.typeInfoFromFpga = [](int board) {
      g_boardProps[board].TypeInfo.FPGAType = 0x02000012u;
      return 0;
    };
    installDevBringUpServices(bringUp);
  }

  KorvaBoard& board(int i) { return *getBoardMgr().boardAt(i); }

  BoardServices services;
  std::map<int, int> enclosureOfBus;
  std::uint32_t enumerationMode = 1;
};

}  // namespace korva_test
