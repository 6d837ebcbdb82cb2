// The microcontroller of the listed TIMING-3 board on the simulator: the
// start reads the firmware word at address 0 of the STM32 boot loader
// through the board's microcontroller access, and the simulator's "mcu"
// query describes the STM32F207 model that the board's "McuType" names; a
// controller firmware download through the exports writes the model's
// flash through its boot loader.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

class Timing3Board : public HostTest {};

TEST_F(Timing3Board, TheStartReadsTheFirmwareWordFromTheSimulatedBootLoader) {
  writeConfiguration(loggerSection("LogDeveloperDebug") +
                     simulatedBoards({"<KEY BaseModel='0200000B' BaseVersion='01000' ConModel='FFFFFFFF' "
                                      "FeatureSet='00000000'/>"}));
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(getText("BoardId0", "boardname").text, "KORVA-TIMING-3");

  // The description holds the whole flash in Base64.
  const TextAnswer mcu = getText(kSystemSim, "<mcu board='0'/>", 1 << 20);
  ASSERT_EQ(mcu.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(mcu.text.c_str())) << mcu.text;
  const pugi::xml_node device = document.first_element_by_path("MCU/Device");
  EXPECT_STREQ(device.attribute("PartNumber").value(), "STM32F207") << mcu.text;
  // The start reads in normal mode, without a reset into the boot loader.
  EXPECT_STREQ(device.child("StateInfo").child_value("OperationMode"), "NormalMode");
  const pugi::xml_node mmu = device.first_element_by_path("StateInfo/MMU");
  EXPECT_EQ(mmu.child("FlashMemory").attribute("SizeByte").as_uint(), 262144u);
  // The four bytes the start read, 03 02 01 00, at address 0.
  const pugi::xml_node word = mmu.find_child_by_attribute("Accessor", "BaseAddress", "0000000000");
  EXPECT_STREQ(word.attribute("SizeByte").value(), "4") << mcu.text;
  EXPECT_STREQ(word.text().get(), "AwIBAA==");
  stop();

  const std::string log = developerLog();
  EXPECT_TRUE(linesWith(log, "Could not read data").empty()) << log;
  EXPECT_TRUE(linesWith(log, "MCU backend unavailable").empty()) << log;
}

// A board without measurement channels still has a default configuration:
// the open applies it, and its channel part is empty.
TEST_F(Timing3Board, TheBoardOpensWithItsDefaultConfiguration) {
  writeConfiguration(
      simulatedBoards({"<KEY BaseModel='0200000B' BaseVersion='01000' ConModel='FFFFFFFF' "
                       "FeatureSet='00000000'/>"}));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  const TextAnswer config = getText("BoardId0", "defaultconfig", 1 << 20);
  ASSERT_EQ(config.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(config.text.c_str())) << config.text;
  EXPECT_TRUE(document.first_element_by_path("Configuration/Acquisition").first_child()) << config.text;
  const pugi::xml_node channel = document.first_element_by_path("Configuration/Channel");
  ASSERT_TRUE(channel) << config.text;
  EXPECT_FALSE(channel.first_child()) << config.text;
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), 0);
}

// The bytes of a Base64 text (RFC 4648 alphabet, "=" padding).
std::vector<uint8_t> base64Bytes(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const std::size_t value = alphabet.find(c);
    if (value == std::string::npos) continue;  // padding
    bits = (bits << 6) | static_cast<uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> held));
    }
  }
  return bytes;
}

// The simulated controller's flash and operation mode.
struct Controller {
  std::vector<uint8_t> flash;
  std::string mode;
};
Controller simulatedController() {
  const TextAnswer mcu = getText(kSystemSim, "<mcu board='0'/>", 1 << 21);
  EXPECT_EQ(mcu.result, 0);
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(mcu.text.c_str()));
  const pugi::xml_node state = document.first_element_by_path("MCU/Device/StateInfo");
  return {base64Bytes(state.first_element_by_path("MMU/FlashMemory").text().get()), state.child_value("OperationMode")};
}

// A controller firmware download through the board's "mcu" target: the
// boot loader erases the whole flash and takes the image from its start in
// blocks of 256 bytes; the controller runs its application afterwards.
// The second, shorter image leaves nothing of the first behind.
TEST_F(Timing3Board, AControllerFirmwareDownloadLeavesTheImageInTheFlash) {
  writeConfiguration(
      simulatedBoards({"<KEY BaseModel='0200000B' BaseVersion='01000' ConModel='FFFFFFFF' "
                       "FeatureSet='00000000'/>"}));
  ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(simulatedController().flash, std::vector<uint8_t>(262144, 0xFF)) << "an erased flash";

  for (const std::size_t size : {600u, 100u}) {
    SCOPED_TRACE(size);
    std::string image(size, '\0');
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7 + size) & 0xFF);
    const std::filesystem::path file = root() / "controller.bin";
    std::ofstream(file, std::ios::binary) << image;
    EXPECT_EQ(setText("BoardId0/mcu", "FWUpdate", file.string()), ERR_NONE);

    const Controller controller = simulatedController();
    ASSERT_EQ(controller.flash.size(), 262144u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), controller.flash.begin(),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
    EXPECT_TRUE(std::all_of(controller.flash.begin() + static_cast<std::ptrdiff_t>(size), controller.flash.end(),
                            [](uint8_t b) { return b == 0xFF; }))
        << "erased beyond the image";
    EXPECT_EQ(controller.mode, "NormalMode");
  }
}

}  // namespace
}  // namespace korva_host
