// The simulated 4130 LV reads its base EEPROM: an image built outside the
// library (api/korva_api/top_level_api/e2prom/tests/reference/make_images.py)
// is written into the board's 24LC with the raw I2C items, and the board's
// rebuild reads it into its base and self-calibration documents.
#include <fstream>
#include <iterator>

#include "sim_support.h"

namespace korva_host {
namespace {

inline const std::string kBoardI2C = "BoardId0/i2c";
// The script's image: the files end at byte 540, the extended header lies
// at 16328.
constexpr std::size_t kFilesEnd = 540;
constexpr std::size_t kExtendedAt = 16328;

std::vector<std::uint8_t> image(const char* name) {
  std::ifstream in(std::string(KORVA_E2PROM_REFERENCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BaseEepromImage : public OpenSimulated4130Lv {
 protected:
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
      char address[8];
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
  static std::string base(const char* item) { return getText("BoardId0/BaseEEPROM", item).text; }
};

TEST_F(BaseEepromImage, TheRebuildReadsBothFilesOfTheImage) {
  writeImage(image("v2_16k.bin"));
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_REINIT, 0), ERR_NONE);
  EXPECT_EQ(base("Source"), "E2PROM");
  EXPECT_EQ(base("BaseCal/AI0/@Gain"), "1.0") << "file 0";
  EXPECT_EQ(base("SelfCal/New/@Offset"), "7") << "file 1's SelfCal";
  EXPECT_EQ(base("BoardInfo/SelfCal/FeatureSet"), "0x3");
  EXPECT_EQ(base("count(SelfCal/Old)"), "0.000000") << "file 0's own SelfCal is replaced";
  EXPECT_EQ(getText("BoardId0/BaseEEPROMSelfCal", "SelfCal/New/@Offset").text, "7");
  EXPECT_EQ(getText("BoardId0/BaseEEPROMSelfCal", "count(BaseCal)").text, "0.000000");
}

TEST_F(BaseEepromImage, AnImageThatDoesNotUnzipLeavesTheSimulationDocuments) {
  writeImage(image("v2_16k_eocd.bin"));
  const std::string before = eepromDump();
  ASSERT_EQ(setText("driver/api", "loglevel", "LogOnError"), ERR_NONE);
  api().SetParam_i32(0, CMD_BOARD_REINIT, 0);
  EXPECT_NE(developerLog().find("mz_zip_reader_init_mem failed"), std::string::npos);
  EXPECT_EQ(base("Source"), "Simulation");
  EXPECT_EQ(eepromDump(), before) << "the 24LC is left as it was";
}

}  // namespace
}  // namespace korva_host
