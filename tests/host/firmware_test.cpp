// Firmware maintenance through the exports: the installed firmware of a
// simulated 4130 LV against the firmware listing ("FWCheck"), the release
// histories of its listing entry ("FWRevision"), the listing's file list
// ("firmwarelisting" "FileList"), and the base firmware's write protection.
#include <filesystem>
#include <fstream>

#include "ListingBuild.h"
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

namespace fs = std::filesystem;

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
    "</History><History FWRevision='0051'/></KEY>"
    "<KEY><BaseModel>02000001</BaseModel><Target>Base</Target><Type>FPGA</Type><BaseVersion>0x0</BaseVersion>"
    "<History FWRevision='0038'><FileName>bar-base-0038.bin</FileName>"
    "<EstimatedUpdateTime>42.5</EstimatedUpdateTime></History>"
    "<History FWRevision='003A'><FileName>fw/bar-base-003A.bin</FileName>"
    "<EstimatedUpdateTime>61.25</EstimatedUpdateTime>"
    "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/BaseVersion' Note='n' Stamp='s1'>01000</Replace>"
    "<Replace Target='__API_XMLBaseEEPROM/BoardInfo/BaseVersion/@Stamp'>s2</Replace></History></KEY>"
    "<KEY><BaseModel>02000001</BaseModel><Target>Base</Target><Type>MCU</Type><MCUVersion>0</MCUVersion>"
    "<History FWRevision='00000007'><FileName>bar-base-0038.bin</FileName></History></KEY>"
    "</FirmwareListing>";

// A firmware image of the test: a few bytes that are no image of any board.
const std::string kImage = "\x01\x1F\x80\xFF image";

