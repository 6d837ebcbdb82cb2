// The AI update of a simulated 4130 LV through the exports: the channel
// settings a host sets reach each channel's TCA6424 expander as the words
// of the family's AI updater, read back through the simulator's chip
// query; the updater's findings (range, high-pass, input conflicts,
// excitation) appear in the developer log.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The 24 bits of a register group ("Output", "Configuration") of the
// TCA6424 (8-bit address 0x44) on the channel's own bus, ports 0..2 as the
// simulator describes them; nothing when the description holds no such
// group.
std::optional<uint32_t> expanderGroup(int channel, const std::string& semantic) {
  char request[80];
  std::snprintf(request, sizeof request, "<i2c board='0' address='68' clock='%x'/>", 0x10000u << channel);
  const TextAnswer answer = getText(kSystemSim, request);
  EXPECT_EQ(answer.result, 0) << request;
  const std::size_t group = answer.text.find("Semantic=\"" + semantic + "\"");
  if (group == std::string::npos) return std::nullopt;
  uint32_t value = 0;
  for (int port = 0; port < 3; ++port) {
    const std::string tag = "Port=\"" + std::to_string(port) + "\">";
    const std::size_t at = answer.text.find(tag, group);
    if (at == std::string::npos) return std::nullopt;
    value |= std::stoul(answer.text.substr(at + tag.size(), 8), nullptr, 2) << (8 * port);
  }
  return value;
}

