// A simulated 4340 POWER through the exports: its bring-up (the expanders
// of AI4..AI7 behind the PCA9546 with the trims of its EEPROM default, the
// TMP112), the registers and expander bits an AI update writes, and the
// trim commands on broken calibration texts.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "acquired_channels.h"
#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr uint32_t kCmdUpdateResCmr = 0x0430;
constexpr uint32_t kCmdUpdateCTrimm = 0x0431;

// The trims of the listing's EEPROM default, as one expander word each:
// CMR low in bits 4..7, high in 12..15, capacitance low in 0..3, high in
// 8..11 (AI4 all 7; AI5 CMR 3/12, C 9/5; AI6 CMR 10/6, C 2/14; AI7 CMR
// 8/7, C 6/11).
uint32_t trimWord(uint32_t cmrLo, uint32_t cmrHi, uint32_t cLo, uint32_t cHi) {
  return cmrHi << 12 | cHi << 8 | cmrLo << 4 | cLo;
}
const std::pair<int, uint32_t> kDefaultTrims[] = {
    {4, trimWord(7, 7, 7, 7)}, {5, trimWord(3, 12, 9, 5)}, {6, trimWord(10, 6, 2, 14)}, {7, trimWord(8, 7, 6, 11)}};

std::string oneSimulatedPower(const std::string& before = {}) {
  return before + simulatedBoards({"<KEY BaseModel='02000009' BaseVersion='02000' ConModel='FFFFFFFF' "
                                   "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                  simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

class Power43xx : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulatedPower(loggerSection("LogFuncCalls")));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(int channel, const std::string& item, const std::string& value) {
    EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
        << channel << " " << item << " " << value;
  }
  static uint32_t expander(int channel, const std::string& semantic) {
    pugi::xml_document document;
    return expanderGroup(frontEndChip(document, "40000", 7 - channel, "TCA6424"), semantic);
  }
  // The TMP112's configuration register (16 binary digits).
  static std::string sensorConfiguration() {
    const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='0x90' clock='20000'/>");
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    const pugi::xpath_node reg =
        document.select_node("//Device[@PartNumber='TMP112']/MemoryDump/Register[@Name='Configuration']");
    EXPECT_TRUE(reg) << answer.text;
    return reg.node().text().get();
  }
  // The channels whose CMR trims were loaded, in order.
  std::vector<int> trimmedChannels() {
    static const std::string entry = "Entering CmdUpdateResCMR( int nBoardNo = 0, int nCommandId = 0, int nVal = ";
    std::vector<int> channels;
    for (const std::string& line : linesOf(developerLog())) {
      const std::size_t at = line.find(entry);
      if (at != std::string::npos) channels.push_back(std::stoi(line.substr(at + entry.size())));
    }
    return channels;
  }
};

TEST_F(Power43xx, TheBringUpPreparesTheExpandersWithTheirTrimsAndTheSensor) {
  int32_t state = 0;
  EXPECT_EQ(api().GetParam_i32(0, CMD_OPEN_BOARD, &state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(trimmedChannels(), (std::vector<int>{4, 5, 6, 7}));
  for (const auto& [channel, trims] : kDefaultTrims) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(expander(channel, "Configuration"), 0xF00000u);
    // The low-pass bit 16 clear.
    EXPECT_EQ(expander(channel, "Output"), trims);
  }
  EXPECT_EQ(sensorConfiguration(), "0110000010100000");  // 0x60A0
  // The family's names are all built.
  expectNamesBuilt(developerLog(), {"AiUpdate_43xx_POWER", "ResCmrUpdate_43xx_POWER", "CtrimmUpdate_43xx_POWER_Hf_Tune",
                                    "initKorva_43xx_Power", "Cal_43XX_POWER", "Teds_43XX_POWER"});
}

TEST_F(Power43xx, TheMultiplexerStaysOnTheLastChannelsPort) {
  pugi::xml_document document;
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='0xE0' clock='40000'/>");
  ASSERT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  EXPECT_STREQ(document.child("Device").child_value("ControlRegister"), "00000001") << "port 0, channel 7";
}

TEST_F(Power43xx, AnUpdateWritesRangeBitsAdcModesPaddingAndLowPasses) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "200000"), 0);
  const struct {
    int channel;
    std::vector<std::pair<std::string, std::string>> settings;
  } channels[] = {
      {0, {{"range", "5 V"}, {"adcmode", "0"}, {"zeropaddingmode", "On"}}},
      {1, {{"range", "10 V"}, {"adcmode", "0"}, {"zeropaddingmode", "Off"}}},
      {2, {{"range", "1 V"}, {"adcmode", "1"}}},
      {3, {{"range", "0.5 V"}, {"adcmode", "0"}}},
      {4, {{"lpfilter_val", "1000000"}}},
      {5, {{"lpfilter_val", "5000000"}, {"zeropaddingmode", "On"}}},
      // At 200 kHz a 50 kHz IIR is active: the automatic low-pass is the
      // 1 MHz filter; with the IIR off the 5 MHz one.
      {6, {{"lpfilter_val", "Auto"}, {"iirfilter_val", "50000"}}},
      {7, {{"lpfilter_val", "Auto"}, {"iirfilter_val", "Off"}}},
  };
  for (const auto& c : channels) {
    set(c.channel, "Used", "True");
    for (const auto& [item, value] : c.settings) set(c.channel, item, value);
  }
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  // Mode 0 with a range up to 5 V: AI0 and AI3.
  EXPECT_EQ(simulatedBar1Register(0xF4) & 0xFu, 0x9u);
  EXPECT_EQ(simulatedBar1Register(0x310), 0x00010000u);
  EXPECT_EQ(simulatedBar1Register(0x94) & 0xFFu, 0x21u);
  for (const auto& [channel, trims] : kDefaultTrims) {
    SCOPED_TRACE(channel);
    const bool fiveMHz = channel == 5 || channel == 7;
    EXPECT_EQ(expander(channel, "Output"), trims | (fiveMHz ? 0x10000u : 0u)) << "the trims stay";
  }
  EXPECT_EQ(getText("BoardId0/AI6", "lpfilter_val").text, "Auto");
}

