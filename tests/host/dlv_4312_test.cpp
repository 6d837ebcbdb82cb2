// The 4312 dLV boards through the exports: each listed variant opened on a
// simulated board, its central TCA6424 expander (8-bit address 0x44, bus
// 0x10000), its gain register BAR1 0xF4, its reference PWM BAR1 0xF0 and
// its counter input selectors read back through the simulator's queries
// after the host's settings and updates.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr uint32_t kTerminationOff = 0x100000;

struct Variant {
  const char* baseModel;
  int channels;
  const char* openInput;  // the input type that leaves a switch open
};
constexpr Variant k16{"02000005", 16, "DIFF"};
constexpr Variant k32{"0200000E", 32, "SE"};

std::string oneSimulated(const Variant& variant) {
  return loggerSection("LogDeveloperDebug") +
         simulatedBoards({std::string("<KEY BaseModel='") + variant.baseModel +
                          "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The 24 bits of a register group ("Output", "Configuration") of the
// central expander, port 0 in bits 7..0; all ones when not described.
uint32_t expanderGroup(const std::string& semantic) {
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='68' clock='10000'/>");
  EXPECT_EQ(answer.result, 0) << answer.text;
  const std::size_t group = answer.text.find("Semantic=\"" + semantic + "\"");
  if (group == std::string::npos) return 0xFFFFFFFFu;
  uint32_t value = 0;
  for (int port = 0; port < 3; ++port) {
    const std::string tag = "Port=\"" + std::to_string(port) + "\">";
    const std::size_t at = answer.text.find(tag, group);
    if (at == std::string::npos) return 0xFFFFFFFFu;
    value |= static_cast<uint32_t>(std::stoul(answer.text.substr(at + tag.size(), 8), nullptr, 2)) << (8 * port);
  }
  return value;
}

class Dlv4312 : public HostTest {
 protected:
  // Opened, the LED at colour 2 (the library switches it off when it
  // closes the board on the way to opening it).
  void open(const Variant& variant) {
    writeConfiguration(oneSimulated(variant));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_IDLED_BOARD_ON, 2), 0);
  }
  static void set(const std::string& target, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_GE(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
  static void set(int channel, const Settings& settings) { set("BoardId0/AI" + std::to_string(channel), settings); }
  static void useAll(const Variant& variant) {
    for (int channel = 0; channel < variant.channels; ++channel)
      set(channel, {{"Used", "True"}, {"InputType", variant.openInput}});
  }
  // The AI update; the calibration data step after the updater answers
  // errors of its own, so the updater's result is read from the log.
  static void update() { api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
  uint32_t output() { return expanderGroup("Output") & ~kTerminationOff; }
};

TEST_F(Dlv4312, BothVariantsOpenWithTheirExpanderSetUp) {
  for (const Variant& variant : {k16, k32}) {
    SCOPED_TRACE(variant.baseModel);
    writeConfiguration(oneSimulated(variant));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    // All pins outputs. The bring-up's colour 2 is gone: the library opened
    // the board once to set it up and switched the LED off when it closed
    // it again, and a second open does not repeat the bring-up. No source
    // bits for "Disable", the termination off by the listing's default.
    EXPECT_EQ(expanderGroup("Configuration"), 0u);
    EXPECT_EQ(expanderGroup("Output"), 0xC00000u | kTerminationOff);
    stop();
  }
}

TEST_F(Dlv4312, TheInputSwitchesAndSourceBitsFollowTheInputTypes) {
  const struct Case {
    Variant variant;
    std::vector<std::pair<int, const char*>> inputs;
    const char* aRefMode;
    uint32_t output;  // without the termination bit
  } cases[] = {
      {k16, {{3, "Short"}}, "Disable", 0x480008},
      {k32, {{6, "Short"}, {7, "Short"}}, "Disable", 0x400008},
      {k16, {}, "RefCmr", 0x4E0000},
      {k32, {}, "RefPos", 0x460000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant.baseModel + std::string(" ") + c.aRefMode);
    ASSERT_NO_FATAL_FAILURE(open(c.variant));
    useAll(c.variant);
    set("BoardId0/ARef0", {{"Mode", c.aRefMode}});
    for (const auto& [channel, type] : c.inputs) set(channel, {{"InputType", type}});
    update();
    EXPECT_EQ(output(), c.output);
    // Back to the open input: the switch bits clear, no word keeps them.
    for (const auto& [channel, type] : c.inputs) set(channel, {{"InputType", c.variant.openInput}});
    update();
    EXPECT_EQ(output() & 0x1FFFFu, 0u);
    stop();
  }
}

TEST_F(Dlv4312, TheLedCommandKeepsEveryOtherExpanderBit) {
  ASSERT_NO_FATAL_FAILURE(open(k16));
  useAll(k16);
  set(3, {{"InputType", "Short"}});
  update();
  ASSERT_EQ(output(), 0x480008u);
  EXPECT_EQ(api().SetParam_i32(0, CMD_IDLED_BOARD_ON, 3), 0);
  EXPECT_EQ(output(), 0x080008u);
  // An unknown colour switches the LED off and does not fail the command.
  EXPECT_EQ(api().SetParam_i32(0, CMD_IDLED_BOARD_ON, 7), 0);
  EXPECT_EQ(output(), 0x080008u);
  EXPECT_EQ(api().SetParam_i32(0, CMD_IDLED_BOARD_ON, 2), 0);
  EXPECT_EQ(output(), 0x480008u);
  stop();
  EXPECT_EQ(linesWith(developerLog(), "LED colour 7: ERR_IDLEDBOARD_COLOR_SUPPORTED (100502)").size(), 1u);
}

TEST_F(Dlv4312, TheRangeSetsTheChannelsGainBitAlone) {
  ASSERT_NO_FATAL_FAILURE(open(k16));
  useAll(k16);
  // Range ID 1 (10 V) sets the channel's bit, ID 0 (1 V) clears it; the
  // other channels' bits stay.
  for (int channel = 0; channel < k16.channels; ++channel) set(channel, {{"range", "1 V"}});
  set(2, {{"range", "10 V"}});
  set(5, {{"range", "10 V"}});
  update();
  EXPECT_EQ(simulatedBar1Register(0xF4), (1u << 2) | (1u << 5));
  set(2, {{"range", "1 V"}});
  update();
  EXPECT_EQ(simulatedBar1Register(0xF4), 1u << 5);
}

// The listing's reference calibration points: 0 V at PWM 0, 5 V at 524288,
// 10 V at 1048575 (the 20-bit full scale).
TEST_F(Dlv4312, TheReferenceVoltageBecomesThePwmCodeAndItsRouting) {
  ASSERT_NO_FATAL_FAILURE(open(k16));
  const struct Case {
    const char* value;
    uint32_t pwm;  // by hand on the line through the two points around it
  } cases[] = {
      {"2.5 V", 262144},  // 524288 / 2
      {"5 V", 524288},    // a point itself
      {"7.5 V", 786432},  // 524288 + 524287 / 2 = 786431.5, rounded away from zero
      {"10 V", 1048575},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    set("BoardId0/ARef0", {{"Mode", "RefPos"}, {"Value", c.value}});
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
    EXPECT_EQ(simulatedBar1Register(0xF0) & 0xFFFFFu, c.pwm);
    // The routing of "RefPos" on the 16-channel board.
    EXPECT_EQ(output(), 0x4A0000u);
  }
}

// The register values the simulator captured for channel 0's IIR stage at
// the control register `control`, as hexadecimal texts.
std::vector<std::string> iirCapture(uint32_t control) {
  const TextAnswer answer = getText(kSystemSim, "<iircoefficients board='0' channels='1'/>", 1 << 16);
  EXPECT_EQ(answer.result, 0) << answer.text;
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  std::vector<std::string> values;
  for (const pugi::xpath_node& stage : document.select_nodes("//IIRCoefficients[@Channel='0']")) {
    if (stage.node().attribute("Ctrl_Offset").as_uint() != control) continue;
    for (pugi::xml_node reg : stage.node().children("Register")) values.emplace_back(reg.text().get());
  }
  return values;
}

// A second-order section's numerator ratio b1 / b0 in Q.22: +2 (00800000)
// for a low-pass, -2 (FF800000) for a high-pass.
TEST_F(Dlv4312, TheSecondIirStageIsAHighPass) {
  ASSERT_NO_FATAL_FAILURE(open(k16));
  useAll(k16);
  set(0, {{"iirfilter_val", "100"}, {"hpiirfilter_val", "10"}, {"hpiirfilter_type", "Bessel"}});
  update();
  const auto contains = [](const std::vector<std::string>& values, const char* value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  };
  const std::vector<std::string> lowPass = iirCapture(0x2F0);
  const std::vector<std::string> highPass = iirCapture(0x2F4);
  ASSERT_FALSE(highPass.empty()) << "the high-pass stage was not written";
  EXPECT_TRUE(contains(lowPass, "00800000"));
  EXPECT_TRUE(contains(highPass, "FF800000"));
  EXPECT_FALSE(contains(highPass, "00800000"));
}

TEST_F(Dlv4312, TheUsedDiscreteChannelsEnableTheirBuses) {
  ASSERT_NO_FATAL_FAILURE(open(k16));
  const struct Case {
    std::vector<int> used;
    uint32_t enables;  // bit 0 DI0..7, bit 1 DI8..15
  } cases[] = {{{3, 10}, 3}, {{9}, 2}, {{}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enables);
    for (int channel = 0; channel < 16; ++channel) {
      const bool used = std::find(c.used.begin(), c.used.end(), channel) != c.used.end();
      set("BoardId0/Discret" + std::to_string(channel), {{"Used", used ? "True" : "False"}});
    }
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_DI, 100000), 0);
    EXPECT_EQ(simulatedBar1Register(0x40A0), c.enables);
  }
}

// Inputs the boards cannot switch together: the channels' updates answer
// 122012 (logged), the switches are written all the same.
TEST_F(Dlv4312, ConflictingInputTypesAreRefusedInTheLog) {
  const struct Case {
    Variant variant;
    std::vector<std::pair<int, const char*>> inputs;
    uint32_t switches;
  } cases[] = {
      {k16, {{2, "Short"}, {5, "CalSource"}}, 0x24},  // "Short" and "CalSource" on one board
      {k32, {{5, "Short"}}, 0x4},                     // AI4 "SE" and AI5 "Short": one switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(c.variant));
    useAll(c.variant);
    for (const auto& [channel, type] : c.inputs) set(channel, {{"InputType", type}});
    const std::size_t logged = developerLog().size();  // the log goes on over the cases
    update();
    EXPECT_EQ(output() & 0xFFFFu, c.switches);
    stop();
    EXPECT_NE(developerLog().find("ERROR_AI_INPUTTYPE_NOT_VALID (122012)", logged), std::string::npos);
  }
}

TEST_F(Dlv4312, AShortedChannelAloneIsNoConflict) {
  ASSERT_NO_FATAL_FAILURE(open(k16));
  useAll(k16);
  set(2, {{"InputType", "Short"}});
  update();
  stop();
  EXPECT_EQ(developerLog().find("(122012)"), std::string::npos);
}

// A termination change rewrites the expander with only bit 20 changed.
TEST_F(Dlv4312, TheCanTerminationFlipsBitTwentyAlone) {
  ASSERT_NO_FATAL_FAILURE(open(k16));
  useAll(k16);
  set(3, {{"InputType", "Short"}});
  update();
  ASSERT_EQ(expanderGroup("Output"), 0x480008u | kTerminationOff);
  for (const auto& [termination, bit20] : {std::pair{"True", 0u}, std::pair{"False", kTerminationOff}}) {
    SCOPED_TRACE(termination);
    set("BoardId0/CAN0", {{"Used", "True"}, {"Termination", termination}});
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 0), 0);
    EXPECT_EQ(expanderGroup("Output"), 0x480008u | bit20);
  }
}

