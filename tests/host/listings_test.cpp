// The listing documents installed next to the library, as the exports
// report them. The library reads them from its own folder, so a test
// installs a copy of the library with its listings in a folder of its own
// and runs its scenario in a child process that loads that copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HostLibrary.h"
#include "vmpxi_api_codes.h"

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

// The start gives every simulated board without EEPROM document the
// listing's default of its model (the highest version when its own is not
// listed); a board of an unlisted model gets none, and its rebuild logs why.
TEST_F(Listings, SimulatedBoardsGetTheBaseDefaultOfTheirModel) {
  if (!inInstalledCopy()) {
    runWithInstalledListings({{"BoardListing.xml",
                               "<BoardListing><BaseEEPromDefault>"
                               "<BaseEEPROM><BoardInfo><BaseModel>82000001</BaseModel><BaseVersion>0x2</BaseVersion>"
                               "<SelfCal><FeatureSet>00000001</FeatureSet></SelfCal></BoardInfo><SelfCal/></BaseEEPROM>"
                               "</BaseEEPromDefault></BoardListing>"}});
    return;
  }
  const std::string noDefault = "ERROR_BASEEEPROM_FILE_NULL (220001)";
  writeConfiguration(
      loggerSection("LogDeveloperDebug") +
      simulatedBoards({"<KEY BaseModel='82000001' BaseVersion='3'/>", "<KEY BaseModel='82000002' BaseVersion='2'/>"}));
  ASSERT_TRUE(started(start()));
  stop();
  EXPECT_EQ(linesWith(developerLog(), noDefault).size(), 1u) << developerLog();
}

}  // namespace
