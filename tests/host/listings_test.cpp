// The listing documents installed next to the library, as the exports
// report them: the ones the build places beside it, and others that a test
// installs with a copy of the library in a folder of its own, running its
// scenario in a child process that loads that copy.
#include <gtest/gtest.h>

#include <filesystem>

#include "HostLibrary.h"
#include "vmpxi_api_codes.h"

namespace {

namespace fs = std::filesystem;
using namespace korva_host;

class Listings : public HostTest {
 protected:
  bool runWithInstalledListings(const std::vector<std::pair<std::string, std::string>>& files) {
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, files);
  }
};

TEST_F(Listings, SystemVersionsNamesTheBoardListingsPathAndRevision) {
  if (runWithInstalledListings({{"BoardListing.xml",
                                 "<BoardListing><XMLDescription>Board listing</XMLDescription>"
                                 "<BaseRevision>3.14</BaseRevision></BoardListing>"}}))
    return;
  ASSERT_TRUE(started(start()));
  const TextAnswer a = getText("driver/api", "SystemVersions");
  ASSERT_EQ(a.result, 0);
  const std::string listing = (fs::path(libraryPath()).parent_path() / "BoardListing.xml").string();
  const std::string entry = "<ID4 Description=\"Board listing\" FileName=\"BoardListing.xml\" FilePath=\"" + listing +
                            "\" Version=\"3.14\"/>";
  EXPECT_NE(a.text.find(entry), std::string::npos) << a.text;
  // No enclosure listing is installed: its entry names the file alone.
  EXPECT_NE(a.text.find("<ID5 FileName=\"EnclosureListing.xml\"/>"), std::string::npos) << a.text;
}

// Without a board listing beside the library no simulated board can be
// named: the start answers the boards' error and the developer log names
// the folder the listing was looked for in.
TEST_F(Listings, WithoutABoardListingTheStartNamesTheFolderItSearched) {
  if (runWithInstalledListings({})) return;
  writeConfiguration(loggerSection("LogCommand") + simulatedBoards({"<KEY BaseModel='02000001'/>"}));
  EXPECT_EQ(start().result, ERROR_BOARD_NAME_UNKNOWN);
  // The log writer flushes in the background: the stop drains it.
  stop();
  const std::string folder = fs::path(libraryPath()).parent_path().string();
  const std::string line =
      "DriverInit() found no board listing (\"BoardListing.xml\" or \"VmKorva.lst\") in \"" + folder + "\"";
  EXPECT_NE(developerLog().find(line), std::string::npos) << developerLog();
}

// The enclosure listing describes the simulated enclosures: the start
// writes their property documents into SystemXML and hands them to the
// enclosures, whose "key" and "RegenXML" items then answer.
TEST_F(Listings, EnclosureListingDescribesTheSimulatedEnclosures) {
  if (runWithInstalledListings({{"EnclosureListing.xml",
                                 "<EnclosureListing><BaseRevision>2.0</BaseRevision><Key2Name>"
                                 "<KEY EncName='01FFFFF0'><Name>Default</Name></KEY>"
                                 "<KEY EncName='1A2B3C4D'><Name>Rack</Name><Sync>irig</Sync></KEY>"
                                 "</Key2Name></EnclosureListing>"}}))
    return;
  writeConfiguration(simulatedBoards({"<KEY BaseModel='82000001'/>"},
                                     "<SimulatedEnclosures>"
                                     "<ID0><KEY EncName='1A2B3C4D'/></ID0>"
                                     "<ID1><KEY EncName='00C0FFEE'/></ID1>"
                                     "</SimulatedEnclosures>"));
  ASSERT_TRUE(started(start()));
  const fs::path systemXml = dataFolder() / "SystemXML";
  const std::string rack = "<EnclosureInfo EncName=\"1A2B3C4D\"><Name>Rack</Name><Sync>irig</Sync>";
  EXPECT_NE(readFile(systemXml / "Enc0_Properties.xml")
                .find("<Properties EnclosureID=\"0\"><BaseRevision>2.0</BaseRevision>" + rack),
            std::string::npos)
      << readFile(systemXml / "Enc0_Properties.xml");
  // The second enclosure is not listed: it is described by the default key.
  EXPECT_NE(readFile(systemXml / "Enc1_Properties.xml").find("<EnclosureInfo EncName=\"01FFFFF0\"><Name>Default"),
            std::string::npos);
  // The enclosures hold their documents and took their settings from them.
  const TextAnswer document = getText("EnclosureId0", "enclosureproperties");
  EXPECT_EQ(document.result, 0);
  EXPECT_NE(document.text.find(rack), std::string::npos) << document.text;
  EXPECT_EQ(getText("EnclosureId0", "SYNC").text, "IRIG");

  const TextAnswer key = getText("EnclosureId1", "key");
  EXPECT_EQ(key.result, 0);
  EXPECT_NE(key.text.find("<KEY EncName=\"01FFFFF0\"><Name>Default</Name></KEY>"), std::string::npos) << key.text;
  EXPECT_EQ(setText("EnclosureId0", "RegenXML", ""), 0);
  EXPECT_EQ(api().DriverDeInit(), 0);
}

