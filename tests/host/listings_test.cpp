// The listing documents installed next to the library, as the exports
// report them. The library reads them from its own folder, so a test
// installs a copy of the library with its listings in a folder of its own
// and runs its scenario in a child process that loads that copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HostLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace korva_host;

class Listings : public HostTest {
 protected:
  static bool inInstalledCopy() { return std::getenv("KORVA_HOST_API_LIBRARY") != nullptr; }

  // Copies the library into <root>/installed with the given files beside
  // it, then runs this test again in a child process that loads the copy.
  void runWithInstalledListings(const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path folder = root() / "installed";
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(libraryPath()).filename();
    fs::copy_file(libraryPath(), copy);
    for (const auto& [name, text] : files) std::ofstream(folder / name, std::ios::binary) << text;
    const std::string self = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                             std::string(".") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_EQ(runProcess(KORVA_HOST_TEST_BINARY, self, {"KORVA_HOST_API_LIBRARY=" + copy.string()}), 0);
  }
};

TEST_F(Listings, SystemVersionsNamesTheBoardListingsPathAndRevision) {
  if (!inInstalledCopy()) {
    runWithInstalledListings({{"BoardListing.xml",
                               "<BoardListing><XMLDescription>Board listing</XMLDescription>"
                               "<BaseRevision>3.14</BaseRevision></BoardListing>"}});
    return;
  }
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

// The enclosure listing describes the simulated enclosures: the start
// writes their property documents into SystemXML and hands them to the
// enclosures, whose "key" and "RegenXML" items then answer.
TEST_F(Listings, EnclosureListingDescribesTheSimulatedEnclosures) {
  if (!inInstalledCopy()) {
    runWithInstalledListings({{"EnclosureListing.xml",
                               "<EnclosureListing><BaseRevision>2.0</BaseRevision><Key2Name>"
                               "<KEY EncName='01FFFFF0'><Name>Default</Name></KEY>"
                               "<KEY EncName='1A2B3C4D'><Name>Rack</Name><Sync>irig</Sync></KEY>"
                               "</Key2Name></EnclosureListing>"}});
    return;
  }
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

// The board listing describes the simulated board: the start merges it
// from the listing (here from the unknown board's entry, the board's model
// not being listed by key) and writes its merge result into SystemXML.
TEST_F(Listings, BoardListingDescribesTheSimulatedBoard) {
  if (!inInstalledCopy()) {
    runWithInstalledListings({{"BoardListing.xml",
                               "<BoardListing><BaseRevision>3.14</BaseRevision><Listing>"
                               "<Board FamilyName='KORVA' BoardName='UNKNOWN' BaseModel='FFFFFFFF'>"
                               "<General><Label>unlisted</Label></General></Board>"
                               "</Listing></BoardListing>"}});
    return;
  }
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
