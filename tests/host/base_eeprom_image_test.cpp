// The simulated 4130 LV reads its base EEPROM: an image built outside the
// library (api/korva_api/top_level_api/e2prom/tests/reference/make_images.py)
// is written into the board's 24LC with the raw I2C items, and the board's
// rebuild reads it into its base and self-calibration documents. The EEPROM
// commands write the board's documents back as an image, which the test
// takes apart from the 24LC's memory dump (its zips with libzip).
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>

#include "sim_support.h"

namespace korva_host {
namespace {

inline const std::string kBoardI2C = "BoardId0/i2c";
// The script's image of the 4130 LV's default document: the files end at
// byte 3732 (its images.txt), the extended header lies at 16328.
constexpr std::size_t kFilesEnd = 3732;
constexpr std::size_t kExtendedAt = 16328;

std::vector<std::uint8_t> image(const char* name) {
  std::ifstream in(std::string(KORVA_E2PROM_REFERENCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One simulated 4130 LV, started with error logging and open.
class BaseEepromImage : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static void set(const char* item, const std::string& value) {
    ASSERT_EQ(setText(kBoardI2C, item, value), 0) << item << " " << value;
  }
  static std::string hex(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
  }
  // Bytes [from, to) of the image, one 32-byte page per write with its
  // STOP on the last byte (the 24LC writes a page back at the STOP).
  static void writeRange(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    for (std::size_t page = from; page < to; page = (page / 32 + 1) * 32) {
      const std::size_t end = std::min(to, (page / 32 + 1) * 32);
      char address[24];
      std::snprintf(address, sizeof address, "%04zX", page);
      set("ctrlwordnostop", std::string("A0 ") + address);
      std::size_t i = page;
      for (; i + 2 < end; i += 2) set("wordnostop", hex(bytes[i]) + hex(bytes[i + 1]));
      if (i + 2 == end) {
        set("wordstop", hex(bytes[i]) + hex(bytes[i + 1]));
      } else {
        set("bytestop", hex(bytes[i]));
      }
    }
  }
  static void writeImage(const std::vector<std::uint8_t>& bytes) {
    set("i2cchannel", "2000000");
    writeRange(bytes, 0, kFilesEnd);
    writeRange(bytes, kExtendedAt, kExtendedAt + 24);
  }
  // The 24LC's memory as its dump text.
  static std::string eepromDump() {
    const TextAnswer answer = getText(kSystemSim, "<i2c board=\"0\" address=\"0xA0\" clock=\"2000000\"/>");
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(answer.text.c_str()));
    return document.child("Device").child("MemoryDump").text().get();
  }
  // The element at `path` of a board document (an empty document when the
  // call fails).
  static std::shared_ptr<pugi::xml_document> element(const std::string& target, const char* path) {
    auto document = std::make_shared<pugi::xml_document>();
    const TextAnswer answer = getXml(target, path);
    if (answer.result == 0) document->load_string(answer.text.c_str());
    return document;
  }
  static std::string source() { return getXml("BoardId0/BaseEEPROM", "Source").text; }
  // The 24LC's bytes: its memory dump decoded.
  static std::vector<std::uint8_t> eepromBytes() {
    const std::string text = eepromDump();
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
      const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      const char* at = c ? std::strchr(alphabet, c) : nullptr;
      if (!at) continue;
      bits = (bits << 6) | static_cast<std::uint32_t>(at - alphabet);
      if ((count += 6) >= 8) {
        count -= 8;
        bytes.push_back(static_cast<std::uint8_t>(bits >> count));
      }
    }
    return bytes;
  }
  static std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
  }
  struct ZipEntry {
    std::int64_t entries = 0;
    std::string name;
    std::uint16_t method = 0;
    std::string text;
  };
  // The archive of `size` bytes at `at`: its entry count and first entry.
  static ZipEntry unzip(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
    ZipEntry result;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data() + at, size, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
      if (source) zip_source_free(source);
      return result;
    }
    result.entries = zip_get_num_entries(archive, 0);
    zip_stat_t stat;
    if (zip_stat_index(archive, 0, 0, &stat) == 0) {
      result.name = stat.name;
      result.method = stat.comp_method;
      result.text.resize(stat.size);
      if (zip_file_t* file = zip_fopen_index(archive, 0, 0)) {
        zip_fread(file, result.text.data(), stat.size);
        zip_fclose(file);
      }
    }
    zip_discard(archive);
    return result;
  }
  static constexpr std::size_t kExtended = 16384 - 56;
};

TEST_F(BaseEepromImage, TheRebuildReadsBothFilesOfTheImage) {
  writeImage(image("v2_4130lv.bin"));
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_REINIT, 0), ERR_NONE);
  EXPECT_EQ(source(), "E2PROM");
  EXPECT_EQ(getXml("BoardId0/BaseEEPROM", "BoardInfo/BaseModel").text, "02000001") << "file 0";
  const auto selfCal = element("BoardId0/BaseEEPROM", "SelfCal");
  EXPECT_STREQ(selfCal->child("SelfCal").child("New").attribute("Offset").value(), "7") << "file 1's SelfCal";
  EXPECT_FALSE(selfCal->child("SelfCal").child("Old")) << "file 0's own SelfCal is replaced";
  EXPECT_STREQ(
      element("BoardId0/BaseEEPROMSelfCal", "SelfCal")->child("SelfCal").child("New").attribute("Offset").value(), "7");
  EXPECT_EQ(getXml("BoardId0/BaseEEPROMSelfCal", "BaseCal").result, getXml("BoardId0/BaseEEPROM", "NoSuchNode").result)
      << "the self-calibration document holds no BaseCal";
}

