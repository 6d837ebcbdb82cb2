// A simulated 4320M POWER 4 V2 through the exports: its bring-up (the
// expanders of AI4..AI7 with the 6-bit tune codes of its EEPROM default,
// no multiplexer port left connected), the trim commands on clamped and
// broken calibration texts, and the input selection and two-bit analog
// low-pass an AI update writes.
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
constexpr const char* kBoardAnchor = R"(BoardName="4320M-POWER-4-V2")";

// The bring-up's word: bits 7 and 15 set (both inputs in use), low-pass
// bits clear, the tune codes in bits 0..5 (low) and 8..13 (high).
uint32_t bringUpWord(uint32_t lo, uint32_t hi) { return 0x8080u | hi << 8 | lo; }
// The listing's EEPROM default tune codes (low, high) of AI4..AI7.
const std::pair<int, std::pair<uint32_t, uint32_t>> kDefaultTunes[] = {
    {4, {31, 31}}, {5, {12, 40}}, {6, {55, 3}}, {7, {20, 47}}};

std::string oneSimulatedPowerV2(const std::string& before = {}) {
  return before + simulatedBoards({"<KEY BaseModel='02000014' BaseVersion='01000' ConModel='FFFFFFFF' "
                                   "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                  simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

class PowerV2 : public HostTest {
 protected:
  void open() {
    writeConfiguration(oneSimulatedPowerV2(loggerSection("LogFuncCalls")));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(int channel, const std::string& item, const std::string& value) {
    EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
        << channel << " " << item << " " << value;
  }
  static uint32_t expander(int channel, const std::string& semantic = "Output") {
    pugi::xml_document document;
    return expanderGroup(frontEndChip(document, "40000", 7 - channel, "TCA6424"), semantic);
  }
  void useBaseDocument(const std::string& ai5) {
    const std::filesystem::path file = root() / "base.xml";
    std::ofstream(file) << "<BaseEEProm><BoardInfo/><BaseCal><AI5>" << ai5 << "</AI5></BaseCal><SelfCal/></BaseEEProm>";
    ASSERT_EQ(setText("BoardId0", "baseeepromfile", file.string()), 0);
  }
};

TEST_F(PowerV2, TheBringUpLoadsTheTuneCodesAndLeavesNoPortConnected) {
  open();
  int32_t state = 0;
  EXPECT_EQ(api().GetParam_i32(0, CMD_OPEN_BOARD, &state), 0);
  EXPECT_EQ(state, 1);
  for (const auto& [channel, tunes] : kDefaultTunes) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(expander(channel, "Configuration"), 0xF00000u);
    EXPECT_EQ(expander(channel), bringUpWord(tunes.first, tunes.second));
  }
  pugi::xml_document document;
  const TextAnswer mux = getText(kSystemSim, "<i2c board='0' address='0xE0' clock='40000'/>");
  ASSERT_TRUE(document.load_string(mux.text.c_str())) << mux.text;
  EXPECT_STREQ(document.child("Device").child_value("ControlRegister"), "00000000");
  expectNamesBuilt(developerLog(), {"AiUpdate_43xx_POWER_V2", "ResCmrUpdate_43xx_POWER_V2",
                                    "CtrimmUpdate_43xx_POWER_V2_Hf_Tune", "init_Korva3_43xx_Power_V2"});
}

// A tune code above 63 is clamped, a missing one is the middle 31, a text
// that is no integer the middle too (reported); the other bits stay.
TEST_F(PowerV2, TheTuneCommandClampsDefaultsAndReportsBrokenTexts) {
  open();
  const struct {
    const char* document;
    int result;
    uint32_t lo, hi;
  } cases[] = {
      {"<HfTune_Lo><ID0>70</ID0></HfTune_Lo>", WARNING_AI_CAL_HF_TUNE_ADJUSTED, 63, 31},
      {"<HfTune_Lo><ID0>-4</ID0></HfTune_Lo><HfTune_Hi><ID0>9</ID0></HfTune_Hi>", WARNING_AI_CAL_HF_TUNE_ADJUSTED, 0,
       9},
      {"<HfTune_Lo><ID0>5</ID0></HfTune_Lo><HfTune_Hi><ID0>0x20</ID0></HfTune_Hi>", ERR_INTERNAL_ERROR, 5, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    useBaseDocument(c.document);
    EXPECT_EQ(api().SetParam_i32(0, static_cast<int32_t>(kCmdUpdateCTrimm), 5), c.result);
    EXPECT_EQ(expander(5), bringUpWord(c.lo, c.hi));
  }
  // Channels without an expander: nothing to do.
  EXPECT_EQ(api().SetParam_i32(0, static_cast<int32_t>(kCmdUpdateCTrimm), 2), 0);
}

// The CMR bits are checked, never written.
TEST_F(PowerV2, TheCmrCommandOnlyChecksItsBits) {
  open();
  const uint32_t before = expander(5);
  const struct {
    const char* document;
    int result;
  } cases[] = {
      {"", 0},
      {"<CMR_Lo><ID0>0</ID0></CMR_Lo><CMR_Hi><ID0>3</ID0></CMR_Hi>", WARNING_AI_CAL_CMR_ADJUSTED},
      {"<CMR_Lo><ID0>one</ID0></CMR_Lo>", ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    useBaseDocument(c.document);
    EXPECT_EQ(api().SetParam_i32(0, static_cast<int32_t>(kCmdUpdateResCmr), 5), c.result);
    EXPECT_EQ(expander(5), before);
  }
}

// Input bits 15..14 / 7..6 and low-pass bits 19 / 16 of each channel.
TEST_F(PowerV2, AnUpdateWritesTheInputSelectionAndTheLowPass) {
  open();
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "100000"), 0);
  const struct {
    int channel;
    const char* inputType;
    const char* lowPass;
    uint32_t inputBits, lowPassBits;
  } cases[] = {
      {4, "DIFF", "5000000", 0x8080, 0},
      // The IIR bypassed: the automatic low-pass of this board is 10 MHz.
      {5, "InputHi", "Auto", 0x8040, 0x80000},
      {6, "InputLo", "1000000", 0x4080, 0x90000},
      {7, "Short", "10000000", 0x4040, 0x80000},
  };
  for (const auto& c : cases) {
    set(c.channel, "Used", "True");
    set(c.channel, "InputType", c.inputType);
    set(c.channel, "lpfilter_val", c.lowPass);
    set(c.channel, "iirfilter_val", "Off");
  }
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    const auto& tunes = kDefaultTunes[c.channel - 4].second;
    EXPECT_EQ(expander(c.channel), c.inputBits | c.lowPassBits | tunes.second << 8 | tunes.first);
  }
  EXPECT_EQ(getText("BoardId0/AI5", "lpfilter_val").text, "Auto");
  pugi::xml_document document;
  const TextAnswer mux = getText(kSystemSim, "<i2c board='0' address='0xE0' clock='40000'/>");
  ASSERT_TRUE(document.load_string(mux.text.c_str())) << mux.text;
  EXPECT_STREQ(document.child("Device").child_value("ControlRegister"), "00000000");
}

// An input type the expander cannot select is refused and leaves the word.
TEST_F(PowerV2, AnInputTypeWithoutASelectionIsRefused) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits({{kBoardAnchor, "<ID3>InputLo</ID3>",
                                                                     "<ID3>InputLo</ID3><ID4>CalSource</ID4>"}})))
    return;
  open();
  set(6, "Used", "True");
  set(6, "InputType", "InputHi");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const uint32_t before = expander(6);
  set(6, "InputType", "CalSource");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(expander(6), before);
}

// Only the board of that exact internal name has the automatic 10 MHz
// choice; one that differs in case takes the 5 MHz filter.
TEST_F(PowerV2, TheTenMHzChoiceBelongsToTheNamedBoardOnly) {
  if (runInInstalledCopy(
          KORVA_HOST_TEST_BINARY,
          listingsWithEdits({{"<KEY BaseModel=\"02000014\"", "korva3-4320m-power-4-v2", "korva3-4320m-power-4-V2"}})))
    return;
  open();
  set(5, "Used", "True");
  set(5, "lpfilter_val", "Auto");
  set(5, "iirfilter_val", "Off");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(expander(5) & 0x90000u, 0u) << "the 5 MHz node";
  EXPECT_EQ(getText("BoardId0/AI5", "lpfilter_val").text, "Auto");
}

TEST_F(PowerV2, EveryChannelAcquires) {
  open();
  expectEveryChannelAcquires(8);
}

}  // namespace
}  // namespace korva_host