// The installed enclosure listing names the enclosure models by the name
// code of their identification: each simulated enclosure reports its
// model's name and user slots, an unknown code the default entry's.
TEST_F(Listings, TheInstalledEnclosureListingNamesTheModelOfEachCode) {
  struct Case {
    const char* code;
    const char* described;
  } cases[] = {
      {"010304A0", "<Name>VEMA3-R9-DC</Name><UserSlotCnt>9</UserSlotCnt>"},
      {"01050040", "<Name>KORVANet-N4</Name><UserSlotCnt>4</UserSlotCnt>"},
      {"02010180", "<Name>Tessaril-TX18</Name><UserSlotCnt>18</UserSlotCnt>"},
      {"01FFFFF0", "<Name>Default</Name><UserSlotCnt>0</UserSlotCnt>"},
      {"01030500", "<Name>Default</Name><UserSlotCnt>0</UserSlotCnt>"},
  };
  std::string enclosures = "<SimulatedEnclosures>";
  for (std::size_t n = 0; n < std::size(cases); ++n)
    enclosures += "<ID" + std::to_string(n) + "><KEY EncName='" + cases[n].code + "'/></ID" + std::to_string(n) + ">";
  writeConfiguration(simulatedBoards({"<KEY BaseModel='82000001'/>"}, enclosures + "</SimulatedEnclosures>"));
  ASSERT_TRUE(started(start()));
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const TextAnswer document = getText("EnclosureId" + std::to_string(n), "enclosureproperties");
    ASSERT_EQ(document.result, 0) << cases[n].code;
    EXPECT_NE(document.text.find(cases[n].described), std::string::npos) << cases[n].code << ": " << document.text;
  }
  EXPECT_EQ(api().DriverDeInit(), 0);
}