TEST_F(BaseEepromImage, AnImageThatDoesNotUnzipLeavesTheSimulationDocuments) {
  writeImage(image("v2_4130lv_eocd.bin"));
  const std::string before = eepromDump();
  api().SetParam_i32(0, CMD_BOARD_REINIT, 0);
  EXPECT_EQ(source(), "Simulation");
  EXPECT_EQ(eepromDump(), before) << "the 24LC is left as it was";
  stop();
  EXPECT_NE(developerLog().find("mz_zip_reader_init_mem failed"), std::string::npos);
}

// The process's peak resident memory in KiB ("VmHWM" of /proc/self/status).
std::size_t peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
  }
  ADD_FAILURE() << "no VmHWM in /proc/self/status";
  return 0;
}

// An extended header that claims gigabytes is refused before its claim is
// read: the 24LC is not written, the board's documents come from the
// simulation, and the process's peak memory grows no more than the same
// steps with the sound image make it grow (plus 16 MB), where a read of
// the claim would raise it by gigabytes. The sound steps are the measure
// because under AddressSanitizer the quarantine keeps freed blocks, so the
// peak grows with whatever the steps allocate.
TEST_F(BaseEepromImage, AForgedExtendedHeaderLengthIsRefusedWithoutAllocatingIt) {
  // The sound image's files stay; each step plants an extended header,
  // rebuilds the board and compares the 24LC with what was planted, and
  // gives the source of the documents that follow.
  writeImage(image("v2_4130lv.bin"));
  const auto plantAndRebuild = [](const std::vector<std::uint8_t>& bytes) {
    set("i2cchannel", "2000000");
    writeRange(bytes, kExtendedAt, kExtendedAt + 24);
    const std::string dump = eepromDump();
    EXPECT_EQ(api().SetParam_i32(0, CMD_BOARD_REINIT, 0), 0) << "a board without EEPROM documents is rebuilt too";
    EXPECT_EQ(eepromDump(), dump) << "the 24LC is left as it was";
    return source();
  };
  constexpr std::uint32_t kForged[] = {0x7FFFFFFF, 0xFFFFFFF0, 0x00FFFFFF};
  const std::size_t start = peakResidentKiB();
  for (std::size_t i = 0; i < std::size(kForged); ++i) ASSERT_EQ(plantAndRebuild(image("v2_4130lv.bin")), "E2PROM");
  const std::size_t peakBefore = peakResidentKiB();
  const std::size_t soundGrowthKiB = peakBefore - start;
  for (std::uint32_t length : kForged) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> forged = image("v2_4130lv.bin");
    for (int i = 0; i < 4; ++i) forged[kExtendedAt + 4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    EXPECT_EQ(plantAndRebuild(forged), "Simulation") << "the simulation documents stand in";
  }
  const std::size_t growthKiB = peakResidentKiB() - peakBefore;
  EXPECT_LT(growthKiB, soundGrowthKiB + 16u * 1024u) << "the sound image's steps: " << soundGrowthKiB << " KiB";
}

// The base write on the simulator writes the documents as a version-2
// image and their SystemXML copies, and no backup.
TEST_F(BaseEepromImage, TheBaseWriteStoresAVersion2ImageOfTheDocuments) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0), 0);
  const std::vector<std::uint8_t> bytes = eepromBytes();
  ASSERT_GE(bytes.size(), 16384u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "VELMARIS-PXI");
  const std::uint32_t size0 = word(bytes, 12);
  EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 27), "EXT");
  EXPECT_EQ(bytes[27], 2);
  EXPECT_EQ(word(bytes, 28), 0x3FC8u);
  EXPECT_EQ(std::string(bytes.begin() + kExtended, bytes.begin() + kExtended + 3), "EXT");
  EXPECT_EQ(bytes[kExtended + 3], 2);
  EXPECT_EQ(word(bytes, kExtended + 4), 24u);
  EXPECT_EQ(word(bytes, kExtended + 8), size0 + 64);
  const std::uint32_t size1 = word(bytes, kExtended + 12);
  EXPECT_EQ(std::string(bytes.begin() + kExtended + 16, bytes.begin() + kExtended + 19), "EXT");
  EXPECT_EQ(bytes[kExtended + 19], 2);
  EXPECT_EQ(word(bytes, kExtended + 20), 0u);

  const ZipEntry file0 = unzip(bytes, 32, size0);
  const ZipEntry file1 = unzip(bytes, size0 + 64, size1);
  for (const ZipEntry* file : {&file0, &file1}) {
    EXPECT_EQ(file->entries, 1);
    EXPECT_EQ(file->name, "E2PromData");
    EXPECT_EQ(file->method, ZIP_CM_DEFLATE);
    EXPECT_EQ(file->text.find('\n'), std::string::npos) << "raw XML";
    EXPECT_EQ(file->text.find("<Source"), std::string::npos) << file->text.substr(0, 200);
  }
  pugi::xml_document whole, selfCal;
  ASSERT_TRUE(whole.load_string(file0.text.c_str()));
  ASSERT_TRUE(selfCal.load_string(file1.text.c_str()));
  EXPECT_EQ(std::string(whole.document_element().first_element_by_path("BoardInfo/BaseModel").child_value()),
            "02000001");
  EXPECT_TRUE(whole.document_element().first_element_by_path("BoardInfo/SelfCal/FeatureSet"))
      << "file 0 is the whole document";
  EXPECT_TRUE(selfCal.document_element().first_element_by_path("BoardInfo/SelfCal/FeatureSet"));
  EXPECT_FALSE(selfCal.document_element().child("BaseCal")) << "file 1 holds the self-calibration part alone";

  const std::filesystem::path systemXml = dataFolder() / "SystemXML";
  EXPECT_TRUE(std::filesystem::exists(systemXml / "Board0_BaseEEProm_Master.XML"));
  EXPECT_TRUE(std::filesystem::exists(systemXml / "Board0_BaseEEProm_Selfcal.XML"));
  EXPECT_TRUE(!std::filesystem::exists(dataFolder() / "Backup") || std::filesystem::is_empty(dataFolder() / "Backup"))
      << "no backup on the simulator";
}

