// Board rebuild and the EEPROM default commands against a rebuild double.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "BoardRebuild.h"
#include "KorvaConfig.h"
#include "NumericDispatch.h"
#include "dispatch_test_support.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "vmpxi_api.h"

namespace dispatch_test {
namespace {

class BoardRebuildTest : public DispatchFixture {
 protected:
  void TearDown() override {
    KorvaConfig::getInstance().setValue("simulation/loadsafedefaulteeprom", "false");
    DispatchFixture::TearDown();
  }
  bool called(const std::string& call) const { return log.joined().find(call) != std::string::npos; }
};

TEST_F(BoardRebuildTest, ARebuildLeavesTheBoardOpenOrClosedAsItFoundIt) {
  for (bool open : {true, false}) {
    log.clear();
    rebuild->open = open;
    EXPECT_EQ(ERR_NONE, rebuildBoard(0));
    EXPECT_EQ(open, rebuild->open);
    EXPECT_EQ(0, rebuild->errorState);
    EXPECT_EQ("rtClose(0)", log.calls.front());
    EXPECT_EQ(open ? "rtOpen(0)" : "writeConEEPromFile(0)", log.calls.back());
  }
}

TEST_F(BoardRebuildTest, AnEmptyBaseEEPromWithoutADefaultLeavesTheBoardUnnamed) {
  rebuild->baseDoc = false;
  rebuild->answers = {{"loadBaseEEPromXML", ERROR_BASE_EEPROM_READ}, {"loadSafeDefaults", ERR_INTERNAL_ERROR}};
  EXPECT_EQ(ERROR_BOARD_NAME_UNKNOWN, rebuildBoard(0));
  EXPECT_EQ(ERROR_BOARD_NAME_UNKNOWN, rebuild->errorState);
  EXPECT_FALSE(called("typeInfoBoardFromXML")) << "no document to take the type from";
  EXPECT_TRUE(called("storeEEPromBackupFiles(0) writeBaseEEPromFiles(0) writeConEEPromFile(0)"));
}

TEST_F(BoardRebuildTest, DefaultsReplaceAnUnreadEEPromButNoLaterFailureIsHidden) {
  // The FPGA type cannot be read: the base EEPROM is not read, and the
  // default documents loaded instead make the board whole again.
  rebuild->baseDoc = false;
  rebuild->answers = {{"typeInfoFromFPGA", ERROR_REGISTER_READ_FAILED}};
  EXPECT_EQ(ERR_NONE, rebuildBoard(0));
  EXPECT_FALSE(called("loadBaseEEPromXML"));
  EXPECT_TRUE(called("loadSafeDefaults(0)"));
  EXPECT_TRUE(called("typeInfoConnectorFromXML(0)"));

  // So does a blank EEPROM (read error) with its default.
  log.clear();
  rebuild->baseDoc = false;
  rebuild->answers = {{"loadBaseEEPromXML", ERROR_BASE_EEPROM_READ}};
  EXPECT_EQ(ERR_NONE, rebuildBoard(0));
  EXPECT_EQ(0, rebuild->errorState);

  // A failed connector read skips the connector type.
  log.clear();
  rebuild->answers = {{"reloadBoardEEPromXML", ERR_INTERNAL_ERROR}};
  rebuild->conModelListed = true;
  EXPECT_EQ(ERR_INTERNAL_ERROR, rebuildBoard(0));
  EXPECT_FALSE(called("typeInfoConnectorFromXML"));
}

// Features that give no channel counts leave the board without channels:
// the rebuild goes on through the connector steps, but reports the board in
// its result and its error state.
TEST_F(BoardRebuildTest, UnreadableFeaturesAreReportedWhileTheRebuildGoesOn) {
  rebuild->answers = {{"typeInfoBoardFromXML", ERR_INTERNAL_ERROR}};
  EXPECT_EQ(ERR_INTERNAL_ERROR, rebuildBoard(0));
  EXPECT_EQ(ERR_INTERNAL_ERROR, rebuild->errorState);
  EXPECT_TRUE(called("typeInfoConnectorFromXML(0)"));
}

TEST_F(BoardRebuildTest, TheDefaultLoaderDependsOnSimulationSafeDefaultFlagAndSetting) {
  struct Case {
    bool simulated;
    bool safeDefaultFlag;
    const char* setting;
    const char* loader;
  };
  const Case cases[] = {
      {false, false, "false", "loadSafeDefaults(0)"},
      {false, true, "false", "loadDefaultsIntoBoard(0,false,false)"},
      {false, true, "true", "loadSafeDefaults(0)"},
      {true, false, "true", "loadSafeDefaults(0)"},
      {true, false, "false", "loadDefaultsIntoBoard(0,true,false)"},
  };
  for (const Case& c : cases) {
    log.clear();
    g_simulatedMode = c.simulated;
    rebuild->baseDoc = false;
    rebuild->safeDefault = c.safeDefaultFlag;
    KorvaConfig::getInstance().setValue("simulation/loadsafedefaulteeprom", c.setting);
    EXPECT_EQ(ERR_NONE, rebuildBoard(0));
    EXPECT_TRUE(called(c.loader)) << log.joined();
  }
}

TEST_F(BoardRebuildTest, SimulatedBoardsKeepTheirWordsAndGetSerialNumbers) {
  g_simulatedMode = true;
  rebuild->fourthWord = 0xFFFFFFFFu;
  EXPECT_EQ(ERR_NONE, rebuildBoard(0));
  EXPECT_EQ(0xFFFFFFFFu, rebuild->fourthWord);
  EXPECT_EQ(7u, rebuild->connector);
  EXPECT_TRUE(called("writeBaseSerialNumber(0) writeConSerialNumber(0)"));

  g_simulatedMode = false;
  rebuild->fourthWord = 0x12345678;
  EXPECT_EQ(ERR_NONE, rebuildBoard(0));
  EXPECT_EQ(0x5678u, rebuild->fourthWord);
  EXPECT_EQ(0xFFFFFFFFu, rebuild->connector);
}

TEST_F(BoardRebuildTest, EnclosureIdentificationIsTakenOnlyFromBoardsThatCarryIt) {
  rebuild->encIdentData = true;
  rebuildBoard(0);
  EXPECT_FALSE(called("applyEncIdentData"));
  rebuild->enclosureIdent = true;
  rebuildBoard(0);
  EXPECT_TRUE(called("applyEncIdentData(0)"));
}

TEST_F(BoardRebuildTest, BaseDefaultsRestoreTheFeatureSetWhenTheyFail) {
  // Value 0: the present feature set.
  EXPECT_EQ(ERR_NONE, setI32(1, 0x0412, 0));
  EXPECT_EQ("dropBaseAndSelfCalE2PromXML(1) loadDefaultsIntoBoard(1,false,true)", log.joined());

  log.clear();
  rebuild->answers = {{"loadDefaultsIntoBoard", ERR_INTERNAL_ERROR}, {"loadBaseEEPromXML", ERROR_BASE_EEPROM_READ}};
  EXPECT_EQ(ERR_INTERNAL_ERROR, InternalSetParam_i32(1, 0x0412, 9, true));
  EXPECT_EQ(3u, rebuild->features);
  EXPECT_TRUE(called("setFeatureSet(1,3) loadBaseEEPromXML(1) loadSafeDefaults(1)"));
}

TEST_F(BoardRebuildTest, ConnectorDefaultsRetryOnceWithTheRememberedModel) {
  rebuild->answers = {{"loadDefaultConEEPromXML", ERR_INTERNAL_ERROR}, {"reloadBoardEEPromXML", ERR_INTERNAL_ERROR}};
  EXPECT_EQ(ERR_INTERNAL_ERROR, reloadDefaultConE2PromXMLForConModel(0, 11));
  EXPECT_EQ(
      "dropConE2PromXML(0) setConModel(0,11) loadDefaultConEEPromXML(0) reloadBoardEEPromXML(0) "
      "dropConE2PromXML(0) setConModel(0,7) loadDefaultConEEPromXML(0) reloadBoardEEPromXML(0)",
      log.joined());
}

TEST_F(BoardRebuildTest, TheDefaultCommandsKeepTheOpenState) {
  // A loader that closes the board on its way.
  struct Closing : RebuildDouble {
    using RebuildDouble::RebuildDouble;
    int loadDefaultConEEPromXML(int board) override {
      open = false;
      return RebuildDouble::loadDefaultConEEPromXML(board);
    }
  };
  auto closing = std::make_shared<Closing>(log);
  closing->open = true;
  korva_seams::boardRebuild.refill([closing] { return closing; });
  EXPECT_EQ(ERR_NONE, reloadDefaultConE2PromXML(0));
  EXPECT_TRUE(closing->open);
  EXPECT_EQ("rtOpen(0)", log.calls.back());
}

TEST(TimeStampTest, TimeAndDateArePaddedWithZeros) {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 7;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 3;
  std::string time, date;
  formatTimeAndDate(when, time, date);
  EXPECT_EQ("09:05:03", time);
  EXPECT_EQ("07.03.2024", date);
}

}  // namespace
}  // namespace dispatch_test