// A simulated board with a blank EEPROM is identified from the listing: its
// base and self-calibration documents come from the listing's default, its
// connector document from the connector default of its connector version,
// and its feature set from the variant bits its FPGA reports joined with
// the default's rest.
TEST_F(Listings, ASimulatedBoardIsIdentifiedFromTheListingDefaults) {
  if (runWithInstalledListings(
          {{"BoardListing.xml",
            "<BoardListing><Key2Name>"
            "<KEY BaseModel='02000005' ConModel='00000003' FeatureSet='00010A00' BaseVersion='01000'>"
            "<FamilyName>4312</FamilyName><Type>dLV</Type><DisplayName>KORVA-4312-dLV</DisplayName></KEY>"
            "</Key2Name><BaseEEPromDefault><BaseEEPROM>"
            "<BoardInfo><BaseModel>02000005</BaseModel><BaseVersion>01000</BaseVersion>"
            "<SerialNumber>0</SerialNumber><SelfCal><FeatureSet>00000000</FeatureSet></SelfCal></BoardInfo>"
            "<BoardFeatures><AI>4</AI></BoardFeatures><SelfCal><Date>today</Date></SelfCal>"
            "</BaseEEPROM></BaseEEPromDefault><ConEEPromDefault>"
            "<ConEEPROM><BoardInfo><ConModel>00000003</ConModel><ConVersion>1</ConVersion></BoardInfo>"
            "<Tag>one</Tag></ConEEPROM>"
            "<ConEEPROM><BoardInfo><ConModel>00000003</ConModel><ConVersion>2</ConVersion></BoardInfo>"
            "<Tag>two</Tag></ConEEPROM>"
            "</ConEEPromDefault></BoardListing>"}}))
    return;
  writeConfiguration(
      simulatedBoards({"<KEY BaseModel='02000005' BaseVersion='01000' ConModel='00000003' "
                       "ConVersion='2' FeatureSet='00010A00'/>"}));
  const Start s = start();
  ASSERT_EQ(s.boards, -1);
  EXPECT_NE(s.result, kBoardsUnnamed) << "the listing names the board";
  const TextAnswer base = getXml("BoardId0/BaseEEPROM", "Source");
  EXPECT_EQ(base.result, 0);
  EXPECT_NE(base.text.find("Simulation"), std::string::npos) << base.text;
  const TextAnswer features = getXml("BoardId0/BaseEEPROM", "BoardFeatures/AI");
  EXPECT_NE(features.text.find("4"), std::string::npos) << features.text;
  // The feature set the default was loaded for stands in the self-calibration part.
  const TextAnswer selfCal = getXml("BoardId0/BaseEEPROMSelfCal", "BoardInfo/SelfCal/FeatureSet");
  EXPECT_EQ(selfCal.result, 0);
  EXPECT_NE(selfCal.text.find("00010A00"), std::string::npos) << selfCal.text;
  const TextAnswer connector = getXml("BoardId0/ConEEPROM", "Tag");
  EXPECT_EQ(connector.result, 0);
  EXPECT_NE(connector.text.find("two"), std::string::npos) << connector.text;
  EXPECT_EQ(api().DriverDeInit(), 0);
}

// The start gives every simulated board without EEPROM document the
// listing's default of its model (the highest version when its own is not
// listed); a board of an unlisted model gets none, and its rebuild logs why.
TEST_F(Listings, SimulatedBoardsGetTheBaseDefaultOfTheirModel) {
  if (runWithInstalledListings(
          {{"BoardListing.xml",
            "<BoardListing><BaseEEPromDefault>"
            "<BaseEEPROM><BoardInfo><BaseModel>82000001</BaseModel><BaseVersion>0x2</BaseVersion>"
            "<SelfCal><FeatureSet>00000001</FeatureSet></SelfCal></BoardInfo><SelfCal/></BaseEEPROM>"
            "</BaseEEPromDefault></BoardListing>"}}))
    return;
  const std::string noDefault = "ERROR_BASEEEPROM_FILE_NULL (220001)";
  writeConfiguration(
      loggerSection("LogDeveloperDebug") +
      simulatedBoards({"<KEY BaseModel='82000001' BaseVersion='3'/>", "<KEY BaseModel='82000002' BaseVersion='2'/>"}));
  ASSERT_TRUE(started(start()));
  stop();
  // The rebuild logs it once; the SystemXML copies of the documents, which
  // the rebuild writes next, find no base document either.
  std::size_t rebuildLines = 0;
  for (const std::string& line : linesWith(developerLog(), noDefault))
    if (line.find("E2PromFiles2FileSystem") == std::string::npos) ++rebuildLines;
  EXPECT_EQ(rebuildLines, 1u) << developerLog();
  EXPECT_EQ(linesWith(developerLog(), "Entering E2PromFiles2FileSystem( int nBoardNo = 1,) : " + noDefault).size(), 1u);
}

// The text of the first element of that name in a document's text.
std::string elementTextOf(const std::string& document, const std::string& name) {
  const std::size_t start = document.find("<" + name + ">");
  const std::size_t end = document.find("</" + name + ">");
  if (start == std::string::npos || end == std::string::npos) return {};
  return document.substr(start + name.size() + 2, end - start - name.size() - 2);
}

