// Whole EEPROM images at byte level on a board in hardware mode over a 24LC
// memory bus: the image stream checks, images built from zip archives, the
// stream writer's board checks, the backup look-up and the automatic
// restore of a corrupt EEPROM.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "DataFolders.h"
#include "E2PromAccess.h"
#include "E2PromFacet.h"
#include "E2PromMgr.h"
#include "E2PromXMLDataMgr.h"
#include "KorvaBoard.h"
#include "ManageEepromData.h"
#include "board_fixture.h"
#include "e2prom_test_bus.h"
#include "e2prom_test_storage.h"
#include "korva_test/captured_dev_log.h"
#include "uni/buffer.h"

namespace korva_test {
namespace {

namespace fs = std::filesystem;
using namespace e2prom_data;

// Eight hex characters, the exact width of the header's serial field (bytes 16 to 23). The
// reference image v2_16k.bin, the backup names and the backup documents below carry the same
// serial, so changing it here alone would break the look-ups.
constexpr char kSerial[] = "0A1B2C3D";

// Prepares board 0 so that the library's free functions, which take a board number and a kind (1
// base, 2 connector), find a manager, a serial and a backup folder. The I2C transfers end in the
// memory bus, whose contents, traffic and byte count the tests inspect.
class E2PromDataTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    sim::installSimulatorDeviceAccess(bus);
    // Device access goes through the simulator hook while g_simulatedMode stays false, so
    // transfers land in the memory bus but the library takes its hardware branches. The restore
    // tests depend on this: with the flag set, a corrupt image is left alone.
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_simulatedMode = false;
    releaseBoardMgr();
    createBoardMgr();
    g_boardCount = 1;
    g_boardProps[0].hDevice = reinterpret_cast<plat::HANDLE>(0x1000);
    board(0).bindBoardProp(0, &g_boardProps[0]);
    // The board's manager on the 24LC, its header serial the backups' one.
    manager = std::make_shared<E2PromMgrBaseE2Prom>();
    manager->init(0, std::make_shared<E2PromAccess_24LCXX>());
    // No image has been read at this point, so the serial that the base backup look-up matches has
    // to be set by hand.
    manager->setSerialNumber(kSerial);
    board(0).setE2PromMgr(manager);
    std::string folder;
    getBackupFolder(folder);
    backupFolder = folder;
    fs::create_directories(backupFolder);
  }
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    g_boardProps[0].hDevice = nullptr;
    BoardFixture::TearDown();
  }
  void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Passes the bytes as a ready-made stream, so an image is judged without an EEPROM read, and
  // keeps just the result code; the decoded XML goes into a throwaway buffer.
  static int readXml(const std::vector<std::uint8_t>& stream, int kind = 1) {
    return DevReadEepromXmlFile(0, kind, std::make_shared<uni::ManagedBuffer>(), 0,
                                reinterpret_cast<const char*>(stream.data()), stream.size());
  }

  std::shared_ptr<MemoryEepromBus> bus = std::make_shared<MemoryEepromBus>();
  std::shared_ptr<E2PromMgrBaseE2Prom> manager;
  fs::path backupFolder;
};