// A trim text that is no whole number loads the middle value 7 and is
// reported; the other trims of the call are loaded.
TEST_F(Power43xx, ABrokenTrimTextLoadsTheMiddleValue) {
  const std::filesystem::path file = root() / "base.xml";
  std::ofstream(file) << "<BaseEEProm><BoardInfo/><BaseCal><AI5>"
                         "<CMR_Lo><ID0>1a</ID0></CMR_Lo><CMR_Hi><ID0>2</ID0></CMR_Hi>"
                         "</AI5></BaseCal><SelfCal/></BaseEEProm>";
  ASSERT_EQ(setText("BoardId0", "baseeepromfile", file.string()), 0);
  EXPECT_EQ(api().SetParam_i32(0, static_cast<int32_t>(kCmdUpdateResCmr), 5), ERR_INTERNAL_ERROR);
  // CMR low 7, CMR high 2; the capacitance nibbles of the bring-up stay.
  EXPECT_EQ(expander(5, "Output"), trimWord(7, 2, 9, 5));
  // Without trims in the document every value is the middle one.
  EXPECT_EQ(api().SetParam_i32(0, static_cast<int32_t>(kCmdUpdateCTrimm), 5), 0);
  EXPECT_EQ(expander(5, "Output"), trimWord(7, 2, 7, 7));
  // A channel without an expander: nothing to do.
  EXPECT_EQ(api().SetParam_i32(0, static_cast<int32_t>(kCmdUpdateResCmr), 2), 0);
}

// Oversampled at 10 kHz the converters run at 10 MHz (100 ns a sample):
// AI0's 20,000 - 1,500 ns of delay are 185 samples, a delay compensation
// adds its own, up to the lane's 255, and the effective compensation is
// the part the lane realises.
TEST_F(Power43xx, TheDelayCompensationIsRealisedInConverterSamples) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "OverSampling", "Auto"), 0);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), 0);
  set(0, "Used", "True");
  const struct {
    const char* compensation;
    uint32_t samples;
    const char* effective;
  } cases[] = {{"1 us", 195, "1000 nsec"}, {"10 us", 255, "7000 nsec"}, {"0 us", 185, "0 nsec"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compensation);
    set(0, "delaycompensation", c.compensation);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    EXPECT_EQ(simulatedBar1Register(0x320) & 0xFFu, c.samples);
    EXPECT_EQ(getText("BoardId0/AI0", "effectivedelaycompensation").text, c.effective);
  }
}

// The board acquires at the set rate, with its converters at the rate or
// oversampled: the sample count follows the rate times the time elapsed
// (within the block the simulator hands over at once), and the first two
// channels carry the simulator's sines of R / 100 and R / 40 Hz, the others
// their generators' signals.
class Power43xxAcquires : public Power43xx, public ::testing::WithParamInterface<const char*> {};

TEST_P(Power43xxAcquires, AtTheSetRate) {
  constexpr int kRate = 10000;
  constexpr int32_t kBlockScans = 1000;
  ASSERT_EQ(setText("BoardId0/AcqProp", "OverSampling", GetParam()), 0);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kRate)), 0);
  for (int c = 0; c < 8; ++c) set(c, "Used", "True");
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, kBlockScans), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), 0);
  // Oversampled, the converters run at 10 MHz (1000 x 10 kHz): AI0 skips
  // ceil(10 MHz / 1 MHz) - 1 = 9 conversions, and its 20,000 - 1,500 ns of
  // delay are 185 converter samples; at 10 kHz no skip, and 0.185 samples
  // round to none.
  const bool oversampled = std::string(GetParam()) == "Auto";
  EXPECT_EQ(simulatedBar1Register(0x308) & 0xFFu, oversampled ? 9u : 0u);
  EXPECT_EQ(simulatedBar1Register(0x320) & 0xFFu, oversampled ? 185u : 0u);
  const AcquiredChannels acquired = acquireChannels(8, kRate, kBlockScans, 0.8);
  ASSERT_GE(acquired.taken, 4000);
  expectGeneratorSignals(acquired, kRate);
}

INSTANTIATE_TEST_SUITE_P(OverSampling, Power43xxAcquires, ::testing::Values("Off", "Auto"));

}  // namespace
}  // namespace korva_host
