#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "DataFolders.h"
#include "DocumentCache.h"
#include "EnclosureCommands.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "enclosure_fixture.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "plat/registry.h"
#include "plat/root.h"

namespace {

using namespace enclosure_test;

// One E110 enclosure with a description document.
class EnclosureCommandsTest : public EnclosureFixture {
 protected:
  void SetUp() override {
    EnclosureFixture::SetUp();
    plat::setElevatedOverride(1);
    KorvaConfig::releaseInstance();
    const std::string bridge = bridgeId(0xE110, 1);
    machine.device(filteredBridge(bridge, 5, 0)).board(boardId(0x0DE4, 1), 6, 0, bridge).write();
    storeImage(bridge, sampleIdentification(0x01040810u, 0x42), false);
    createEnclosureMgr();
    KorvaEnclosureMgr& mgr = getEnclosureMgr();
    int bridges = 0;
    mgr.enumerateBridges(bridges);
    mgr.setEnclosureCount(static_cast<std::size_t>(bridges));
    mgr.enumerateEnclosures();
    setDescription("<EnclosureInfo><SerialNumber>1F</SerialNumber><UserData>ABCD</UserData></EnclosureInfo>");
  }
  void TearDown() override {
    korva_seams::clearAllSeams();
    releaseBoardMgr();
    g_boardCount = 0;
    for (BOARD_PROP& record : g_boardProps) record = BOARD_PROP{};
    releaseEnclosureMgr();
    KorvaConfig::releaseInstance();
    plat::setElevatedOverride(-1);
    EnclosureFixture::TearDown();
  }
  void setDescription(const std::string& info) {
    ASSERT_EQ(SetEnclosurePropertiesXML_Str(0, 0, ("<Enclosure>" + info + "</Enclosure>").c_str()), 0);
  }
  static std::vector<uint8_t> storedCopy() {
    plat::HKEY key = nullptr;
    std::vector<uint8_t> data;
    if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, "Software\\VELMARIS\\VEMA2EnclosureInfo", 0, plat::KEY_READ,
                            &key) != plat::ERROR_SUCCESS)
      return data;
    plat::DWORD type = 0, size = 1024;
    data.resize(size);
    if (plat::RegQueryValueExA(key, "EEPromContent", &type, data.data(), &size) == plat::ERROR_SUCCESS)
      data.resize(size);
    else
      data.clear();
    plat::RegCloseKey(key);
    return data;
  }
  KorvaEnclosure& entry() { return getEnclosureMgr().getEnclosure(0); }
  std::string get(int (*getter)(int, int, std::string&), int enclosure = 0, int* result = nullptr) {
    std::string value;
    int r = getter(enclosure, 0, value);
    if (result) *result = r;
    return value;
  }
};

TEST_F(EnclosureCommandsTest, NameAndOptionWordsAreHexadecimal) {
  EXPECT_EQ(SetEnclosureName_Str(0, 0, "1a2b3c4d"), 0);
  EXPECT_EQ(get(GetEnclosureName_Str), "1A2B3C4D");
  for (const char* bad : {"", "xyz", "12 34", "123456789"}) {
    EXPECT_EQ(SetEnclosureName_Str(0, 0, bad), ERR_PARAM_INVALID) << bad;
    EXPECT_EQ(SetEnclosureOption_Str(0, 0, bad), ERR_PARAM_INVALID) << bad;
  }
  EXPECT_EQ(get(GetEnclosureName_Str), "1A2B3C4D");
  EXPECT_EQ(SetEnclosureOption_Str(0, 0, "0x00ff"), 0);
  EXPECT_EQ(get(GetEnclosureOption_Str), "000000FF");
}

TEST_F(EnclosureCommandsTest, TypeAndVersionAreWholeDecimalNumbers) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {{"+7", 0},
               {"12", 0},
               {"", ERR_PARAM_INVALID},
               {"1x", ERR_PARAM_INVALID},
               {"-", ERR_PARAM_INVALID},
               {" 1", ERR_PARAM_INVALID}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetEnclosureType_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(SetEnclosureVersion_Str(0, 0, c.text), c.result) << c.text;
  }
  EXPECT_EQ(get(GetEnclosureType_Str), "12");
  EXPECT_EQ(get(GetEnclosureVersion_Str), "12");
  EXPECT_EQ(SetEnclosureVersion_Str(0, 0, "-3"), 0);
  EXPECT_EQ(get(GetEnclosureVersion_Str), "-3");
}