TEST_F(E2PromDataTest, ImageStreamsAreCheckedAgainstTheirHeaderAndTheirSize) {
  const std::vector<std::uint8_t> valid = referenceImage("v2_16k.bin");
  std::vector<std::uint8_t> oversized = valid;
  // Bytes 12 to 15 are file 0's size, high byte first. 0x00004E20 exceeds the 16384 bytes of the
  // EEPROM, so the code expected is the header's, not the one for missing data.
  oversized[12] = 0, oversized[13] = 0, oversized[14] = 0x4E, oversized[15] = 0x20;  // 20000 bytes
  // The cases fail at different stages. 23 bytes are one short of the 24 that tag, size and serial
  // take; 64 bytes of 'x' are long enough but lack the tag; the two-entry zip has a good header
  // and fails on unpacking; 32 + 256 bytes keep the header but cut file 0 short.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    int result;
  } const cases[] = {
      {"a valid image", valid, 0},
      {"23 bytes", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 23), kHeaderInvalid},
      {"no tag", std::vector<std::uint8_t>(64, 'x'), kHeaderInvalid},
      {"a two-entry zip", referenceImage("v1_two_entries.bin"), kUnzipFailed},
      {"announcing more than it holds", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 32 + 256),
       kDataNotReadable},
      {"a file 0 larger than the EEPROM", oversized, kHeaderInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(readXml(c.stream), c.result) << c.what;
  EXPECT_TRUE(bus->traffic.empty()) << "a stream never touches the EEPROM";

  // The capture starts after the table, so the message can come from this one call alone.
  CapturedDevLog log(LogOnError);
  readXml(std::vector<std::uint8_t>(23, 0));
  EXPECT_NE(log.all().find("Check EEPROM Header Error!"), std::string::npos) << log.all();
}

TEST_F(E2PromDataTest, AZipFileBecomesAnImageWithItsSizeInTheHeader) {
  const fs::path zip = backupFolder / "archive.zip";
  // Three hundred 'z' characters are no zip archive, yet the call succeeds: it puts a 32-byte
  // header in front of the file's bytes without opening them. 300 + 32 gives the 332 bytes
  // expected, and 300 is 0x012C, the size in bytes 12 to 15.
  writeFile(zip, std::string(300, 'z'));
  board(0).setBaseE2PromXML(parseDocument("<B><BoardInfo><SerialNumber>0A1B2C3D99</SerialNumber></BoardInfo></B>"),
                            E2PromSourceE2Prom);
  auto stream = std::make_shared<uni::ManagedBuffer>();
  ASSERT_EQ(_generateBinStreamFromZip(0, 1, zip.string(), stream), 0);
  const std::vector<std::uint8_t> bytes = bytesOf(*stream);
  ASSERT_EQ(bytes.size(), 332u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "VELMARIS-PXI");
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 12, bytes.begin() + 16),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x2C}));
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 24), kSerial) << "the serial's first 8 characters";
  // Zeros here mean no extension mark, so a reader takes the image as version 1, with one file and
  // no extended header.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 32), std::vector<std::uint8_t>(8, 0));
  EXPECT_EQ(bytes[32], 'z');
  EXPECT_EQ(_generateBinStreamFromZip(0, 1, (backupFolder / "none.zip").string(), stream), kZipFileMissing);
  EXPECT_EQ(_generateBinStreamFromZip(0, 1, "", stream), ERR_PARAM_INVALID);
}

TEST_F(E2PromDataTest, ADocumentBecomesAnImageOfItsRawTextWithoutSource) {
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<ConEEProm><Source>E2PROM</Source><BoardInfo><SerialNumber>12AB34CD</SerialNumber>"
                           "</BoardInfo></ConEEProm>"));
  board(0).setConE2PromXML(parseDocument("<C><BoardInfo><SerialNumber>12AB34CD</SerialNumber></BoardInfo></C>"),
                           E2PromSourceE2Prom);
  auto stream = std::make_shared<uni::ManagedBuffer>();
  ASSERT_EQ(DevConEEPromXml2Stream(0, 2, document, stream), 0);
  const std::vector<std::uint8_t> bytes = bytesOf(*stream);
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 24), "12AB34CD");
  auto xml = std::make_shared<uni::ManagedBuffer>();
  ASSERT_EQ(DevReadEepromXmlFile(0, 2, xml, 0, stream->chars(), stream->size()), 0);
  // The string is built from a bare pointer, so the buffer must end in a zero byte. The text has
  // no line breaks or indentation, has gained the XML declaration and has lost the Source element.
  EXPECT_EQ(
      std::string(xml->chars()),
      "<?xml version=\"1.0\"?><ConEEProm><BoardInfo><SerialNumber>12AB34CD</SerialNumber></BoardInfo></ConEEProm>");
  EXPECT_EQ(board(0).getSerialNumber(), "12AB34CD") << "a connector header's serial is cached";

  // A document of nothing gives no archive: the stream stays empty.
  pugi::xml_document empty;
  auto untouched = std::make_shared<uni::ManagedBuffer>();
  EXPECT_EQ(DevConEEPromXml2Stream(0, 2, empty, untouched), kZipNotWritten);
  EXPECT_EQ(untouched->size(), 0u);
  EXPECT_EQ(DevConEEPromXml2Stream(1, 2, document, untouched), ERR_INVALID_BOARD_NO);
}

