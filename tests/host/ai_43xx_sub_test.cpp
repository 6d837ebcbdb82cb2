// A simulated 43xx SUB through the exports: its bring-up (the TMP112), the
// range bit and ADC mode lanes of all eight channels, a channel in
// "ModeOff" left alone, and the input types the board cannot take at once
// or at all.
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "acquired_channels.h"
#include "sim_support.h"

namespace korva_host {
namespace {

std::string oneSimulatedSub() {
  return simulatedBoards({"<KEY BaseModel='0200000F' BaseVersion='01000' ConModel='FFFFFFFF' "
                          "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

uint32_t lane(uint32_t value, int n) { return (value >> (8 * n)) & 0xFFu; }

class Sub43xx : public HostTest {
 protected:
  void open() {
    writeConfiguration(loggerSection("LogOnError") + oneSimulatedSub());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    for (int c = 0; c < 8; ++c) set(c, "Used", "True");
  }
  static void set(int channel, const std::string& item, const std::string& value) {
    EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
        << channel << " " << item << " " << value;
  }
  static void preset(uint32_t offset, uint32_t value) {
    ASSERT_EQ(api().SetParam_i32(0, bar1Register(offset), static_cast<int32_t>(value)), 0) << offset;
  }
};

TEST_F(Sub43xx, TheBringUpConfiguresTheTemperatureSensor) {
  open();
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='0x90' clock='20000'/>");
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  const pugi::xpath_node reg =
      document.select_node("//Device[@PartNumber='TMP112']/MemoryDump/Register[@Name='Configuration']");
  ASSERT_TRUE(reg) << answer.text;
  EXPECT_STREQ(reg.node().text().get(), "0110000010100000");  // 0x60A0
}

// Bit n of 0xF4: ADC mode 0 with a range up to 5 V; lane n mod 4 of 0x310
// (AI0..AI3) or 0x314 (AI4..AI7): the mode.
TEST_F(Sub43xx, AnUpdateWritesRangeBitsAndAdcModesOfEveryChannel) {
  open();
  preset(0xF4, 0);
  set(5, "adcmode", "2");
  set(5, "range", "1 V");
  set(6, "adcmode", "0");
  set(6, "range", "5 V");
  set(2, "adcmode", "1");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const uint32_t range = simulatedBar1Register(0xF4);
  EXPECT_EQ(range & 0x20u, 0u) << "AI5 in mode 2";
  EXPECT_NE(range & 0x40u, 0u) << "AI6 at 5 V";
  EXPECT_EQ(lane(simulatedBar1Register(0x314), 1), 2u);
  EXPECT_EQ(lane(simulatedBar1Register(0x310), 2), 1u);
  set(6, "range", "10 V");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xF4) & 0x40u, 0u) << "AI6 at 10 V";
}

TEST_F(Sub43xx, AChannelInModeOffWritesNothing) {
  open();
  set(0, "Mode", "ModeOff");
  for (const uint32_t offset : {0xF4u, 0x300u, 0x310u, 0x320u}) preset(offset, 0x5A5A5A5Au);
  set(1, "adcmode", "1");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xF4) & 1u, 0u) << "bit 0 as it was";
  for (const uint32_t offset : {0x300u, 0x310u, 0x320u}) EXPECT_EQ(lane(simulatedBar1Register(offset), 0), 0x5Au);
  EXPECT_EQ(lane(simulatedBar1Register(0x310), 1), 1u) << "AI1 is updated";
}

// The short and the calibration source share one line of the board: every
// channel's update reports the conflict and still writes its settings.
TEST_F(Sub43xx, AShortBesideTheCalibrationSourceIsReported) {
  open();
  set(1, "InputType", "Short");
  set(2, "InputType", "CalSource");
  set(4, "adcmode", "1");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERROR_AI_INPUTTYPE_NOT_VALID);
  EXPECT_EQ(lane(simulatedBar1Register(0x314), 0), 1u);
  set(2, "InputType", "DIFF");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
}

TEST_F(Sub43xx, AnInputTypeTheBoardCannotTakeIsRefused) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits({{R"(BoardName="43xx-SUB")", "<ID3>DIFF</ID3>",
                                                                     "<ID3>DIFF</ID3><ID4>SE</ID4>"}})))
    return;
  open();
  set(3, "InputType", "SE");
  set(3, "adcmode", "1");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(lane(simulatedBar1Register(0x310), 3), 1u) << "the other settings are written";
}

TEST_F(Sub43xx, EveryChannelAcquires) {
  open();
  expectEveryChannelAcquires(8);
}

}  // namespace
}  // namespace korva_host
