// A host's view: the library starts on two simulated boards of the
// configuration document, the boards open through the device layer and
// show their identity registers, and the library stops again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApiReturnCode.h"
#include "DataFolders.h"
#include "DevAccess.h"
#include "DocumentCache.h"
#include "KorvaEnclosureMgr.h"
#include "ListingMerge.h"
#include "api_configuration.h"
#include "korva_core/DriverState.h"
#include "korva_main/KorvaMain.h"
#include "korva_test/plat_root.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/SimulatorSingleton.h"
#include "vmpxi_api.h"

namespace {

// The two base models differ, so a test can tell which board answered. Two forced boards make the
// start report a count of -2: the sign marks them as simulated.
const char* const kConfiguration =
    "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
    "<SimulatedBoards><ID0><KEY BaseModel='82000001'/></ID0><ID1><KEY BaseModel='82000002'/></ID1>"
    "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>";

class DriverStartTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    ASSERT_TRUE(korva_test::writeApiConfiguration(kConfiguration));
  }
  // The access mode is process-wide and a start on simulated boards switches it to the simulator,
  // so it is put back for whichever test runs next.
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    korva_test::PlatRootFixture::TearDown();
  }
};

TEST_F(DriverStartTest, SimulatedBoardsAnswerThroughTheDeviceLayer) {
  std::int32_t count = 0;
  VeMaDriverInit(&count);
  EXPECT_EQ(count, -2);
  EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_SIMULATOR);
  // Fatal on purpose: the loop below indexes boards 0 and 1.
  ASSERT_EQ(sim::systemSimulator().boardCount(), 2);

  std::uint32_t models[2] = {};
  for (int board = 0; board < 2; ++board) {
    // A reference into the driver's own table, not a copy: the open, the read and the close must
    // all work on the same record and its hDevice.
    BOARD_PROP& record = g_boardProps[board];
    EXPECT_FALSE(record.Opened) << "the start leaves board " << board << " closed";
    ASSERT_EQ(DevDeviceOpen(board, "", record), ApiSuccess);
    // Register 0x00 is expected to hold the board's base model, the value the driver already keeps
    // in TypeInfo.
    ASSERT_EQ(DevRegisterRead(record.hDevice, 1, 0x00, &models[board]), ApiSuccess);
    EXPECT_EQ(models[board], record.TypeInfo.BaseModel);
    EXPECT_EQ(DevDeviceClose(record), ApiSuccess);
  }
  // Guards against both opens reaching the same device.
  EXPECT_NE(models[0], models[1]);

  EXPECT_EQ(VeMaDriverDeInit(), 0);
  // The stop must also destroy the simulator, or the next start would meet the old boards.
  EXPECT_FALSE(uni::Singleton<sim::KorvaSystemSim>::exists());
}

TEST_F(DriverStartTest, TheBoardLayersCommandsAreWired) {
  std::int32_t count = 0;
  VeMaDriverInit(&count);
  ASSERT_EQ(count, -2);
  // The open command is not in the library yet; the record says open.
  g_boardProps[0].Opened = true;
  // An arbitrary start value: the refused call below must leave the caller's variable untouched,
  // so 7 has to survive it.
  std::int32_t status = 7;
  EXPECT_EQ(VeMaGetParam_i32(0, 48, &status), 1034) << "no UART started";  // CMD_GET_UART_STATUS
  EXPECT_EQ(status, 7);
  EXPECT_EQ(VeMaSetParam_i32(0, 0x0483, 0), 0) << "a board without channel modules is not rescanned";
  // The flag was set by hand with no device opened behind it, so it is cleared before the stop
  // looks at the record.
  g_boardProps[0].Opened = false;
  EXPECT_EQ(VeMaDriverDeInit(), 0);
}

// The enclosure listing's digests live in the driver from its start to its
// stop, and the listing's option tables reach the enclosure manager. The
// cache made here, over a listing folder of the test's own, serves the
// start.
TEST_F(DriverStartTest, TheDriverKeepsTheEnclosureListingDigestsUntilItStops) {
  const std::filesystem::path library = root() / "library";
  std::filesystem::create_directories(library);
  // The temporary stream is closed by the end of the statement, so the cache finds a complete
  // file.
  std::ofstream(library / "EnclosureListing.xml", std::ios::binary)
      << "<EnclosureListing><Key2Name><KEY EncName='01FFFFF0'><Name>Default</Name></KEY></Key2Name>"
         "<EnclosureOptions><Table Type='1' Version='2'><Option Value='1' Tag='Sync'/></Table></EnclosureOptions>"
         "</EnclosureListing>";
  DocumentCache::CreateInstance(library.string());
  std::int32_t count = 0;
  VeMaDriverInit(&count);
  ASSERT_TRUE(KorvaMain::exists());
  // Weak pointers watch the documents without owning them. A shared_ptr held here would keep them
  // alive past the stop, and the expired() checks at the end would fail.
  const std::weak_ptr<pugi::xml_document> key2Name = KorvaMain::getInstance().getEnclosureListingKey2Name();
  const std::weak_ptr<pugi::xml_document> raw = KorvaMain::getInstance().getEnclosureListingKey2NameRaw();
  // Fatal, because lock() on an expired pointer gives null and the lines below dereference it.
  ASSERT_FALSE(key2Name.expired());
  ASSERT_FALSE(raw.expired());
  // In the digest Name sits directly under Key2Name, without the KEY level of the listing, while
  // the raw document still carries the EnclosureOptions branch.
  EXPECT_STREQ(key2Name.lock()->document_element().first_element_by_path("Key2Name/Name").text().get(), "Default");
  EXPECT_TRUE(raw.lock()->document_element().child("EnclosureOptions"));
  // Type 1 and version 2 select the table written above, in which the tag Sync has the value 1.
  ASSERT_NE(getEnclosureMgr().findOptionTable(1, 2), nullptr);
  EXPECT_EQ(getEnclosureMgr().getOptionCodeByName(1, 2, "Sync"), 1);

  EXPECT_EQ(VeMaDriverDeInit(), 0);
  EXPECT_TRUE(key2Name.expired());
  EXPECT_TRUE(raw.expired());
}