TEST_F(E2PromDataTest, TheStreamWritersCheckBoardAndKindBeforeAnyTraffic) {
  // Forty bytes of 1 are no image, and the last write still succeeds: the writers check where the
  // stream goes, not what it holds.
  auto stream = bufferOf(std::vector<std::uint8_t>(40, 1));
  EXPECT_EQ(DevWriteEEPromStreamOfType(0, 3, stream), kImageKindInvalid);
  EXPECT_EQ(DevWriteEEPromStream(1, kBaseE2PromBusWord, stream), ERR_BOARD_NOT_FOUND) << "index = count";
  EXPECT_EQ(DevWriteEEPromStreamOfType(1, 1, stream), ERR_INVALID_BOARD_NO);
  EXPECT_TRUE(bus->traffic.empty());
  g_boardCount = 0;
  EXPECT_EQ(DevWriteEEPromStream(0, kBaseE2PromBusWord, stream), ERR_BOARD_NO_NOT_VALID);
  // The count has to be back before the final write, or board 0 would be refused as well.
  g_boardCount = 1;
  ASSERT_EQ(DevWriteEEPromStreamOfType(0, 2, stream), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(bus->memory.begin(), bus->memory.begin() + 40), std::vector<std::uint8_t>(40, 1));
}

TEST_F(E2PromDataTest, TheNewestBackupOfTheSerialIsFoundWhateverTheCaseOfItsName) {
  std::string path;
  EXPECT_FALSE(HaveEEPROMBackup(0, 1, path)) << "an empty folder";
  // Two near misses: the right serial with the wrong extension, then an .xml whose serial differs
  // in its last digit. Neither may count as a backup.
  writeFile(backupFolder / "board_base_0A1B2C3D.txt", "<B/>");
  writeFile(backupFolder / "board_base_0A1B2C3E.xml", "<B/>");
  EXPECT_FALSE(HaveEEPROMBackup(0, 1, path));
  const fs::path older = backupFolder / "older_base_0A1B2C3D.xml";
  const fs::path newer = backupFolder / "something_BASE_0a1b2c3d.XML";
  writeFile(older, "<B/>");
  writeFile(newer, "<B/>");
  // Files written in a row can carry the same time stamp, so the order is set explicitly. Moving
  // the older file ahead afterwards shows that age decides, not the name or the directory order.
  fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));
  ASSERT_TRUE(HaveEEPROMBackup(0, 1, path));
  EXPECT_EQ(fs::path(path), newer);
  fs::last_write_time(older, fs::last_write_time(newer) + std::chrono::hours(1));
  ASSERT_TRUE(HaveEEPROMBackup(0, 1, path));
  EXPECT_EQ(fs::path(path), older);
  EXPECT_FALSE(HaveEEPROMBackup(0, 2, path)) << "no cached serial for the connector";
}