// The image keeps the type in four bits: a type it cannot hold is refused
// and leaves the entry as it was, and a record carrying one has no layout.
TEST_F(EnclosureCommandsTest, TypesTheImageCannotHoldAreRefused) {
  ASSERT_EQ(SetEnclosureType_Str(0, 0, "15"), 0);
  for (const char* text : {"16", "-1", "-3", "4096"}) {
    EXPECT_EQ(SetEnclosureType_Str(0, 0, text), ERR_PARAM_INVALID) << text;
    EXPECT_EQ(get(GetEnclosureType_Str), "15") << text;
  }
  ASSERT_EQ(SetEnclosureType_Str(0, 0, "0"), 0);
  EXPECT_EQ(get(GetEnclosureType_Str), "0");

  EncIdentData wide;
  wide.EncType = 17;  // would be written as type 1 with the layout of version 0
  wide.EncVersion = 0;
  ImageWords image{};
  EXPECT_EQ(encodeIdentificationImage(&wide, &image), 2);
}

TEST_F(EnclosureCommandsTest, InvalidEnclosureNumbers) {
  for (int n : {1, 63, 65, -1}) {
    int result = 0;
    get(GetEnclosureName_Str, n, &result);
    EXPECT_EQ(result, ERR_BOARD_NOT_FOUND) << n;
    EXPECT_EQ(SetEnclosureStoreData_Str(n, 0, ""), ERR_BOARD_NOT_FOUND) << n;
  }
  int result = -1;
  EXPECT_EQ(get(GetEnclosureName_Str, 64, &result), "FFFFFFF0");
  EXPECT_EQ(result, 0);

  std::vector<int32_t> list{9};
  EXPECT_EQ(checkEnclosureNumber(list, kAllBoards, 0), ERR_ENCLOSURE_NO_NOT_VALID);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(checkEnclosureNumber(list, 0, 0), 0);
  EXPECT_EQ(list, std::vector<int32_t>{0});
}

TEST_F(EnclosureCommandsTest, MaxUserDataAsksTheEnclosuresOwnBridge) {
  int result = -1;
  EXPECT_EQ(get(GetEnclosureMaxUserData_Str, 0, &result), "234");
  EXPECT_EQ(result, 0);
  // A second enclosure whose bridge is bridge 0 answers for that bridge.
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.setEnclosureCount(2);
  mgr.getEnclosure(1).SetEncHandle(0);
  EXPECT_EQ(get(GetEnclosureMaxUserData_Str, 1, &result), "234");
  EXPECT_EQ(result, 0);
  entry().SetEncHandle(1);
  EXPECT_EQ(get(GetEnclosureMaxUserData_Str, 0, &result), "");
  EXPECT_EQ(result, 2);
}

TEST_F(EnclosureCommandsTest, StoreDataChecksTheDescription) {
  struct Case {
    const char* info;
    int result;
  } cases[] = {
      {"<SerialNumber>1</SerialNumber>", ERR_INTERNAL_ERROR},
      {"<UserData>AB</UserData>", ERR_INTERNAL_ERROR},
      {"<SerialNumber>1</SerialNumber><UserData>ABC</UserData>", ERR_INVALID_VALUE},
  };
  for (const Case& c : cases) {
    setDescription(std::string("<EnclosureInfo>") + c.info + "</EnclosureInfo>");
    EXPECT_EQ(SetEnclosureStoreData_Str(0, 0, ""), c.result) << c.info;
  }
  entry().propertyDocument.reset();
  EXPECT_EQ(SetEnclosureStoreData_Str(0, 0, ""), ERR_INTERNAL_ERROR);
}

TEST_F(EnclosureCommandsTest, StoreDataWritesTheBridgeAndReadsBack) {
  ASSERT_EQ(entry().EncFamily, 1);
  ASSERT_EQ(SetEnclosureStoreData_Str(0, 0, ""), 0);
  int bridges = 0;
  enumerateBridges(bridges);
  EncIdentData back;
  ASSERT_EQ(getBridgeRecord(0, &back), 0);
  EXPECT_EQ(back.SerialNumber, 0x1Fu);
  EXPECT_EQ(back.UserData, "ABCD");
  EXPECT_EQ(back.EncName, 0x01040810u);

  setDescription("<EnclosureInfo><SerialNumber>1</SerialNumber><UserData>" + std::string(236, 'A') +
                 "</UserData></EnclosureInfo>");
  EXPECT_EQ(SetEnclosureStoreData_Str(0, 0, ""), 3);
}

