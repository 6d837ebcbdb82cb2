// Firmware maintenance through the exports: the installed firmware of a
// simulated 4130 LV against the firmware listing ("FWCheck"), the release
// histories of its listing entry ("FWRevision"), the listing's file list
// ("firmwarelisting" "FileList"), and the base firmware's write protection.
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>";

// The document text after its XML declaration; the declaration must lead.
std::string afterDeclaration(const std::string& text) {
  EXPECT_EQ(text.rfind(kDeclaration, 0), 0u) << text;
  std::string body = text.substr(std::min(text.size(), sizeof kDeclaration - 1));
  while (!body.empty() && (body.front() == '\n' || body.front() == '\r')) body.erase(0, 1);
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  return body;
}

// One simulated 4130 LV whose base firmware revision is `revision`.
std::string simulated4130LvWithFirmware(const std::string& revision) {
  return simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                          "FeatureSet='00000000'/><FWRevision>" +
                          revision + "</FWRevision><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// A listing with an entry the selection must pass over (BaseVersion 1), the
// board's entry with two releases, and a microcontroller entry.
const char kTestListing[] =
    "<FirmwareListing>"
    "<KEY><BaseModel>02000001</BaseModel><Target>Base</Target><Type>FPGA</Type><BaseVersion>1</BaseVersion>"
    "<History FWRevision='0050'><FileName>foo-0050.bin</FileName><EstimatedUpdateTime>9</EstimatedUpdateTime>"
    "</History></KEY>"
    "<KEY><BaseModel>02000001</BaseModel><Target>Base</Target><Type>FPGA</Type><BaseVersion>0x0</BaseVersion>"
    "<History FWRevision='0038'><FileName>bar-base-0038.bin</FileName>"
    "<EstimatedUpdateTime>42.5</EstimatedUpdateTime></History>"
    "<History FWRevision='003A'><FileName>fw/bar-base-003A.bin</FileName>"
    "<EstimatedUpdateTime>61.25</EstimatedUpdateTime>"
    "<Replace Target='__API_XMLBoardInfo/BaseVersion' Note='n' Stamp='s1'>01000</Replace>"
    "<Replace Target='__API_XMLBoardInfo/@Stamp'>s2</Replace></History></KEY>"
    "<KEY><BaseModel>02000001</BaseModel><Target>Base</Target><Type>MCU</Type><MCUVersion>0</MCUVersion>"
    "<History FWRevision='00000007'><FileName>bar-base-0038.bin</FileName></History></KEY>"
    "</FirmwareListing>";

class Firmware : public HostTest {
 protected:
  // The built board listings beside a copy of the library, and `firmware`
  // as its firmware listing unless empty (then there is none).
  bool runWithFirmwareListing(const std::string& firmware) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!inInstalledCopy()) {
      files = listingsWith4130LvInsert("</Variable>", "");
      if (!firmware.empty()) files.emplace_back("FirmwareListing.xml", firmware);
    }
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, files);
  }
  void startWithFirmware(const std::string& revision) {
    writeConfiguration(simulated4130LvWithFirmware(revision));
    ASSERT_EQ(start().result, 0);
  }
};

TEST_F(Firmware, TheShippedListingOffersTheBaseReleaseOfThe4130Lv) {
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0000"));
  const TextAnswer files = getText("firmwarelisting", "FileList");
  EXPECT_EQ(files.result, 0);
  EXPECT_EQ(afterDeclaration(files.text), "<FileList><File>korva_4130lv_base_0010.bin</File></FileList>");

  const TextAnswer check = getText("BoardId0/Base", "FWCheck");
  EXPECT_EQ(check.result, WARNING_INSTALLED_OLDER);
  EXPECT_EQ(afterDeclaration(check.text),
            "<Firmware><InstalledVersion>0000</InstalledVersion><LatestVersion>0010</LatestVersion>"
            "<FileName>korva_4130lv_base_0010.bin</FileName><EstimatedUpdateTime>120</EstimatedUpdateTime>"
            "<Type>FPGA</Type></Firmware>");
}

TEST_F(Firmware, TheListingItemsAreReadOnly) {
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0000"));
  EXPECT_EQ(setText("BoardId0/Base", "FWCheck", ""), ERR_COMMAND_NOT_ALLOWED);
  EXPECT_EQ(setText("BoardId0/Base", "FWRevision", ""), ERR_COMMAND_NOT_ALLOWED);
  EXPECT_EQ(setText("firmwarelisting", "FileList", ""), ERR_COMMAND_NOT_ALLOWED);
}