// Boards of two types with the same serial number (a new board's is
// 00000000) each find the base backup of their own type; a backup that
// names no base model, as older ones, is anyone's of the serial.
TEST_F(E2PromDataTest, ABaseBackupOfAnotherBaseModelIsNotTaken) {
  // Builds a backup that names its model as eight hex digits, the text form that has to match the
  // numeric BaseModel in the board's properties.
  const auto backup = [](const char* model) {
    return std::string("<?xml version=\"1.0\"?><BaseEEProm><BoardInfo><BaseModel>") + model +
           "</BaseModel><SerialNumber>0A1B2C3D</SerialNumber></BoardInfo></BaseEEProm>";
  };
  const fs::path acc = backupFolder / "KORVA-43xx-ACC-4_base_0A1B2C3D.xml";
  const fs::path canFd = backupFolder / "KORVA-CANFD-4_base_0A1B2C3D.xml";
  writeFile(acc, backup("0200000C"));
  writeFile(canFd, backup("02000008"));
  // This file is made an hour older so that a look-up by serial and age alone would return the
  // other one for model 0x02000008 and fail the test.
  fs::last_write_time(canFd, fs::last_write_time(acc) - std::chrono::hours(1));
  const struct {
    std::uint32_t model;
    fs::path found;  // empty: none
  } cases[] = {{0x0200000C, acc}, {0x02000008, canFd}, {0x02000001, {}}};
  for (const auto& c : cases) {
    g_boardProps[0].TypeInfo.BaseModel = c.model;
    std::string path;
    EXPECT_EQ(HaveEEPROMBackup(0, 1, path), !c.found.empty()) << std::hex << c.model;
    if (!c.found.empty()) {
      EXPECT_EQ(fs::path(path), c.found) << std::hex << c.model;
    }
  }
  const fs::path unnamed = backupFolder / "older_base_0A1B2C3D.xml";
  writeFile(unnamed, "<BaseEEProm><BoardInfo><SerialNumber>0A1B2C3D</SerialNumber></BoardInfo></BaseEEProm>");
  std::string path;
  // BaseModel is still 0x02000001 from the loop's last round, so the two files naming other models
  // stay excluded and the one without a model is the sole candidate.
  ASSERT_TRUE(HaveEEPROMBackup(0, 1, path));
  EXPECT_EQ(fs::path(path), unnamed);
  g_boardProps[0].TypeInfo.BaseModel = 0;
}

// A corrupt image in the EEPROM (a valid header, a zip that does not open)
// is restored from the base backup, which holds XML text as the backup
// command writes it.
class AutomaticRestoreTest : public E2PromDataTest {
 protected:
  void SetUp() override {
    E2PromDataTest::SetUp();
    std::vector<std::uint8_t> corrupt = referenceImage("v2_16k.bin");
    // Overwrites exactly file 0's bytes. The primary header before them and the extended header at
    // 16328 stay intact, so reading succeeds and the damage shows up on unzipping.
    for (std::size_t i = 32; i < 32 + kReferenceSize0; ++i) corrupt[i] = 0x55;
    bus->place(corrupt);
    initApiLogging();
    setLogLevel(LogOnError);
  }
  // Logging is shut down first so that the file is complete when it is read. Call this after the
  // code under test has run, since logging has ended from here on.
  std::string commandLog() {
    shutdownApiLogging();
    return readFile(getCmdLogFileLocation());
  }
  std::string developerLog() { return readFile(getLogFileLocation()); }
  static constexpr char kBackup[] =
      "<?xml version=\"1.0\"?><BaseEEProm><BoardInfo><SerialNumber>0A1B2C3D</SerialNumber>"
      "<SelfCal><FeatureSet>00000007</FeatureSet></SelfCal></BoardInfo><SelfCal><Offset>3</Offset></SelfCal>"
      "</BaseEEProm>";
};

TEST_F(AutomaticRestoreTest, ACorruptImageWithABackupIsRestoredAndRewritten) {
  writeFile(backupFolder / "Board_base_0A1B2C3D.xml", kBackup);
  // A null stream of length 0 makes the call read the EEPROM instead of bytes in memory. The
  // document returned already comes from the backup, as its Offset of 3 shows.
  const auto document = _getEEPromXML(0, 1, nullptr, 0);
  ASSERT_TRUE(document);
  EXPECT_STREQ(document->document_element().child("SelfCal").child_value("Offset"), "3");
  const std::string log = commandLog();
  EXPECT_NE(log.find("Board0 base Eprom Zip file corrupted but restored successfully"), std::string::npos) << log;
  EXPECT_NE(log.find("240001"), std::string::npos) << log;
  // The EEPROM holds the backup's image again: it reads and decodes.
  ASSERT_TRUE(manager->readE2Prom());
  ASSERT_TRUE(manager->unzipRawStreams());
  // The backup was plain XML, so the restore had to build a new image from it, and it builds
  // version 2.
  EXPECT_EQ(manager->getVersion(), 2);
  EXPECT_NE(manager->getXmlStream(0).find("<Offset>3</Offset>"), std::string::npos);
  EXPECT_EQ(manager->getSerialNumber(), kSerial);
}