TEST_F(EnclosureCommandsTest, StoreDataIntoTheRegistryCopyOrARedirectFile) {
  entry().EncFamily = 0;
  ASSERT_EQ(SetEnclosureStoreData_Str(0, 0, ""), 0);
  std::vector<uint8_t> content = storedCopy();
  ASSERT_EQ(content.size(), 256u);
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  ASSERT_TRUE(mgr.loadIdentificationImage(reinterpret_cast<const uint16_t*>(content.data()), 128));
  EXPECT_EQ(entry().SerialNumber, 0x1Fu);

  EXPECT_EQ(SetEnclosureClear_Str(0, 0, ""), 0);
  EXPECT_TRUE(storedCopy().empty());
  entry().EncFamily = 1;
  EXPECT_EQ(SetEnclosureClear_Str(0, 0, ""), ERR_NOT_SUPPORTED_FUNCTION);
  std::string ignored;
  EXPECT_EQ(GetEnclosureClear_Str(0, 0, ignored), ERR_NOT_SUPPORTED_FUNCTION);

  const std::string redirect = (root() / "redirect.bin").string();
  ASSERT_TRUE(KorvaConfig::getInstance().setValue("enclosure_e2prom/redirect_file", redirect));
  setDescription("<EnclosureInfo><SerialNumber>2</SerialNumber><UserData></UserData></EnclosureInfo>");
  ASSERT_EQ(SetEnclosureStoreData_Str(0, 0, ""), 0);
  EXPECT_EQ(std::filesystem::file_size(redirect), 256u);
}

TEST_F(EnclosureCommandsTest, OptionValuesByName) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.setOptionVocabulary({{0, 0, {{1, "Sync", 0, {}}}}});
  TargetInfo target;
  target.nNo = 0;
  EXPECT_EQ(SetEnclosureOptionValue_Str(target, target, "sync", "3"), 0);
  std::string value;
  EXPECT_EQ(GetEnclosureOptionValue_Str(target, target, "Sync", value), 0);
  EXPECT_EQ(value, "3");
  EXPECT_THROW(SetEnclosureOptionValue_Str(target, target, "Sync", "3a"), std::invalid_argument);
  EXPECT_EQ(SetEnclosureOptionValue_Str(target, target, "CLEAR", ""), 0);
  EXPECT_EQ(GetEnclosureOptionValue_Str(target, target, "Sync", value), WARNING_UNMAPPABLE_VALUE);
  EXPECT_EQ(value, "");
}

TEST_F(EnclosureCommandsTest, DescriptionDocumentTextAndSync) {
  setDescription("<EnclosureInfo><Sync>irig</Sync></EnclosureInfo>");
  ASSERT_EQ(getEnclosureMgr().applyEnclosureInfoXML(0, entry().propertyDocument), 0);
  EXPECT_EQ(get(GetEnclosurePropertySync_Str), "IRIG");
  EXPECT_NE(get(GetEnclosurePropertiesXML_Str).find("<Enclosure><EnclosureInfo><Sync>irig</Sync>"), std::string::npos);
  EXPECT_EQ(SetEnclosurePropertiesXML_Str(0, 0, "<open>"), ERROR_BASE_EEPROM_READ);
  EXPECT_EQ(SetEnclosurePropertiesXML_Str(0, 0, ""), ERR_PARAM_INVALID);
}

// The listing entry is the enclosure's KEY of the enclosure listing: none
// without a listing, the KEY of the enclosure's name in a loaded one.
TEST_F(EnclosureCommandsTest, ListingEntryIsTheEnclosuresKeyOfTheListing) {
  const std::filesystem::path library = root() / "library";
  std::filesystem::create_directories(library);
  DocumentCache::CreateInstance(library.string());
  int result = 0;
  get(GetEnclosureXMLKey_Str, 0, &result);
  EXPECT_EQ(result, ERR_INTERNAL_ERROR);  // no listing
  DocumentCache::ReleaseInstance();

  std::ofstream(library / "EnclosureListing.xml")
      << "<EnclosureListing><Key2Name><KEY EncName=\"01FFFFF0\"><Name>Default</Name></KEY>"
         "<KEY EncName=\"01040810\"><Name>Rack</Name></KEY></Key2Name></EnclosureListing>";
  DocumentCache::CreateInstance(library.string());
  EXPECT_EQ(get(GetEnclosureXMLKey_Str, 0, &result),
            "<?xml version=\"1.0\"?><KEY EncName=\"01040810\"><Name>Rack</Name></KEY>");
  EXPECT_EQ(result, 0);
  entry().EncName = 0x0BADu;  // not in the listing: the default KEY
  EXPECT_EQ(get(GetEnclosureXMLKey_Str, 0, &result),
            "<?xml version=\"1.0\"?><KEY EncName=\"01FFFFF0\"><Name>Default</Name></KEY>");
  EXPECT_EQ(result, 0);
  DocumentCache::ReleaseInstance();
}