// The build places its listings beside the library, and those are the ones
// the library reads.
TEST_F(Listings, TheBuiltListingsBesideTheLibraryAreRead) {
  const fs::path folder = fs::path(libraryPath()).parent_path();
  const std::string boardRevision = elementTextOf(readFile(folder / "BoardListing.xml"), "BaseRevision");
  const std::string enclosureRevision = elementTextOf(readFile(folder / "EnclosureListing.xml"), "BaseRevision");
  ASSERT_FALSE(boardRevision.empty());
  ASSERT_FALSE(enclosureRevision.empty());
  ASSERT_TRUE(started(start()));
  const TextAnswer a = getText("driver/api", "SystemVersions");
  ASSERT_EQ(a.result, 0);
  EXPECT_NE(a.text.find("<ID4 Description=\"Board listing\" FileName=\"BoardListing.xml\" FilePath=\"" +
                        (folder / "BoardListing.xml").string() + "\" Version=\"" + boardRevision + "\"/>"),
            std::string::npos)
      << a.text;
  EXPECT_NE(a.text.find("<ID5 FileName=\"EnclosureListing.xml\" FilePath=\"" +
                        (folder / "EnclosureListing.xml").string() + "\" Version=\"" + enclosureRevision + "\"/>"),
            std::string::npos)
      << a.text;
}

// With only the built archive beside the library, both listings come from
// it, and an enclosure that is not listed gets the default key.
TEST_F(Listings, TheBuiltArchiveStandsInForMissingListings) {
  if (runWithInstalledListings({{"VmKorva.lst", readFile(fs::path(libraryPath()).parent_path() / "VmKorva.lst")}}))
    return;
  writeConfiguration(
      simulatedBoards({"<KEY BaseModel='82000001'/>"},
                      "<SimulatedEnclosures><ID0><KEY EncName='1A2B3C4D'/></ID0></SimulatedEnclosures>"));
  ASSERT_TRUE(started(start()));
  const std::string archive = (fs::path(libraryPath()).parent_path() / "VmKorva.lst").string();
  const TextAnswer a = getText("driver/api", "SystemVersions");
  ASSERT_EQ(a.result, 0);
  EXPECT_NE(
      a.text.find("<ID4 Description=\"Board listing\" FileName=\"BoardListing.xml\" FilePath=\"" + archive + "\""),
      std::string::npos)
      << a.text;
  EXPECT_NE(a.text.find("<ID5 FileName=\"EnclosureListing.xml\" FilePath=\"" + archive + "\""), std::string::npos)
      << a.text;
  const TextAnswer key = getText("EnclosureId0", "key");
  EXPECT_EQ(key.result, 0);
  EXPECT_NE(key.text.find("<KEY EncName=\"01FFFFF0\""), std::string::npos) << key.text;
  EXPECT_EQ(api().DriverDeInit(), 0);
}

// The board listing describes the simulated board: the start merges it
// from the listing (here from the unknown board's entry, the board's model
// not being listed by key) and writes its merge result into SystemXML.
TEST_F(Listings, BoardListingDescribesTheSimulatedBoard) {
  if (runWithInstalledListings({{"BoardListing.xml",
                                 "<BoardListing><BaseRevision>3.14</BaseRevision><Listing>"
                                 "<Board FamilyName='KORVA' BoardName='UNKNOWN' BaseModel='FFFFFFFF'>"
                                 "<General><Label>unlisted</Label></General></Board>"
                                 "</Listing></BoardListing>"}}))
    return;
  writeConfiguration(simulatedBoards({"<KEY BaseModel='82000001'/>"}));
  ASSERT_TRUE(started(start()));
  const std::string merged = readFile(dataFolder() / "SystemXML" / "Board0_MergeResult.XML");
  EXPECT_NE(merged.find("<Properties><Label>unlisted</Label><BaseRevision>3.14</BaseRevision><APIVersion>"),
            std::string::npos)
      << merged;
  EXPECT_NE(merged.find("<BaseModel>82000001</BaseModel>"), std::string::npos) << merged;
  EXPECT_NE(merged.find("<DisplayName>KORVA-UNKNOWN</DisplayName>"), std::string::npos) << merged;
  EXPECT_EQ(api().DriverDeInit(), 0);
}

}  // namespace
