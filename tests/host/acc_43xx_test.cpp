// The 43xx ACC boards through the exports: each listed entry opened on a
// simulated board; every channel's front-end chips (behind the PCA9546 at
// 8-bit address 0xE0: even channels on bus 0x40000, odd ones on 0x80000,
// one multiplexer port for two channels) and the FPGA registers read back
// through the simulator's queries after the host's settings and updates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

struct Entry {
  const char* baseModel;
  int channels;
};
constexpr Entry k4{"0200000C", 4};
constexpr Entry k8{"0200000D", 8};

std::string oneSimulated(const Entry& entry) {
  return loggerSection("LogDeveloperDebug") +
         simulatedBoards({std::string("<KEY BaseModel='") + entry.baseModel +
                          "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The chip behind AI channel `channel`'s multiplexer port: even channels
// on bus 0x40000, odd ones on 0x80000, port channel / 2.
pugi::xml_node frontEndChip(pugi::xml_document& document, int channel, const std::string& part,
                            const std::string& address = {}) {
  return korva_host::frontEndChip(document, channel % 2 == 0 ? "40000" : "80000", channel / 2, part, address);
}

uint32_t expanderGroup(int channel, const char* part, const char* address, const std::string& semantic) {
  pugi::xml_document document;
  return korva_host::expanderGroup(frontEndChip(document, channel, part, address), semantic);
}

// The TCA6424 at 8-bit address 0x44 and the second TCA6408 at 0x42.
uint32_t tca6424(int channel, const char* semantic = "Output") {
  return expanderGroup(channel, "TCA6424", "0x22", semantic);
}
uint32_t tca6408(int channel, const char* semantic = "Output") {
  return expanderGroup(channel, "TCA6408", "0x21", semantic);
}

uint32_t mcp4725(int channel) {
  pugi::xml_document document;
  return frontEndChip(document, channel, "MCP4725").child("Registers").child("D").text().as_uint();
}

class Acc43xx : public HostTest {
 protected:
  void open(const Entry& entry) {
    writeConfiguration(oneSimulated(entry));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(const std::string& target, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_GE(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
  static void set(int channel, const Settings& settings) { set("BoardId0/AI" + std::to_string(channel), settings); }
  static void useAll(const Entry& entry) {
    for (int channel = 0; channel < entry.channels; ++channel)
      set(channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}});
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
  // The sample rate in effect: the filters are designed for the rate the
  // acquisition update programmed.
  static void rate(const char* hz) {
    set("BoardId0/AcqProp", {{"SampleRate", hz}});
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ, 0), 0);
  }

  // The built listing with what the listed boards refuse.
  bool runWithFixtureListing() {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    const auto replaceAll = [&](const std::string& from, const std::string& to, std::size_t after, std::size_t until) {
      for (std::size_t at = listing.find(from, after); at != std::string::npos && at < until;
           at = listing.find(from, at + to.size())) {
        listing.replace(at, from.size(), to);
        until += to.size() - from.size();
      }
    };
    for (const char* name : {"BoardName=\"43xx-ACC-4\"", "BoardName=\"43xx-ACC-8\""}) {
      const std::size_t board = listing.find(name);
      EXPECT_NE(board, std::string::npos) << name;
      const std::size_t end = listing.find("</Board>", board);
      replaceAll("<ID5>30</ID5>\n          </RangeDef>", "<ID5>30</ID5><ID6>100</ID6><ID7>300</ID7></RangeDef>", board,
                 end);
      replaceAll("<ID5>30</ID5>\n              </range>", "<ID5>30</ID5><ID6>300</ID6></range>", board, end);
      replaceAll("<ID3>2000000</ID3>\n          </LPFlt>", "<ID3>2000000</ID3><ID4>5000000</ID4></LPFlt>", board, end);
      replaceAll("<ID4>2000000</ID4>\n              </lpfilter_val>",
                 "<ID4>2000000</ID4><ID5>5000000</ID5></lpfilter_val>", board, end);
      replaceAll("<ID4>10</ID4>\n              </hpiirfilter_val>", "<ID4>10</ID4><ID5>0.05</ID5></hpiirfilter_val>",
                 board, end);
    }
    const std::size_t eight = listing.find("BoardName=\"43xx-ACC-8\"");
    replaceAll("<AI>8</AI>", "<AI>9</AI>", eight, listing.find("</Board>", eight));
    const std::size_t eightDefaults = listing.find("Name=\"KORVA-43xx-ACC-8\"");
    replaceAll("<AI>8</AI>", "<AI>9</AI>", eightDefaults, listing.find("</BaseEEPROM>", eightDefaults));
    // The ninth channel calibrated as the eighth.
    const std::size_t ai7 = listing.find("<AI7>", eightDefaults);
    const std::size_t ai7End = listing.find("</AI7>", ai7) + 6;
    std::string ai8 = listing.substr(ai7, ai7End - ai7);
    ai8.replace(0, 5, "<AI8>");
    ai8.replace(ai8.size() - 6, 6, "</AI8>");
    listing.insert(ai7End, ai8);
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
};

TEST_F(Acc43xx, BothEntriesOpenWithEveryExpanderPinAnOutput) {
  for (const Entry& entry : {k4, k8}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    for (int channel = 0; channel < entry.channels; ++channel) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(tca6424(channel, "Configuration"), 0u);
      EXPECT_EQ(tca6408(channel, "Configuration"), 0u);
      EXPECT_EQ(expanderGroup(channel, "TCA6408", "0x20", "Configuration"), 0u);
    }
    stop();
  }
}

TEST_F(Acc43xx, VoltageChannelsGetTheirInputModeNibbleAtTheirLocation) {
  const struct Case {
    Entry entry;
    uint32_t modes;  // locations 0, 4, 1, 5 (, 2, 6, 3, 7)
  } cases[] = {{k4, 0x00440044}, {k8, 0x44444444}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(c.entry));
    useAll(c.entry);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(simulatedBar1Register(0x40C0), c.modes);
    stop();
  }
}

TEST_F(Acc43xx, AnUnusedChannelRestsOnItsFirstRangeWithItsFiltersKept) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  set(1, {{"hpfilter_val", "3.5"}, {"lpfilter_val", "500000"}});
  EXPECT_EQ(update(), 0);
  const uint32_t kept = (1u << 4) | (1u << 5) | (1u << 15) | (1u << 19) | (1u << 20);
  const uint32_t before = tca6424(1);
  ASSERT_NE(before & kept, 0u) << "the kept bits show nothing";
  set(1, {{"Used", "False"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ((simulatedBar1Register(0x40C0) >> 16) & 0xFu, 0u) << "AI1's nibble at location 4";
  EXPECT_EQ(mcp4725(1), 0u);
  EXPECT_EQ(tca6408(1) & 0xF0u, 0u);
  EXPECT_EQ(tca6424(1), (before & kept) | (1u << 7) | (1u << 13));
}

TEST_F(Acc43xx, AnIepeChannelGetsItsNibbleCurrentAndSupplyBits) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  set(0, {{"Mode", "IEPE"}, {"InputType", "IEPEBias"}, {"Excitation", "4 mA"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(simulatedBar1Register(0x40C0) & 0xFu, 0x8u);
  // 4 mA on the line through the listing's points (0 mA, 0) and (10 mA, 4000).
  EXPECT_EQ(mcp4725(0), 4000u * 4 / 10);
  const uint32_t image = tca6424(0);
  for (int bit : {2, 3, 15, 17}) EXPECT_TRUE(image & (1u << bit)) << bit;
  for (int bit : {0, 1, 16, 18, 21, 22, 23}) EXPECT_FALSE(image & (1u << bit)) << bit;
  // Back to voltage: the DAC is released.
  set(0, {{"Mode", "Voltage"}, {"InputType", "Input"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(mcp4725(0), 0u);
  EXPECT_EQ(simulatedBar1Register(0x40C0) & 0xFu, 0x4u);
}

// Every input type the IEPE mode lists, on both entries, is taken, reads
// back, and the channel's update and the whole update answer 0; the front
// end feeds an IEPE sensor only with its bias current, so a current input
// is no type of the mode and is refused, the type kept.
TEST_F(Acc43xx, EveryListedIepeInputTypeUpdates) {
  for (const Entry& entry : {k4, k8}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    useAll(entry);
    ASSERT_EQ(setText("BoardId0/AI1", "Mode", "IEPE"), 0);
    const TextAnswer listed = getXml("BoardId0/BoardProperties", "ChannelProperties/AI1");
    ASSERT_EQ(listed.result, 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(listed.text.c_str()));
    const pugi::xpath_node_set types = document.select_nodes("//Mode[@Mode='IEPE']/InputType/*");
    ASSERT_FALSE(types.empty());
    for (const pugi::xpath_node& type : types) {
      const std::string name = type.node().child_value();
      SCOPED_TRACE(name);
      EXPECT_EQ(setText("BoardId0/AI1", "InputType", name), 0);
      EXPECT_EQ(getText("BoardId0/AI1", "InputType").text, name);
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 1), 0);
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    }
    const std::string kept = getText("BoardId0/AI1", "InputType").text;
    EXPECT_EQ(setText("BoardId0/AI1", "InputType", "IEPECurrent"), ERROR_AI_INPUTTYPE_NOT_VALID);
    EXPECT_EQ(getText("BoardId0/AI1", "InputType").text, kept);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    stop();
  }
}

// Channel 0's second TCA6408 routes one reference at a time.
TEST_F(Acc43xx, AShortAndACalibrationSourceTogetherAreRefused) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  set(2, {{"InputType", "CalSource"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(tca6408(0) & 0x30u, 0x20u) << "the calibration source routed";
  set(1, {{"InputType", "Short"}});
  EXPECT_EQ(update(), ERROR_AI_INPUTTYPE_NOT_VALID);
  EXPECT_EQ(tca6408(0) & 0xF0u, 0x20u) << "the routing stays, bits 7..6 written clear";
  EXPECT_TRUE(tca6424(0) & (1u << 16)) << "channel 0's input switch for the shorted board";
}

// The AC couplings and the high-pass stage: "Auto" couples at 0.16 Hz below
// 3.4 Hz of the IIR high-pass and at 3.5 Hz above; behind the analog
// coupling of 0.16 or 3.5 Hz the stage's corner moves to 0.05 Hz.
TEST_F(Acc43xx, TheAutomaticCouplingFollowsTheHighPassStage) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  rate("10000");
  const struct Case {
    const char* hpiir;
    uint32_t coupling;  // bits 20, 19, 15
    const char* sameStageAs;
  } cases[] = {
      {"0.16", (1u << 19) | (1u << 15), "0.05"},
      {"10", (1u << 20) | (1u << 19) | (1u << 15), "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hpiir);
    set(0, {{"hpfilter_val", "0"}, {"hpiirfilter_val", c.sameStageAs}});
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(tca6424(0) & ((1u << 20) | (1u << 19)), 1u << 20) << "DC coupled";
    const std::map<std::string, std::string> expected = iirCapture(0, 0x2F4);
    ASSERT_FALSE(expected.empty());
    set(0, {{"hpfilter_val", "Auto"}, {"hpiirfilter_val", c.hpiir}});
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(tca6424(0) & ((1u << 20) | (1u << 19) | (1u << 15)), c.coupling);
    EXPECT_EQ(iirCapture(0, 0x2F4), expected);
  }
  // An IEPE supply leaves the high-pass stage in bypass.
  set(0, {{"hpfilter_val", "0"}, {"hpiirfilter_val", "Off"}});
  EXPECT_EQ(update(), 0);
  const std::map<std::string, std::string> bypass = iirCapture(0, 0x2F4);
  set(0, {{"Mode", "IEPE"},
          {"InputType", "IEPEBias"},
          {"Excitation", "4 mA"},
          {"hpfilter_val", "3.5"},
          {"hpiirfilter_val", "10"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(iirCapture(0, 0x2F4), bypass);
}

// BAR1 0x248 = 0x01010005: stage 0 in five decimating sections at
// 0x200..0x230 and 0x280, stage 1 in one full-rate section at 0x1200,
// designed as a high-pass: its control word (0x1218) marks the section
// active with a negative numerator; the low-pass's numerator ratio b1 / b0
// (0x208) is +2 in Q.22.
TEST_F(Acc43xx, TheStagesFollowTheFilterConfigurationOfTheBoard) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  rate("10000");
  set(0, {{"iirfilter_val", "1000"}, {"hpfilter_val", "0"}, {"hpiirfilter_val", "10"}});
  EXPECT_EQ(update(), 0);
  std::map<std::string, std::string> lowPass = iirCapture(0, 0x2F0);
  EXPECT_EQ(lowPass["0208"], "00800000");
  EXPECT_EQ(lowPass.count("0280"), 1u);
  std::map<std::string, std::string> highPass = iirCapture(0, 0x2F4);
  EXPECT_EQ(highPass["1218"], "C0000000");
  EXPECT_NE(highPass["1200"], "00000000") << "the section's gain";
}

// The analog low-pass "Auto" takes the corner above the IIR low-pass; the
// channel keeps asking for "Auto".
TEST_F(Acc43xx, TheAutomaticLowPassFollowsTheIirLowPass) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  rate("200000");
  // Bits 5..4 by the entry's ID: 1 10, 2 01, 3 11.
  expectAutomaticLowPass({{"20000", 0x20}, {"50000", 0x10}, {"200000", 0x30}, {"Off", 0x30}},
                         [] { return tca6424(0); });
}

// A second-order Butterworth low-pass delays by sqrt(2) / (2 pi fc) at low
// frequencies; the board reports it in ns (four digits of that constant
// times 10^5 / fc), plus 1000 ns of the converter.
TEST_F(Acc43xx, TheIirLowPassReportsItsDelay) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  rate("10000");
  set(0, {{"iirfilter_val", "1000"}, {"iirfilter_type", "Butterworth"}, {"iirfilter_order", "2"}});
  EXPECT_EQ(update(), 0);
  const double k = std::floor(1e4 * std::numbers::sqrt2 / (2.0 * std::numbers::pi));
  EXPECT_EQ(getText("BoardId0/AI0", "iirfilter_delay").text, std::to_string(static_cast<int>(1e5 / 1000 * k + 1000)));
  set(0, {{"iirfilter_val", "Off"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "iirfilter_delay").text, "PARAM_NOT_USED") << "the not-supported marker";
}

TEST_F(Acc43xx, AnyUsedDiscreteChannelEnablesTheBus) {
  ASSERT_NO_FATAL_FAILURE(open(k8));
  const struct Case {
    std::vector<int> used;
    uint32_t enable;
  } cases[] = {{{3, 10}, 7}, {{9}, 7}, {{}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used.size());
    for (int channel = 0; channel < 16; ++channel) {
      const bool used = std::find(c.used.begin(), c.used.end(), channel) != c.used.end();
      set("BoardId0/Discret" + std::to_string(channel), {{"Used", used ? "True" : "False"}});
    }
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_DI, 100000), 0);
    EXPECT_EQ(simulatedBar1Register(0x40A0), c.enable);
  }
}

// What the listed boards refuse: a seventh and eighth hardware range (100
// and 300 V), a fifth analog low-pass (5 MHz), an IIR high-pass of 0.05 Hz
// and a ninth AI channel on the 8-channel board.
TEST_F(Acc43xx, SettingsBeyondTheChannelMapsAreRefused) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  EXPECT_EQ(update(), 0);
  set(0, {{"range", "300 V"}});
  EXPECT_EQ(update(), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(tca6424(0) & 0x70C0u, (1u << 13) | (1u << 7)) << "the relays of the first range";
  set(0, {{"range", "10 V"}, {"lpfilter_val", "5000000"}});
  EXPECT_EQ(update(), ERROR_AI_LPFILTER_VAL_NOT_VALID);
  EXPECT_EQ(tca6424(0) & 0x30u, 0u);
  stop();

  // The bring-up cannot reach the ninth channel's front end: the
  // multiplexer has four ports.
  writeConfiguration(oneSimulated(k8));
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_PARAM_INVALID);
  useAll(k8);
  set(8, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}});
  // Channel 8 would reach port 4 of the even channels' multiplexer and
  // AI1's location 4: it is refused (the calibration step after the
  // updater answers an error of its own for the channel), every other
  // channel is set.
  EXPECT_GT(update(), 0);
  EXPECT_EQ(simulatedBar1Register(0x40C0), 0x44444444u);
  const uint32_t ai1 = tca6424(1);
  set(1, {{"Used", "False"}});
  set(1, {{"Used", "True"}});
  EXPECT_GT(update(), 0);
  EXPECT_EQ(simulatedBar1Register(0x40C0), 0x44444444u);
  EXPECT_EQ(tca6424(1), ai1);
  stop();
  EXPECT_FALSE(
      linesWith(developerLog(), "updateChannel( int channelno = 8,) : ERR_AI_CHANNEL_NOT_VALID (120012)").empty());
}

}  // namespace
}  // namespace korva_host
