// Board 0 of a board manager on simulated device entries that hold BAR1
// registers: reads answer the stored value, writes store it and are logged
// in order; offsets the test names fail. The test describes the board's
// "Updater" keys and creates its back ends.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "DevAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "WaitClock.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "sim_entries_double.h"

namespace update_test {

class RegisterEntries : public board_commands_test::AnsweringSimEntries {
 public:
  RegisterEntries() : AnsweringSimEntries(ApiSuccess) {}
  std::int32_t SimDevRegisterRead(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* value) override {
    if (bar != 1 || failReads.count(offset)) return ApiFailed;
    *value = values[offset];
    return ApiSuccess;
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                   std::uint32_t value) override {
    if (bar != 1 || failWrites.count(offset)) return ApiFailed;
    values[offset] = value;
    writes.emplace_back(offset, value);
    return ApiSuccess;
  }
  bool written(std::uint32_t offset) const {
    for (const auto& [where, value] : writes)
      if (where == offset) return true;
    return false;
  }
  std::map<std::uint32_t, std::uint32_t> values;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
  std::set<std::uint32_t> failReads, failWrites;
};

// Pauses are recorded, not slept.
class RecordingClock : public korva::IfWaitClock {
 public:
  std::int64_t nowNs() override { return 0; }
  void sleepMs(std::uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
  void yield() override {}
  std::vector<std::uint32_t> sleeps;
};

class UpdateBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    record() = BOARD_PROP{};
    record().UpdateState.BoardPresent = 1;
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    auto entries = std::make_shared<RegisterEntries>();
    registers = entries.get();
    sim::installSimulatorDeviceAccess(entries);
    korva::setWaitClock(&clock);
  }
  void TearDown() override {
    korva::setWaitClock(nullptr);
    korva_seams::clearAllSeams();
    sim::installSimulatorDeviceAccess(nullptr);
    resetBackendFactories();
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    record() = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
  }

  // The board's "Updater" element holds `updaterKeys`; its back ends are
  // made again.
  // `more` goes after the board setup.
  static void describe(const std::string& updaterKeys, const std::string& more = "") {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = "<Properties><BoardSetup><BaseBoard><Updater>" + updaterKeys +
                             "</Updater></BaseBoard></BoardSetup>" + more + "</Properties>";
    ASSERT_TRUE(document->load_string(text.c_str())) << text;
    documents().setPropertiesXML(document);
    backendAccess().getBackends()->createAll(0);
  }
  // Channels 0..count-1 installed and described; `used` in use.
  static void channels(std::uint32_t count, std::initializer_list<std::uint32_t> used) {
    record().FeatureInfo.Declared.AI = count;
    record().FeatureInfo.Board.MaxChannelCountAI = count;
    for (std::uint32_t i = 0; i < 32; ++i) record().AiChnProp[i].Used = 0;
    for (std::uint32_t i : used) record().AiChnProp[i].Used = 1;
  }

  static BOARD_PROP& record() { return g_boardProps[0]; }
  // The parts of board 0 the tests set up and read.
  static BoardIdentity& identity() { return *getBoardMgr().partAt<BoardIdentity>(0); }
  static BoardDocuments& documents() { return *getBoardMgr().partAt<BoardDocuments>(0); }
  static BoardRings& rings() { return *getBoardMgr().partAt<BoardRings>(0); }
  static BoardBackendAccess& backendAccess() { return *getBoardMgr().partAt<BoardBackendAccess>(0); }

  RegisterEntries* registers = nullptr;
  RecordingClock clock;
};

}  // namespace update_test
