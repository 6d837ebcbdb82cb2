// The EEPROM commands on a board in hardware mode over a 24LC memory bus:
// the base write with its backup file, the restore's serial check and the
// connector erase of a board type without connector board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ApiErrorCodes.h"
#include "BaseEEPromCommands.h"
#include "DataFolders.h"
#include "E2PromAccess.h"
#include "E2PromFacet.h"
#include "E2PromMgr.h"
#include "E2PromXMLDataMgr.h"
#include "KorvaBoard.h"
#include "board_fixture.h"
#include "e2prom_test_bus.h"

namespace korva_test {
namespace {

namespace fs = std::filesystem;

// Runs the commands against an in-memory bus and checks three things: the returned code, the files
// in the backup folder and the traffic on the bus. SetUp turns simulated mode off, since the
// commands would otherwise return before reaching the bus, and gives board 0 an EEPROM manager
// that the tests also use directly to set a serial number or read the image back. Each test places
// documents on the board first if its command needs them. The bus can be told to fail, which
// separates the write from the steps after it.
class BaseEEPromCommandsTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    sim::installSimulatorDeviceAccess(bus);
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_simulatedMode = false;
    korva_seams::makeE2PromXMLDataMgr.refill([](std::shared_ptr<IfE2PromXMLDataMgr>& manager) {
      manager = std::make_shared<E2PromXMLDataMgrBaseE2Prom>();
      return 0;
    });
    releaseBoardMgr();
    createBoardMgr();
    g_boardCount = 1;
    g_boardProps[0].hDevice = reinterpret_cast<plat::HANDLE>(0x1000);
    g_boardProps[0].Opened = true;
    board(0).bindBoardProp(0, &g_boardProps[0]);
    board(0).setNames("PXI-4130", "KBT_4130_LV");
    manager = std::make_shared<E2PromMgrBaseE2Prom>();
    manager->init(0, std::make_shared<E2PromAccess_24LCXX>());
    board(0).setE2PromMgr(manager);
    // Asks the same getter as the commands, so the expected paths follow wherever the backup
    // folder lies.
    std::string folder;
    getBackupFolder(folder);
    backupFolder = folder;
  }
  void TearDown() override {
    // Device access and the board entry are global, so they are put back before the base fixture
    // takes down the rest.
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    g_boardProps[0] = BOARD_PROP{};
    BoardFixture::TearDown();
  }
  // Both documents are marked as read from the EEPROM, without which EEProm2Backup would write no
  // base file. The payload lands in BaseCal and lets a test tell two versions with the same serial
  // number apart.
  void documents(const std::string& serial, const std::string& payload = "1") {
    board(0).setBaseE2PromXML(
        parseDocument(("<BaseEEProm><Source/><BoardInfo><SerialNumber>" + serial +
                       "</SerialNumber></BoardInfo><BaseCal>" + payload + "</BaseCal></BaseEEProm>")
                          .c_str()),
        E2PromSourceE2Prom);
    board(0).setSelfCalE2PromXML(
        parseDocument("<BaseEEProm><BoardInfo><SelfCal><FeatureSet>1</FeatureSet></SelfCal></BoardInfo></BaseEEProm>"),
        E2PromSourceE2Prom);
  }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The search starts one level above the backup folder, so a base backup that landed beside it is
  // found too. A missing folder gives an empty list through the error code.
  std::vector<fs::path> backups() const {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(backupFolder.parent_path(), ec))
      if (entry.is_regular_file() && entry.path().filename().string().find("_base_") != std::string::npos)
        found.push_back(entry.path());
    return found;
  }

  std::shared_ptr<MemoryEepromBus> bus = std::make_shared<MemoryEepromBus>();
  std::shared_ptr<E2PromMgrBaseE2Prom> manager;
  fs::path backupFolder;
};

TEST_F(BaseEEPromCommandsTest, TheBaseWriteBacksUpTheDocumentItWrote) {
  documents("0A1B2C3D");
  ASSERT_EQ(BaseEEProm2EEProm(0), 0);
  const fs::path backup = backupFolder / "PXI-4130_base_0A1B2C3D.xml";
  ASSERT_TRUE(fs::exists(backup));
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(backup.c_str()));
  // FeatureSet is only in the self-calibration document, so finding it in the file proves the
  // join.
  EXPECT_STREQ(saved.document_element().first_element_by_path("BoardInfo/SelfCal/FeatureSet").child_value(), "1")
      << "the backup joins the self-calibration document";
  EXPECT_NE(readFile(backup).find("\t<BoardInfo>"), std::string::npos) << "indented by tabs";
  // The EEPROM holds the image: it reads back.
  ASSERT_TRUE(manager->readE2Prom());
  EXPECT_EQ(manager->getSerialNumber(), "0A1B2C3D");
}