class Ai41xxUpdate : public HostTest {
 protected:
  void startBoard() {
    writeConfiguration(oneSimulated4130Lv(loggerSection("LogDeveloperDebug")));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    for (int channel = 0; channel < 8; ++channel) set(channel, {{"Used", "True"}});
  }
  static void set(int channel, const Settings& settings) {
    const std::string target = "BoardId0/AI" + std::to_string(channel);
    for (const auto& [item, value] : settings)
      EXPECT_GE(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
  // The AI update command. Its later steps (the calibration data, which is
  // not part of the library yet) answer errors of their own, so the
  // updater's results are read from the developer log.
  static void update() { api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
  // The expander state, or a skip when the simulated expander does not
  // describe its registers.
  static uint32_t group(int channel, const std::string& semantic) {
    const std::optional<uint32_t> value = expanderGroup(channel, semantic);
    return value.value_or(0xFFFFFFFFu);
  }
  static bool expandersDescribeRegisters() { return expanderGroup(0, "Output").has_value(); }
  // The channels whose update by the family's updater logged `text`, in
  // log order (the lines between a channel update's entry and its exit).
  std::vector<int> channelsLogging(const std::string& text) {
    static const std::string entry =
        "Entering paramupdateai::ChannelUpdateAI_41xx_xxx::updateChannel( int channelno = ";
    static const std::string exit = "exiting paramupdateai::ChannelUpdateAI_41xx_xxx::updateChannel.";
    std::vector<int> channels;
    int current = -1;
    for (const std::string& line : linesOf(developerLog())) {
      const std::size_t at = line.find(entry);
      if (at != std::string::npos) current = std::stoi(line.substr(at + entry.size()));
      if (current >= 0 && line.find(text) != std::string::npos) channels.push_back(current);
      if (line.find(exit) != std::string::npos) current = -1;
    }
    return channels;
  }
};

#define KORVA_NEED_EXPANDER_REGISTERS()                                            \
  if (!expandersDescribeRegisters()) {                                             \
    GTEST_SKIP() << "the simulated TCA6424 does not describe its register groups"; \
  }

TEST_F(Ai41xxUpdate, AChannelsSettingsReachItsExpander) {
  ASSERT_NO_FATAL_FAILURE(startBoard());
  KORVA_NEED_EXPANDER_REGISTERS();
  set(2, {{"Mode", "Voltage"},
          {"InputType", "DIFF"},
          {"range", "1 V"},
          {"lpfilter_val", "30000"},
          {"hpfilter_val", "0"},
          {"iirfilter_val", "5000"}});
  set(4, {{"Mode", "IEPE"}});
  update();
  // After the pass the post-update word: range ID 7 (1 V) 0x42100 less its
  // group bit 18 = 0x2100, low-pass 30 kHz 0x400, control line 16 0x10000,
  // bits 20 and 21 0x300000: 0x312500. Every pin an output.
  EXPECT_EQ(group(2, "Output"), 0x312500u);
  EXPECT_EQ(group(2, "Configuration"), 0u);
  // In IEPE mode bits 20 and 21 are inputs.
  EXPECT_EQ(group(4, "Configuration"), 0x300000u);
}

// The balance check's set-up: the listing's calibration mode with the
// input shorted and the high-pass on, as the amplifier check applies it.
TEST_F(Ai41xxUpdate, TheCalibrationModeWithAShortedInputReachesTheExpander) {
  ASSERT_NO_FATAL_FAILURE(startBoard());
  KORVA_NEED_EXPANDER_REGISTERS();
  const std::string target = "BoardId0/AI2";
  for (const auto& [item, value] : Settings{{"Mode", "Calibration"},
                                            {"InputType", "Short"},
                                            {"iirfilter_val", "300"},
                                            {"hpfilter_val", "1"},
                                            {"range", "1 V"},
                                            {"lpfilter_val", "30000"},
                                            {"inputoffset", "0 V"}})
    EXPECT_EQ(setText(target, item, value), 0) << item << " " << value;
  EXPECT_EQ(getText(target, "InputType").text, "Short");
  update();
  // Range ID 7 (1 V) 0x42100 less its group bit 18 = 0x2100, low-pass
  // 30 kHz 0x400, high-pass ID 1 0x800, control line 16 0x10000, bits 20
  // and 21 0x300000; the shorted input's bit 0 belongs to the first write
  // only: 0x312D00.
  EXPECT_EQ(group(2, "Output"), 0x312D00u);
}

TEST_F(Ai41xxUpdate, TheAutomaticLowPassFollowsTheIirFilter) {
  ASSERT_NO_FATAL_FAILURE(startBoard());
  KORVA_NEED_EXPANDER_REGISTERS();
  // The IIR parameters follow the rate the clock path runs at.
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "100000"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_SR, 0), 0);
  // A 5 kHz IIR corner (below 0.3 x 100 kHz) takes the 30 kHz low-pass
  // (bits 0x400); a bypassed IIR stage the 1 MHz one, which is the
  // low-pass off (bit 15).
  set(1, {{"lpfilter_val", "Auto"}, {"iirfilter_val", "5000"}});
  set(3, {{"lpfilter_val", "Auto"}, {"iirfilter_val", "Off"}});
  update();
  EXPECT_EQ(group(1, "Output") & 0x8600u, 0x400u);
  EXPECT_EQ(group(3, "Output") & 0x8600u, 0x8000u);
  // The channel keeps its automatic setting.
  EXPECT_EQ(getText("BoardId0/AI1", "lpfilter_val").text, "Auto");
}

TEST_F(Ai41xxUpdate, AShortedAndACalibrationInputOnOneBoardAreAnErrorOfEveryChannel) {
  ASSERT_NO_FATAL_FAILURE(startBoard());
  set(1, {{"InputType", "Short"}});
  set(3, {{"InputType", "CalSource"}});
  update();
  const bool registers = expandersDescribeRegisters();
  // The words are written all the same: channel 3's post-update word keeps
  // bits 20, 21 and control line 16, channel 0's board-wide lines 22 and 23
  // show the calibration input.
  if (registers) {
    EXPECT_EQ(group(3, "Output") & 0x310000u, 0x310000u);
    EXPECT_EQ(group(0, "Output") & 0xC00000u, 0xC00000u);
  }
  stop();
  // Channels 0 to 7, and channel 0 once more at the end of the pass.
  EXPECT_EQ(channelsLogging("ERROR_AI_INPUTTYPE_NOT_VALID (122012)"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
  if (!registers) GTEST_SKIP() << "the simulated TCA6424 does not describe its register groups";
}

TEST_F(Ai41xxUpdate, TheExcitationCurrentSelectsItsBitsInAnyUnit) {
  ASSERT_NO_FATAL_FAILURE(startBoard());
  KORVA_NEED_EXPANDER_REGISTERS();
  // The post-update word keeps the excitation bits 2 and 3 (the input bits
  // 0 and 1 go with the post-update).
  const struct Case {
    const char* excitation;
    uint32_t bits;
  } cases[] = {{"8 mA", 0x4}, {"4000 uA", 0x8}, {"12000 uA", 0xC}, {"0.012 A", 0xC}, {"4 mA", 0x8}};
  for (const Case& c : cases) {
    set(5, {{"Mode", "IEPE"}, {"InputType", "SE"}, {"Excitation", c.excitation}});
    update();
    EXPECT_EQ(group(5, "Output") & 0xFu, c.bits) << c.excitation;
  }
}

// A 4130 LV whose description offers what the listed board refuses: a
// fifteenth hardware range (200 V), a third high-pass (10 Hz), no analog
// low-pass in voltage mode, and IEPE excitations anywhere from 0 to 20 mA
// or in volts.
class Ai41xxFixtureBoard : public Ai41xxUpdate {
 protected:
  bool runWithFixtureListing() {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    const std::size_t board = listing.find("BoardName=\"4130-LV\"");
    const auto replace = [&](const std::string& from, const std::string& to, std::size_t after) {
      const std::size_t at = listing.find(from, after);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) listing.replace(at, from.size(), to);
      return at;
    };
    // The described ranges, then voltage mode's ranges.
    const std::size_t ranges = replace("<ID13>100</ID13>", "<ID13>100</ID13><ID14>200</ID14>", board);
    replace("<ID13>100</ID13>", "<ID13>100</ID13><ID14>200</ID14>", ranges + 1);
    replace("<ID1>1</ID1>\n          </HPFlt>", "<ID1>1</ID1><ID2>10</ID2></HPFlt>", board);
    const std::size_t voltage = listing.find("<Mode Mode=\"Voltage\">", board);
    replace("<ID1>1</ID1>\n              </hpfilter_val>", "<ID1>1</ID1><ID2>10</ID2></hpfilter_val>", voltage);
    replace("<lpfilter_val Default=\"0\">", "<lpfilter_val_unused Default=\"0\">", voltage);
    replace("</lpfilter_val>", "</lpfilter_val_unused>", voltage);
    replace("<Excitation Unit=\"mA\" Default=\"0\">",
            "<Excitation Unit=\"V\" Default=\"0\" ProgMin=\"0\" ProgMax=\"25\"><ID0>5</ID0></Excitation>"
            "<Excitation Unit=\"mA\" Default=\"0\" ProgMin=\"0\" ProgMax=\"20\">",
            board);
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
};

TEST_F(Ai41xxFixtureBoard, AShortedChannelZeroWithoutLowPass) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(startBoard());
  KORVA_NEED_EXPANDER_REGISTERS();
  set(0, {{"Mode", "Voltage"}, {"InputType", "Short"}, {"range", "5 mV"}});
  update();
  // Range ID 0 0x84000 less bit 19 = 0x4000, low-pass off 0x8000, control
  // line 16 0x10000, bits 20 and 21; bits 0 (Short), 19 and 22 cleared by
  // the post-update: 0x31C000.
  EXPECT_EQ(group(0, "Output"), 0x31C000u);
}

TEST_F(Ai41xxFixtureBoard, ARangeOrHighPassTheFamilyHasNoBitsForIsReported) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(startBoard());
  set(6, {{"Mode", "Voltage"}, {"range", "200 V"}});
  set(7, {{"Mode", "Voltage"}, {"hpfilter_val", "10"}});
  update();
  const bool registers = expandersDescribeRegisters();
  if (registers) {
    EXPECT_EQ(group(6, "Output") & 0x71C0u, 0x4000u) << "the range bits of ID 0 that stay";
    EXPECT_EQ(group(7, "Output") & 0x800u, 0u) << "no high-pass bit";
  }
  stop();
  EXPECT_EQ(channelsLogging("ERROR_AI_RANGE_NOT_VALID (121212)"), std::vector<int>{6});
  EXPECT_EQ(channelsLogging("ERROR_AI_HPFILTER_VAL_NOT_VALID (121712)"), std::vector<int>{7});
  if (!registers) GTEST_SKIP() << "the simulated TCA6424 does not describe its register groups";
}

TEST_F(Ai41xxFixtureBoard, AnExcitationTheFamilyCannotSupplyIsOnlyLogged) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(startBoard());
  set(5, {{"Mode", "IEPE"}, {"InputType", "SE"}, {"Excitation", "6 mA"}});
  set(3, {{"Mode", "IEPE"}, {"InputType", "SE"}, {"Excitation", "5 V"}});
  update();
  const bool registers = expandersDescribeRegisters();
  if (registers) {
    EXPECT_EQ(group(5, "Output") & 0xFu, 0u);
    EXPECT_EQ(group(3, "Output") & 0xFu, 0u);
  }
  stop();
  EXPECT_EQ(channelsLogging("Unsupported Exitation:  float fExcitationCur = 6.000000,"), std::vector<int>{5});
  EXPECT_EQ(channelsLogging("Excitation Unit not convert able to mA?"), std::vector<int>{3});
  if (!registers) GTEST_SKIP() << "the simulated TCA6424 does not describe its register groups";
}

}  // namespace
}  // namespace korva_host