// Written from the default documents, the image reads back with the same
// content, the feature set of the self-calibration part included; the same
// documents give the same image byte for byte.
TEST_F(BaseEepromImage, TheWrittenImageReadsBackAndRewritesTheSameBytes) {
  const std::string featureSet = getXml("BoardId0/BaseEEPROMSelfCal", "BoardInfo/SelfCal/FeatureSet").text;
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0), 0);
  const std::vector<std::uint8_t> written = eepromBytes();
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_REINIT, 0), 0);
  EXPECT_EQ(source(), "E2PROM");
  EXPECT_EQ(getXml("BoardId0/BaseEEPROM", "BoardInfo/BaseModel").text, "02000001");
  EXPECT_EQ(getXml("BoardId0/BaseEEPROMSelfCal", "BoardInfo/SelfCal/FeatureSet").text, featureSet);

  // One byte of file 0 spoilt; the documents the board holds write the
  // same image again.
  set("i2cchannel", "2000000");
  set("ctrlwordnostop", "A0 0040");
  set("bytestop", hex(static_cast<std::uint8_t>(written[0x40] ^ 0xFF)));
  ASSERT_NE(eepromBytes(), written);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0), 0);
  EXPECT_EQ(eepromBytes(), written);
}

// The self-calibration write rewrites file 1 and the extended header only.
TEST_F(BaseEepromImage, TheSelfCalibrationWriteChangesFile1AndTheExtendedHeaderOnly) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0), 0);
  const std::vector<std::uint8_t> before = eepromBytes();
  const std::size_t file1 = word(before, 12) + 64;
  ASSERT_EQ(setXml("BoardId0/BaseEEPROMSelfCal", "HostNote", "calibrated by the test"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_SELFCAL_WRITE, 0), 0);
  const std::vector<std::uint8_t> after = eepromBytes();
  ASSERT_EQ(after.size(), before.size());
  const std::size_t size1 = word(after, kExtended + 12);
  EXPECT_GT(size1, word(before, kExtended + 12)) << "file 1 holds the note";
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool inFile1 = i >= file1 && i < file1 + size1;
    const bool inExtended = i >= kExtended && i < kExtended + 24;
    if (!inFile1 && !inExtended) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_NE(unzip(after, file1, size1).text.find("calibrated by the test"), std::string::npos);
}

// A document whose image does not fit the 16384 bytes writes nothing.
TEST_F(BaseEepromImage, ADocumentTooLargeForTheEepromWritesNothing) {
  std::string noise;
  std::uint32_t value = 2463534242u;
  for (int i = 0; i < 40000; ++i) {
    value ^= value << 13, value ^= value >> 17, value ^= value << 5;
    noise += "0123456789ABCDEF"[value & 15];
  }
  ASSERT_EQ(setXml("BoardId0/BaseEEPROM", "HostNote", noise), 0);
  const std::string before = eepromDump();
  EXPECT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0), ERROR_E2PROM_SIZE);
  EXPECT_EQ(eepromDump(), before);
}

// On the simulator the other EEPROM commands answer 0 and change nothing.
TEST_F(BaseEepromImage, TheOtherEepromCommandsDoNothingOnTheSimulator) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0), 0);
  const std::string before = eepromDump();
  for (std::int32_t command : {0x0402, 0x0404, 0x0405, 0x0414, 0x0415, 0x0499})
    EXPECT_EQ(api().SetParam_i32(0, command, 0), 0) << std::hex << command;
  EXPECT_EQ(eepromDump(), before);
  EXPECT_EQ(source(), "Simulation");
}

}  // namespace
}  // namespace korva_host