TEST_F(AutomaticRestoreTest, ABackupHoldingAWholeImageIsWrittenBackAsItIs) {
  const std::vector<std::uint8_t> image = referenceImage("v2_16k.bin");
  // The name ends in .xml but the content is binary. write() with an explicit length keeps the
  // zero bytes, and the temporary stream closes at the end of the statement, so the file is
  // complete before the restore reads it.
  std::ofstream(backupFolder / "Board_base_0A1B2C3D.xml", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  ASSERT_TRUE(_getEEPromXML(0, 1, nullptr, 0));
  EXPECT_EQ(std::vector<std::uint8_t>(bus->memory.begin(), bus->memory.begin() + 16384), image);
  EXPECT_NE(commandLog().find("Board0 base Eprom Zip file corrupted but restored successfully"), std::string::npos);
}

TEST_F(AutomaticRestoreTest, WithoutABackupNothingIsRestored) {
  EXPECT_FALSE(_getEEPromXML(0, 1, nullptr, 0));
  EXPECT_EQ(bus->bytesWritten, 0u);
  const std::string log = commandLog();
  EXPECT_NE(log.find("Board0 base Eprom Zip file corrupted but no backup found"), std::string::npos) << log;
}

TEST_F(AutomaticRestoreTest, AFailingTransferIsNoCorruptionAndTouchesNothing) {
  // The backup is present on purpose: if a failed transfer were taken for corruption, the search
  // would find it and the log would say so.
  writeFile(backupFolder / "Board_base_0A1B2C3D.xml", kBackup);
  bus->failing = true;
  EXPECT_FALSE(_getEEPromXML(0, 1, nullptr, 0));
  bus->failing = false;
  EXPECT_EQ(bus->bytesWritten, 0u);
  const std::string log = commandLog();
  EXPECT_EQ(log.find("Eprom Zip file corrupted"), std::string::npos) << log;
  EXPECT_EQ(developerLog().find("Eprom Zip file corrupted"), std::string::npos);
}

TEST_F(AutomaticRestoreTest, OnTheSimulatorAnUnreadableImageIsNotRestored) {
  writeFile(backupFolder / "Board_base_0A1B2C3D.xml", kBackup);
  // Set after SetUp, so the corrupt image and a usable backup are both in place and the flag alone
  // holds the restore back.
  g_simulatedMode = true;
  EXPECT_FALSE(_getEEPromXML(0, 1, nullptr, 0));
  g_simulatedMode = false;
  EXPECT_EQ(bus->bytesWritten, 0u);
  EXPECT_EQ(commandLog().find("Eprom Zip file corrupted"), std::string::npos);
}

TEST_F(E2PromDataTest, AnEraseAnswersZeroWhenItWasWritten) {
  EXPECT_EQ(DevEraseEEProm(0, 2), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(bus->memory.begin(), bus->memory.begin() + 4096),
            std::vector<std::uint8_t>(4096, 0));
  // With the bus failing, the I2C error has to reach the caller, so a zero answer cannot hide an
  // erase that did not happen.
  bus->failing = true;
  EXPECT_EQ(destroyEEPROM(0, 2), ERROR_E2PROM_I2C_ERROR);
  bus->failing = false;
  EXPECT_EQ(DevEraseEEProm(1, 2), ERR_INVALID_BOARD_NO);
}

}  // namespace
}  // namespace korva_test