// The board listing's five digests live in the driver from its start to its
// stop, and every simulated board is merged from the listing, with its copy
// in SystemXML. The boards are not listed by key: the listing's unknown
// board describes them.
TEST_F(DriverStartTest, TheDriverKeepsTheBoardListingDigestsAndMergesTheBoards) {
  const std::filesystem::path library = root() / "library";
  std::filesystem::create_directories(library);
  std::ofstream(library / "BoardListing.xml", std::ios::binary)
      << "<BoardListing>"
         "<BaseEEPromDefault><BaseEEPROM Name='base'><BoardInfo><BaseModel>0A000001</BaseModel></BoardInfo>"
         "</BaseEEPROM></BaseEEPromDefault>"
         "<ConEEPromDefault><ConEEPROM Name='con'><BoardInfo><ConModel>00000003</ConModel></BoardInfo></ConEEPROM>"
         "</ConEEPromDefault>"
         "<Key2Name><KEY BaseModel='0A000001' ConModel='00000003' FeatureSet='00000000' BaseVersion='00000'>"
         "<FamilyName>KORVA</FamilyName><Type>T</Type></KEY></Key2Name>"
         "<CrossBoardSamplingRates><Rate>1000</Rate></CrossBoardSamplingRates>"
         "<Peripherals><Listing><PeripheralDevice Model='0000ABCD'/></Listing></Peripherals>"
         "<Listing><Board FamilyName='KORVA' BoardName='UNKNOWN' BaseModel='FFFFFFFF'>"
         "<General><Label>unknown</Label></General></Board></Listing>"
         "</BoardListing>";
  // The board listing is also kept for the whole process, so one left by an earlier test is
  // dropped before the new cache is made.
  DocumentCache::forgetProcessBoardListing();
  DocumentCache::CreateInstance(library.string());
  std::int32_t count = 0;
  VeMaDriverInit(&count);
  ASSERT_EQ(count, -2);
  // Use this reference only before the stop; afterwards the test looks at nothing but the weak
  // pointers.
  KorvaMain& main = KorvaMain::getInstance();
  const std::weak_ptr<pugi::xml_document> digests[] = {main.getBaseEEPromListing(), main.getConEEPromListing(),
                                                       main.getBoardKey2NameListing(), main.getSamplingRateWhiteList(),
                                                       main.getPeripheralDevicesListing()};
  for (const auto& digest : digests) EXPECT_FALSE(digest.expired());
  EXPECT_STREQ(main.getBaseEEPromListing()->document_element().child("BaseEEPROM").attribute("Name").value(), "base");
  // The digest joins family name and type with a hyphen: KORVA and T become KORVA-T.
  EXPECT_STREQ(main.getBoardKey2NameListing()->document_element().child("Key2Name").attribute("Name").value(),
               "KORVA-T");
  EXPECT_STREQ(main.getPeripheralDevicesListing()->document_element().name(), "Peripherals");

  std::string folder;
  ASSERT_EQ(getSystemXMLFolder(folder), 0);
  // Neither 82000001 nor 82000002 is in the listing, so both files must carry the label of the
  // FFFFFFFF entry. It stands under General in the listing and under Properties in the merge
  // result.
  for (const char* name : {"Board0_MergeResult.XML", "Board1_MergeResult.XML"}) {
    std::ifstream file(std::filesystem::path(folder) / name, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<Properties><Label>unknown</Label>"), std::string::npos) << name << ": " << text;
  }

  // Shows that something was kept, so the zero after the stop means it was really dropped.
  EXPECT_GT(resolvedMergeResultsKept(), 0u);

  EXPECT_EQ(VeMaDriverDeInit(), 0);
  for (const auto& digest : digests) EXPECT_TRUE(digest.expired());
  EXPECT_EQ(resolvedMergeResultsKept(), 0u) << "the stop drops the kept merge results";
  // Keeps this test's small listing from serving later tests in the same process.
  DocumentCache::forgetProcessBoardListing();
}

}  // namespace