// The connector has no firmware of its own and no listing entry.
TEST_F(Firmware, TheConnectorHasNoInstalledFirmwareAndNoEntry) {
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0000"));
  const TextAnswer check = getText("BoardId0/Con", "FWCheck");
  EXPECT_EQ(check.result, WARNING_FIRMWARE_MODEL_NOT_FOUND);
  EXPECT_EQ(afterDeclaration(check.text), "<Firmware><InstalledVersion/></Firmware>");
  EXPECT_EQ(getText("BoardId0/Con", "FWRevision").result, WARNING_FIRMWARE_MODEL_NOT_FOUND);
}

TEST_F(Firmware, TheCheckPicksTheEntryWithVersionZeroAndItsNewestRelease) {
  if (runWithFirmwareListing(kTestListing)) return;
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0038"));
  const TextAnswer check = getText("BoardId0/Base", "FWCheck");
  EXPECT_EQ(check.result, WARNING_INSTALLED_OLDER);
  EXPECT_EQ(afterDeclaration(check.text),
            "<Firmware><InstalledVersion>0038</InstalledVersion><LatestVersion>003A</LatestVersion>"
            "<FileName>fw/bar-base-003A.bin</FileName><EstimatedUpdateTime>61.25</EstimatedUpdateTime>"
            "<Type>FPGA</Type></Firmware>");

  const TextAnswer histories = getText("BoardId0/Base", "FWRevision");
  EXPECT_EQ(histories.result, 0);
  const std::string body = afterDeclaration(histories.text);
  EXPECT_EQ(body.rfind("<Histories><History FWRevision=\"0038\">", 0), 0u) << body;
  EXPECT_NE(body.find("<History FWRevision=\"003A\"><FileName>fw/bar-base-003A.bin</FileName>"), std::string::npos)
      << body;
  EXPECT_EQ(body.find("0050"), std::string::npos) << body;

  // The microcontroller's entry is its own, its revisions eight digits long.
  const TextAnswer mcu = getText("BoardId0/mcu", "FWCheck");
  EXPECT_NE(mcu.text.find("<LatestVersion>00000007</LatestVersion>"), std::string::npos) << mcu.text;
  EXPECT_NE(mcu.text.find("<Type>MCU</Type>"), std::string::npos) << mcu.text;

  const TextAnswer files = getText("firmwarelisting", "FileList");
  EXPECT_EQ(files.result, 0);
  EXPECT_EQ(afterDeclaration(files.text),
            "<FileList><File>foo-0050.bin</File><File>bar-base-0038.bin</File><File>fw/bar-base-003A.bin</File>"
            "<File>bar-base-0038.bin</File></FileList>");
}

// An installed revision above every listed one is newer; the release named
// in the document is still the newest listed, without a file to install.
TEST_F(Firmware, ANewerInstalledFirmwareIsReportedAsNewer) {
  if (runWithFirmwareListing(kTestListing)) return;
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0040"));
  const TextAnswer check = getText("BoardId0/Base", "FWCheck");
  EXPECT_EQ(check.result, WARNING_INSTALLED_NEWER);
  EXPECT_NE(check.text.find("<InstalledVersion>0040</InstalledVersion><LatestVersion>003A</LatestVersion>"),
            std::string::npos)
      << check.text;
}

TEST_F(Firmware, WithoutFirmwareListingTheItemsSaySo) {
  if (runWithFirmwareListing("")) return;
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0038"));
  // An error answer carries no text to the host.
  EXPECT_EQ(getText("BoardId0/Base", "FWCheck").result, ERROR_LISTING_FILE_NOT_FOUND);
  EXPECT_EQ(getText("BoardId0/Base", "FWRevision").result, ERROR_LISTING_FILE_NOT_FOUND);
  EXPECT_EQ(getText("firmwarelisting", "FileList").result, ERR_INTERNAL_ERROR);
}

// The 4130 LV's flash loader has no write protection.
TEST_F(Firmware, TheWriteProtectionOfALegacyFlashIsNotValidForTheBoard) {
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0000"));
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BOARD_FW_WRITE_PROTECT, 0), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BOARD_FW_WRITE_PROTECT, 1), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BOARD_FW_WRITE_PROTECT, 2), ERR_PARAM_INVALID);
  EXPECT_EQ(getNumber(0, CMD_BOARD_FW_WRITE_PROTECT).result, ERR_FUNCTION_NOT_VALID_FOR_BOARD);
}

}  // namespace
}  // namespace korva_host
