// The listing documents installed next to the library, as the exports
// report them: the ones the build places beside it, and others that a test
// installs with a copy of the library in a folder of its own, running its
// scenario in a child process that loads that copy.
#include <gtest/gtest.h>

#include <filesystem>

#include "HostLibrary.h"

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

}  // namespace
