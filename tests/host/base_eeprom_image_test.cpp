// The simulated 4130 LV reads its base EEPROM: an image built outside the
// library (api/korva_api/top_level_api/e2prom/tests/reference/make_images.py)
// is written into the board's 24LC with the raw I2C items, and the board's
// rebuild reads it into its base and self-calibration documents.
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

}  // namespace
}  // namespace korva_host