class Firmware : public HostTest {
 protected:
  // The built board listings beside a copy of the library, and `firmware`
  // as its firmware listing unless empty (then there is none); the
  // listing's firmware files in the copy's archive and "bare.bin" beside it.
  bool runWithFirmwareListing(const std::string& firmware) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!inInstalledCopy()) {
      files = listingsWith4130LvInsert("</Variable>", "");
      if (!firmware.empty()) files.emplace_back("FirmwareListing.xml", firmware);
      const std::string archive = (root() / "firmware.lst").string();
      listing_build::writeArchive(archive,
                                  {{"firmware/bar-base-0038.bin", kImage}, {"firmware/fw/bar-base-003A.bin", kImage}});
      files.emplace_back("VmKorva.lst", readFile(archive));
      files.emplace_back("bare.bin", kImage);
    }
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, files);
  }
  void startWithFirmware(const std::string& revision) {
    writeConfiguration(simulated4130LvWithFirmware(revision));
    ASSERT_EQ(start().result, 0);
  }
  // The folders that listed updates extracted their files into and left.
  std::vector<std::string> extractionsLeft() const {
    std::vector<std::string> left;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root() / "Temp", error))
      if (entry.path().filename().string().rfind("korva-listed-", 0) == 0) left.push_back(entry.path().string());
    return left;
  }
  // The base EEPROM document's "BaseVersion" element.
  static std::string baseVersion() {
    const TextAnswer answer = getXml("BoardId0/BaseEEPROM/BoardInfo", "BaseVersion/..");
    EXPECT_EQ(answer.result, 0);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    std::ostringstream text;
    document.child("BoardInfo").child("BaseVersion").print(text, "", pugi::format_raw);
    return text.str();
  }
  std::string file(const std::string& name, const std::string& bytes) const {
    const fs::path path = root() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

// The release 003A's edits on the board's base document.
constexpr char kEditedBaseVersion[] = "<BaseVersion Note=\"n\" Stamp=\"s2\">01000</BaseVersion>";
constexpr char kPlainBaseVersion[] = "<BaseVersion>01000</BaseVersion>";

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

// The shipped listing's release is newer than the installed revision 0: it
// is fetched from the archive, read and (on the simulator) not written.
TEST_F(Firmware, TheShippedReleaseIsInstalledAndItsFileRemoved) {
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0000"));
  EXPECT_EQ(setText("BoardId0/Base", "FWUpdate", ""), 0);
  EXPECT_EQ(extractionsLeft(), std::vector<std::string>{});
  EXPECT_EQ(getText("BoardId0/Base", "FWUpdate").result, ERR_COMMAND_NOT_ALLOWED);
}

// Each value that installs release 003A applies its two edits: the copy of
// the Replace element in BaseVersion's place, then the "@" edit of its
// Stamp.
TEST_F(Firmware, AListedUpdateAppliesTheEditsOfItsRelease) {
  if (runWithFirmwareListing(kTestListing)) return;
  for (const char* value : {"", "3A", "0x3a", "fw/bar-base-003A.bin", "force"}) {
    SCOPED_TRACE(value);
    ASSERT_NO_FATAL_FAILURE(startWithFirmware("0038"));
    ASSERT_EQ(baseVersion(), kPlainBaseVersion);
    EXPECT_EQ(setText("BoardId0/Base", "FWUpdate", value), 0);
    EXPECT_EQ(baseVersion(), kEditedBaseVersion);
    EXPECT_EQ(extractionsLeft(), std::vector<std::string>{});
    stop();
  }
}

TEST_F(Firmware, TheUpdateValuesAndTheirAnswers) {
  if (runWithFirmwareListing(kTestListing)) return;
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0038"));
  const std::string image = file("given.bin", kImage);
  const struct {
    std::string value;
    int result;
  } cases[] = {
      {"38", 0},                                        // listed, without edits
      {"3B", WARNING_FIRMWARE_REVISION_NOT_FOUND},      // not listed: nothing fetched
      {image, 0},                                       // a file of the host, kept
      {"bare.bin", 0},                                  // from the library's folder
      {"absent.bin", WARNING_FIRMWARE_FILE_NOT_FOUND},  // looked for there
      {"sub/x.bin", ERR_PARAM_INVALID},                 // neither listed nor absolute
      {"zz", ERR_PARAM_INVALID},                        // no revision
      {(root() / "missing.bin").string(), WARNING_FIRMWARE_FILE_NOT_FOUND},
      {file("empty.bin", ""), ERROR_FIRMWARE_FILE_ERROR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText("BoardId0/Base", "FWUpdate", c.value), c.result) << c.value;
    EXPECT_EQ(baseVersion(), kPlainBaseVersion) << c.value;
  }
  EXPECT_TRUE(fs::exists(image));
  EXPECT_EQ(extractionsLeft(), std::vector<std::string>{});
  EXPECT_EQ(getText("BoardId0/Base", "FWUpdate").result, ERR_COMMAND_NOT_ALLOWED);
}

// Without "FWRevision" in the entry, an empty value installs only a newer
// release; "force" installs the newest anyway.
TEST_F(Firmware, ANewerInstalledFirmwareIsOnlyReplacedByForce) {
  if (runWithFirmwareListing(kTestListing)) return;
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0040"));
  EXPECT_EQ(setText("BoardId0/Base", "FWUpdate", ""), 0);
  EXPECT_EQ(baseVersion(), kPlainBaseVersion);
  EXPECT_EQ(setText("BoardId0/Base", "FWUpdate", "force"), 0);
  EXPECT_EQ(baseVersion(), kEditedBaseVersion);
}

// The connector has no firmware, the 4130 LV's microcontroller no update.
TEST_F(Firmware, TargetsWithoutUpdaterRefuseAUsableFile) {
  if (runWithFirmwareListing(kTestListing)) return;
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0038"));
  EXPECT_EQ(setText("BoardId0/Con", "FWUpdate", ""), WARNING_FIRMWARE_MODEL_NOT_FOUND);
  EXPECT_EQ(setText("BoardId0/Con", "FWUpdate", "bare.bin"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(setText("BoardId0/mcu", "FWUpdate", "bare.bin"), ERR_INTERNAL_ERROR);
}

TEST_F(Firmware, NoUpdateDuringAnAcquisition) {
  ASSERT_NO_FATAL_FAILURE(startWithFirmware("0000"));
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
  ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(setText("BoardId0/Base", "FWUpdate", ""), ERR_BOARD_ALREADY_STARTED);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(extractionsLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korva_host
