// The microcontroller of the listed TIMING-3 board on the simulator: the
// start reads the firmware word at address 0 of the STM32 boot loader
// through the board's microcontroller access, and the simulator's "mcu"
// query describes the STM32F207 model that the board's "McuType" names.
#include <pugixml.hpp>
#include <string>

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

}  // namespace
}  // namespace korva_host
