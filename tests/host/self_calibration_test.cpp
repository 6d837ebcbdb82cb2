// The raw register reads of the FPGA target, the self-calibration reset
// and the internal calibration update on a simulated 4130 LV, through the
// exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int kCalDataCommand = 0x0432;  // SetCalData(board, channel)

using FpgaRegisterItems = OpenSimulated4130Lv;

// A register reads as the simulator holds it; items that name no register
// of the BAR, or one beyond its mapped length, read nothing.
TEST_F(FpgaRegisterItems, ARegisterReadsAsTheSimulatorHoldsIt) {
  const uint32_t control = simulatedBarRegisters(1)[0x140];
  EXPECT_NE(control & 0x100000u, 0u) << "the bring-up sets bit 20";
  for (const char* item : {"Bar1/0x140", "bar1/140", "BAR1/0X0140"}) {
    const TextAnswer answer = getText("BoardId0/FPGA", item);
    EXPECT_EQ(answer.result, 0) << item;
    EXPECT_EQ(answer.text, std::to_string(control)) << item;
  }
  // The last register of the simulated BAR 1.
  EXPECT_EQ(getText("BoardId0/FPGA", "Bar1/0xAFFC").result, 0);

  for (const char* item : {"Bar1/0x42", "bar2/FFFF", "Bar2/10000", "Bar1/0xB000", "Bar2/0x154", "Bar0/0x0", "Bar1/",
                           "Bar1/0x", "Bar1/0x40/1", "Bar1/0xG0", "Bar17/0x40", "Bar1/-40"}) {
    const TextAnswer answer = getText("BoardId0/FPGA", item);
    EXPECT_EQ(answer.result, ERR_PARAM_INVALID) << item;
    EXPECT_TRUE(answer.text.empty()) << item;
  }
}

class SelfCalReset : public OpenSimulated4130Lv {
 protected:
  // AI0 at 10 V uses the calibrated range ID10 of the 4130 LV.
  static constexpr const char* kRange = "BoardId0/BaseEEPROMSelfCal/SelfCal/AI0/ADC/Range/ID10";
  static constexpr const char* kAdmin = "BoardId0/BaseEEPROMSelfCal/BoardInfo/SelfCal";

  void useChannel0() {
    ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), 0);
    ASSERT_EQ(setText("BoardId0/AI0", "Mode", "Voltage"), 0);
    ASSERT_GE(setText("BoardId0/AI0", "range", "10 V"), 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  }
  // The text of one element of the self-calibration document.
  static std::string selfCalText(const std::string& target, const std::string& item) {
    const TextAnswer answer = getXml(target, item);
    EXPECT_EQ(answer.result, 0) << target << " " << item;
    pugi::xml_document document;
    if (!document.load_string(answer.text.c_str())) return answer.text;
    return document.document_element().child_value();
  }
  static std::pair<uint32_t, uint32_t> scalingOfChannel0() {
    std::map<uint32_t, uint32_t> registers = simulatedBarRegisters(1);
    return {registers[0x104], registers[0x100]};
  }
};

// A changed self-calibration is undone: the default's neutral values come
// back, the board keeps its own feature set, and the next calibration
// command writes the neutral scaling again. The reset writes the
// self-calibration back into the simulated board's EEPROM
// (CMD_BOARD_BASEEEPROM_SELFCAL_WRITE), which succeeds.
TEST_F(SelfCalReset, TheDefaultComesBackWithTheBoardsFeatureSet) {
  ASSERT_NO_FATAL_FAILURE(useChannel0());
  ASSERT_EQ(api().SetParam_i32(0, kCalDataCommand, 0), 0);
  const auto neutral = scalingOfChannel0();

  ASSERT_EQ(setXml(kRange, "Gain", "0.99871"), 0);
  ASSERT_EQ(setXml(kAdmin, "FeatureSet", "00000007"), 0);
  ASSERT_EQ(api().SetParam_i32(0, kCalDataCommand, 0), 0);
  ASSERT_NE(scalingOfChannel0(), neutral) << "the gain reaches the scaling";

  EXPECT_EQ(api().SetParam_i32(0, CMD_BOARD_RESET_SELFCAL, 0), 0);
  EXPECT_EQ(selfCalText(kRange, "Gain"), "1");
  EXPECT_EQ(selfCalText(kAdmin, "FeatureSet"), "00000007");
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 0), 0);
  EXPECT_EQ(scalingOfChannel0(), neutral);
}

// The 4130 LV has no internal calibration source: the deprecated update
// answers as it always does and leaves the base board's expanders alone.
TEST_F(FpgaRegisterItems, TheInternalCalibrationUpdateLeavesTheExpandersAlone) {
  const auto expanders = [] {
    std::string states;
    for (const char* request :
         {"<i2c board='0' address='120' clock='4000000'/>", "<i2c board='0' address='116' clock='4000000'/>"}) {
      const TextAnswer answer = getText(kSystemSim, request);
      EXPECT_EQ(answer.result, 0) << request;
      states += answer.text;
    }
    return states;
  };
  const std::string before = expanders();
  ASSERT_NE(before.find("PCA9554"), std::string::npos) << before;
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_INTCAL, 0), WARNING_FUNCTION_DEPRECATED);
  EXPECT_EQ(expanders(), before);
}

}  // namespace
}  // namespace korva_host