// The selector fields of counter 0's input register BAR1 0x4000: input A
// in bits 16..23, B in bits 0..7, Z in bits 8..15.
TEST_F(Dlv4312, TheCounterInputsSelectTheirSources) {
  ASSERT_NO_FATAL_FAILURE(open(k32));
  set("BoardId0/CNT0", {{"Used", "True"},
                        {"Source_A", "AcqStart"},
                        {"Inverted_A", "True"},
                        {"Source_B", "Input_B"},
                        {"Inverted_B", "True"},
                        {"Source_Z", "PPS"},
                        {"Inverted_Z", "False"}});
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CNT, 100000), 0);
  const uint32_t selectors = simulatedBar1Register(0x4000);
  EXPECT_EQ((selectors >> 16) & 0xFF, 0x40u);  // "AcqStart" stands alone
  EXPECT_EQ(selectors & 0xFF, 0xC1u);          // 1 | 0xC0 inverted
  EXPECT_EQ((selectors >> 8) & 0xFF, 0x97u);   // 23 | 0x80
}

// The built listing with the 4312 dLV entries changed where the tests need
// what the shipped listing does not hold: on the 16-channel board the input
// type "Input", reference values down to -10 V and the calibration points
// {0.0 V: 1000, 5.0 V: 9000} beside a point whose voltage is no number; on the 32-channel board
// one usable point and the termination on by default.
class Dlv4312FixtureListing : public Dlv4312 {
 protected:
  bool runWithFixtureListing() {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    const auto replace = [&](const std::string& from, const std::string& to, std::size_t after, int times = 1) {
      for (int i = 0; i < times; ++i) {
        const std::size_t at = listing.find(from, after);
        EXPECT_NE(at, std::string::npos) << from;
        if (at == std::string::npos) return;
        listing.replace(at, from.size(), to);
        after = at + to.size();
      }
    };
    const std::string voltages = "<ID0>0</ID0>\n          <ID1>5</ID1>\n          <ID2>10</ID2>";
    const std::string codes = "<ID0>0</ID0>\n          <ID1>524288</ID1>\n          <ID2>1048575</ID2>";
    const std::size_t board16 = listing.find("BoardName=\"4312-dLV\"");
    replace(R"(ProgMin="0" ProgMax="10")", R"(ProgMin="-10" ProgMax="10")", board16, 5);
    replace("<ID2>CalSource</ID2>", "<ID2>CalSource</ID2><ID3>Input</ID3>", board16);
    replace(R"(<Termination Default="0">)", R"(<Termination Default="1">)", listing.find("BoardName=\"4312-dLV-32\""));
    const std::size_t eeprom16 = listing.find(R"(<BaseEEPROM Name="KORVA-4312-dLV">)");
    replace(voltages, "<ID0>0.0</ID0><ID1>5.0</ID1><ID2>ten</ID2>", eeprom16);
    replace(codes, "<ID0>1000</ID0><ID1>9000</ID1><ID2>1048575</ID2>", eeprom16);
    const std::size_t eeprom32 = listing.find(R"(<BaseEEPROM Name="KORVA-4312-dLV-32">)");
    replace(voltages, "<ID0>0.0</ID0><ID1>5.0</ID1>", eeprom32);
    replace(codes, "<ID0>1000</ID0>", eeprom32);
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
};

TEST_F(Dlv4312FixtureListing, TheReferenceIsInterpolatedBetweenTheCalibrationPoints) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open(k16));
  const struct Case {
    const char* value;
    uint32_t pwm;  // 1000 + 1600 x volts, rounded half away from zero
  } cases[] = {
      {"2.5 V", 5000},    {"7.5 V", 13000},  // beyond the points: the line through them
      {"5 V", 9000},                         // a point itself
      {"2.5003 V", 5000},                    // 5000.48
      {"2.5004 V", 5001},                    // 5000.64
      {"-5 V", 0},                           // -7000, limited to the PWM's range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    set("BoardId0/ARef0", {{"Mode", "RefPos"}, {"Value", c.value}});
    // The update pass answers errors only; the limit's warning is logged.
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
    EXPECT_EQ(simulatedBar1Register(0xF0) & 0xFFFFFu, c.pwm);
  }
  stop();
  const std::string log = developerLog();
  EXPECT_EQ(linesWith(log, "WARNING_AREF_VALUE_ADJUSTED (-301211)").size(), 1u) << "the -5 V alone";
  // The point whose voltage is no number is left out and named.
  EXPECT_NE(log.find("Calibration point ID2 skipped"), std::string::npos);
}