// The regenerated description is made from the enclosure listing (the
// serial number and user data cleared first) and applied to the entry; a
// description the entry holds is applied again as it is.
TEST_F(EnclosureCommandsTest, RegenerationMakesTheDescriptionFromTheListing) {
  const std::filesystem::path library = root() / "library";
  std::filesystem::create_directories(library);
  DocumentCache::CreateInstance(library.string());
  entry().SerialNumber = 0x1F;
  const std::shared_ptr<pugi::xml_document> held = entry().propertyDocument;
  EXPECT_EQ(SetEnclosureRegenXML_Str(0, 0, ""), 0);
  EXPECT_EQ(entry().propertyDocument, held);
  EXPECT_EQ(entry().SerialNumber, 0u);
  EXPECT_EQ(entry().UserData, "");

  entry().propertyDocument.reset();
  EXPECT_EQ(SetEnclosureRegenXML_Str(0, 0, ""), ERR_INTERNAL_ERROR);  // no listing
  EXPECT_EQ(entry().propertyDocument, nullptr);
  DocumentCache::ReleaseInstance();

  std::ofstream(library / "EnclosureListing.xml")
      << "<EnclosureListing><BaseRevision>3</BaseRevision><Key2Name><KEY EncName=\"01040810\"><Name>Rack</Name>"
         "<Sync>irig</Sync></KEY></Key2Name></EnclosureListing>";
  DocumentCache::CreateInstance(library.string());
  EXPECT_EQ(SetEnclosureRegenXML_Str(0, 0, ""), 0);
  ASSERT_NE(entry().propertyDocument, nullptr);
  const pugi::xml_node info = entry().propertyDocument->document_element().child("EnclosureInfo");
  EXPECT_STREQ(info.child_value("Name"), "Rack");
  EXPECT_STREQ(info.child_value("SerialNumber"), "00000000");
  EXPECT_EQ(get(GetEnclosurePropertySync_Str), "IRIG");
  DocumentCache::ReleaseInstance();
}

// A controller enclosure keeps its identification in the base EEPROM
// document of its controller board.
TEST_F(EnclosureCommandsTest, StoreDataIntoTheControllerBoard) {
  ASSERT_TRUE(KorvaConfig::getInstance().setValue("enclosure_e2prom/redirect_file", ""));
  entry().EncFamily = 4;
  createBoardMgr();
  g_boardCount = 2;
  EXPECT_EQ(SetEnclosureStoreData_Str(0, 0, ""), ERROR_EEPROM_WRITE_FAILED);  // no controller board

  // Board 0 is of a controller archetype on segment 2; board 1 on segment 1.
  auto base = std::make_shared<pugi::xml_document>();
  base->load_string("<E2PromData><BoardInfo/><EncIdentData>old</EncIdentData></E2PromData>");
  auto selfCal = std::make_shared<pugi::xml_document>();
  selfCal->load_string("<SelfCal/>");
  for (int board = 0; board < 2; ++board) {
    BoardFacetAccess& candidate = *getBoardMgr().part<BoardFacetAccess>(board);
    getBoardMgr().part<BoardIdentity>(board)->setArchetype(13);
    candidate.setBaseE2PromXML(base, 0);
    candidate.setSelfCalE2PromXML(selfCal, 0);
    g_boardProps[board].SystemInfo.BoardInternalSegmentNo = 2 - board;
  }
  // Without the EEPROM writer the search and the document edit still
  // happen; only the final write answers that it is missing.
  EXPECT_EQ(SetEnclosureStoreData_Str(0, 0, ""), ERR_FUNCTION_NOT_IMPLEMENTED);
  ASSERT_NE(getBoardMgr().part<BoardFacetAccess>(1)->getBaseE2PromXML(), base);
  EXPECT_STREQ(getBoardMgr()
                   .part<BoardFacetAccess>(1)
                   ->getBaseE2PromXML()
                   ->document_element()
                   .child("EncIdentData")
                   .child_value("SerialNumber"),
               "1f");
  EXPECT_EQ(getBoardMgr().part<BoardFacetAccess>(0)->getBaseE2PromXML(), base) << "segment 2 is no controller";
  // A controller board without a self-calibration document is passed over.
  getBoardMgr().part<BoardFacetAccess>(1)->setSelfCalE2PromXML(nullptr, 0);
  EXPECT_EQ(SetEnclosureStoreData_Str(0, 0, ""), ERROR_EEPROM_WRITE_FAILED);
  getBoardMgr().part<BoardFacetAccess>(1)->setBaseE2PromXML(base, 0);
  getBoardMgr().part<BoardFacetAccess>(1)->setSelfCalE2PromXML(selfCal, 0);

  std::vector<int> written;
  korva_seams::BaseEEProm2EEProm.refill([&written](int board) {
    written.push_back(board);
    return 0;
  });
  EXPECT_EQ(SetEnclosureStoreData_Str(0, 0, ""), 0);
  EXPECT_EQ(written, std::vector<int>{1});
  const auto stored = getBoardMgr().part<BoardFacetAccess>(1)->getBaseE2PromXML();
  ASSERT_NE(stored, base);
  const pugi::xml_node root = stored->document_element();
  EXPECT_EQ(std::distance(root.children("EncIdentData").begin(), root.children("EncIdentData").end()), 1);
  EXPECT_STREQ(root.child("EncIdentData").child_value("SerialNumber"), "1f");
  EXPECT_NE(getBoardMgr().part<BoardFacetAccess>(1)->getSelfCalE2PromXML(), selfCal);  // a copy went back
  EXPECT_EQ(getBoardMgr().part<BoardFacetAccess>(0)->getBaseE2PromXML(), base);
  EXPECT_EQ(getBoardMgr().part<BoardFacetAccess>(1)->getBaseE2PromXMLSource(), 4);
}