TEST_F(BaseEEPromCommandsTest, AFailingWriteKeepsTheOldBackup) {
  documents("0A1B2C3D", "old");
  ASSERT_EQ(BaseEEProm2EEProm(0), 0);
  const fs::path backup = backupFolder / "PXI-4130_base_0A1B2C3D.xml";
  const std::string before = readFile(backup);
  // The same serial number gives the same file name, so a backup made after the failed write would
  // replace "old" with "new".
  documents("0A1B2C3D", "new");
  bus->failing = true;
  EXPECT_NE(BaseEEProm2EEProm(0), 0);
  bus->failing = false;
  EXPECT_EQ(readFile(backup), before);
}

TEST_F(BaseEEPromCommandsTest, ASerialNumberNeverLeadsOutOfTheBackupFolder) {
  documents("../x");
  ASSERT_EQ(BaseEEProm2EEProm(0), 0);
  const std::vector<fs::path> written = backups();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].parent_path(), backupFolder);
  // Only the slash is replaced; dots may stay because the part also holds other characters.
  EXPECT_EQ(written[0].filename(), "PXI-4130_base_.._x.xml");
  EXPECT_EQ(fileNamePart(".."), "__");
}

// Both calls return the same code for different reasons: the first stops at the simulator's serial
// number, the second passes that check and finds no file.
TEST_F(BaseEEPromCommandsTest, ARestoreNeedsAManagerSerialOtherThanTheSimulatorsOne) {
  documents("12345678");
  manager->setSerialNumber("12345678");
  EXPECT_EQ(loadEEPromDocumentFromFile(0), ERROR_BASEEEPROM_NO_BACKUP_FILE);
  manager->setSerialNumber("0A1B2C3D");
  EXPECT_EQ(loadEEPromDocumentFromFile(0), ERROR_BASEEEPROM_NO_BACKUP_FILE) << "no backup file";
}

TEST_F(BaseEEPromCommandsTest, ARestoreWritesTheBackupsDocumentsBack) {
  documents("0A1B2C3D", "kept");
  ASSERT_EQ(BaseEEProm2EEProm(0), 0);
  // The restore takes the serial number from the manager, so the manager reads the image first.
  ASSERT_TRUE(manager->readE2Prom());
  // Changes only the board's documents; without a write the backup still holds "kept".
  documents("0A1B2C3D", "edited");
  ASSERT_EQ(loadEEPromDocumentFromFile(0), 0);
  EXPECT_STREQ(board(0).getBaseE2PromXML()->document_element().child_value("BaseCal"), "kept");
  EXPECT_STREQ(board(0)
                   .getSelfCalE2PromXML()
                   ->document_element()
                   .first_element_by_path("BoardInfo/SelfCal/FeatureSet")
                   .child_value(),
               "1");
}

// The erase reports the absent connector board while the write takes it as nothing to do. The
// empty traffic shows that both return before using the bus.
TEST_F(BaseEEPromCommandsTest, AConnectorEraseNeedsAConnectorBoard) {
  EXPECT_EQ(ConEEPromErase(0), ERROR_CONEEPROM_FILE_NULL);
  EXPECT_EQ(ConEEProm2EEProm(0, true), 0) << "nothing to write";
  EXPECT_TRUE(bus->traffic.empty());
}

TEST_F(BaseEEPromCommandsTest, OnTheSimulatorEraseDestroyRestoreAndBackupDoNothing) {
  documents("0A1B2C3D");
  g_simulatedMode = true;
  EXPECT_EQ(BaseEEPromErase(0), 0);
  EXPECT_EQ(ConEEPromErase(0), 0);
  EXPECT_EQ(DestroyBaseEEProm(0), 0);
  EXPECT_EQ(loadEEPromDocumentFromFile(0), 0);
  // Both force flags are set to show that simulated mode outranks them.
  EXPECT_EQ(EEProm2Backup(0, true, true), 0);
  g_simulatedMode = false;
  EXPECT_TRUE(bus->traffic.empty());
  EXPECT_TRUE(backups().empty());
}

}  // namespace
}  // namespace korva_test