// "Input" is no type the board switches: the channel keeps its word.
TEST_F(Dlv4312FixtureListing, AnInputTypeWithoutASwitchLeavesTheWord) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open(k16));
  useAll(k16);
  set(3, {{"InputType", "Short"}});
  update();
  ASSERT_EQ(output(), 0x480008u);
  const std::size_t logged = developerLog().size();
  set(3, {{"InputType", "Input"}});
  update();
  EXPECT_EQ(output(), 0x400008u) << "the switch stays; the short selection goes with the type";
  stop();
  bool refused = false;
  for (const std::string& line : linesWith(developerLog().substr(logged), "ERR_INTERNAL_ERROR (100010)"))
    refused = refused || line.find("ChannelUpdateAI_4312_dV_Common::updateChannel") != std::string::npos;
  EXPECT_TRUE(refused) << "the channel's update answers 100010";
}

TEST_F(Dlv4312FixtureListing, OneUsablePointIsNoReference) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open(k32));
  const uint32_t before = expanderGroup("Output");
  set("BoardId0/ARef0", {{"Mode", "RefPos"}, {"Value", "2.5 V"}});
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), ERR_INTERNAL_ERROR);
  // Neither the PWM nor the routing written.
  EXPECT_EQ(simulatedBar1Register(0xF0), 0u);
  EXPECT_EQ(expanderGroup("Output"), before);
  stop();
  EXPECT_NE(developerLog().find("Unable to interpolate CalPWM"), std::string::npos);
}

// The termination of the listing's default reaches the expander with the
// open: on by default here, so bit 20 is clear.
TEST_F(Dlv4312FixtureListing, TheOpenSwitchesTheDefaultTermination) {
  if (runWithFixtureListing()) return;
  writeConfiguration(oneSimulated(k32));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  EXPECT_EQ(expanderGroup("Configuration"), 0u);
  EXPECT_EQ(expanderGroup("Output"), 0xC00000u);
}

}  // namespace
}  // namespace korva_host