// Description files stay inside the data folders.
TEST_F(EnclosureCommandsTest, DescriptionFilesOnlyInsideTheDataFolders) {
  std::string systemXml, data;
  ASSERT_EQ(getSystemXMLFolder(systemXml), 0);
  ASSERT_EQ(getDataFolder(data), 0);
  struct Case {
    std::string path;
    int result;
  } cases[] = {
      {"Enclosure0.xml", 0},
      {(std::filesystem::path(data) / "Backup" / "e.xml").string(), 0},
      {(root() / "outside.xml").string(), ERR_PARAM_INVALID},
      {(std::filesystem::path(systemXml) / ".." / ".." / ".." / "x.xml").string(), ERR_PARAM_INVALID},
      {"../x.xml", ERR_PARAM_INVALID},
      {"sub/x.xml", ERR_PARAM_INVALID},
      {data, ERR_PARAM_INVALID},
  };
  std::filesystem::create_directories(std::filesystem::path(data) / "Backup");
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(GetEnclosurePropertiesXMLFile_Str(0, 0, path), c.result) << c.path;
    EXPECT_EQ(SetEnclosurePropertiesXMLFile_Str(0, 0, c.path.c_str()), c.result) << c.path;
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(systemXml) / "Enclosure0.xml"));
  EXPECT_FALSE(std::filesystem::exists(root() / "outside.xml"));
  EXPECT_EQ(SetEnclosurePropertiesXMLFile_Str(0, 0, "missing.xml"), ERROR_BASE_EEPROM_READ);
}

// The rows as the router finds them: items without regard to case, the
// per-enclosure check on the rows that serve every enclosure, "none" for a
// missing direction, and any item name on the option kind.
TEST(EnclosureRows, RouterFindsTheHandlers) {
  ASSERT_TRUE(buildPropertyTables({registerEnclosureProperties}));
  PropertyCallSpec callEntry;
  ASSERT_EQ(lookupPropertyGetter(&callEntry, TargetKind::Enclosure, "encname"), 0);
  EXPECT_EQ(callEntry.boardMode, kSelectorExpanded);
  EXPECT_EQ(callEntry.expandBoards, &checkEnclosureNumber);
  ASSERT_EQ(lookupPropertyGetter(&callEntry, TargetKind::Enclosure, "MAXUSERDATA"), 0);
  EXPECT_EQ(callEntry.boardMode, kSelectorRefused);
  ASSERT_EQ(lookupPropertyGetter(&callEntry, TargetKind::Enclosure, "StoreData"), 0);
  std::string value;
  ASSERT_NE(std::get_if<GetterForm1>(&callEntry.handler), nullptr);
  EXPECT_EQ((*std::get_if<GetterForm1>(&callEntry.handler))(0, 0, value), ERR_COMMAND_INVALID);
  ASSERT_EQ(lookupPropertySetter(&callEntry, TargetKind::EnclosureOptions, "Supply"), 0);
  EXPECT_EQ(callEntry.callForm, 4);
  EXPECT_NE(lookupPropertyGetter(&callEntry, TargetKind::Enclosure, "EncNameX"), 0);
}

}  // namespace
