// The 52xx LV ACC board through the exports: its listed entry opened on a
// simulated board; every channel's front-end chips (behind the PCA9546 at
// 8-bit address 0xE0 for AI0..AI3 and 0xE2 for AI4 and AI5, bus 0x40000,
// branch channel % 4) and the FPGA registers read back through the
// simulator's queries after the host's settings and updates.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acquired_channels.h"
#include "channel_stats.h"
#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr int kChannels = 6;
// Bits of the front-end control word.
constexpr uint32_t bit(int n) { return 1u << n; }
constexpr uint32_t kRangeBits = bit(1) | bit(12) | bit(13) | bit(16);

std::string oneSimulated() {
  return loggerSection("LogDeveloperDebug") +
         simulatedBoards({"<KEY BaseModel='0200002A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The chip behind AI `channel`'s branch.
pugi::xml_node chip(pugi::xml_document& document, int channel, const std::string& part) {
  const std::string mux = channel < 4 ? "0xE0" : "0xE2";
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='" + mux + "' clock='40000'/>");
  EXPECT_EQ(answer.result, 0) << answer.text;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  for (pugi::xml_node branch : document.child("Device").children("Channel")) {
    if (std::to_string(channel % 4) != branch.attribute("Number").value()) continue;
    for (pugi::xml_node device : branch.children("Device"))
      if (std::string(device.attribute("PartNumber").value()).starts_with(part)) return device;
  }
  ADD_FAILURE() << "no " << part << " behind branch " << channel % 4 << " of " << mux << "\n" << answer.text;
  return {};
}

uint32_t tca6424(int channel, const char* semantic = "Output") {
  pugi::xml_document document;
  return expanderGroup(chip(document, channel, "TCA6424"), semantic);
}

uint32_t mcp4725(int channel) {
  pugi::xml_document document;
  return chip(document, channel, "MCP4725").child("Registers").child("D").text().as_uint();
}

class LvAcc52xx : public HostTest {
 protected:
  void open() {
    writeConfiguration(oneSimulated());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(const std::string& target, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_EQ(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
  static void set(int channel, const Settings& settings) { set("BoardId0/AI" + std::to_string(channel), settings); }
  // AI0..AI4 measure voltages, AI5 is not used.
  static void useFive() {
    for (int channel = 0; channel < 5; ++channel)
      set(channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}});
    set(5, {{"Used", "False"}});
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
  static void rate(const char* hz) {
    set("BoardId0/AcqProp", {{"SampleRate", hz}});
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ, 0), 0);
  }

  // The built listing with what the listed board does not offer: a
  // high-pass value without coupling entry (HPFlt ID0, 10 Hz), a
  // differential IEPE input and DAC codes of 6000 at 10 mA.
  bool runWithFixtureListing() {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    const std::size_t board = listing.find("BoardName=\"52xx-LV-ACC\"");
    EXPECT_NE(board, std::string::npos);
    const auto replaceIn = [&](const std::string& from, const std::string& to) {
      const std::size_t at = listing.find(from, board);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) listing.replace(at, from.size(), to);
    };
    replaceIn("<HPFlt>", "<HPFlt><ID0>10</ID0>");
    replaceIn("<ID2>1</ID2>\n              </hpfilter_val>", "<ID2>1</ID2><ID3>10</ID3></hpfilter_val>");
    replaceIn("<ID2>IEPETEDSScan</ID2>", "<ID2>IEPETEDSScan</ID2><ID3>DIFF</ID3>");
    const std::size_t defaults = listing.find("Name=\"KORVA-52xx-LV-ACC\"");
    EXPECT_NE(defaults, std::string::npos);
    for (std::size_t at = listing.find("<ID1>4000</ID1>", defaults);
         at != std::string::npos && at < listing.find("</BaseEEPROM>", defaults);
         at = listing.find("<ID1>4000</ID1>", at))
      listing.replace(at, 15, "<ID1>6000</ID1>");
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
};

// The bring-up word (bits 3 and 17) with the EEPROM's trim 7 in 8..11;
// the open's update then switches the channels, none used yet, to their
// power-save word (bits 0, 2 and 3 set, the rest kept).
TEST_F(LvAcc52xx, TheOpenSetsEveryFrontEndWithItsDividerTrim) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (int channel = 0; channel < kChannels; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(tca6424(channel, "Configuration"), 0u) << "every pin an output";
    EXPECT_EQ(tca6424(channel), bit(3) | bit(17) | (7u << 8) | bit(0) | bit(2));
  }
}

// The range relays by range ID (the listing's RangeDef, ascending).
TEST_F(LvAcc52xx, UsedVoltageChannelsGetTheirSwitchesAndRangeRelays) {
  ASSERT_NO_FATAL_FAILURE(open());
  const char* const ranges[] = {"0.01 V", "0.02 V", "0.05 V", "0.1 V", "0.2 V", "0.5 V", "1 V", "2 V", "5 V", "10 V"};
  const uint32_t relays[] = {0,
                             bit(12),
                             bit(16),
                             bit(1),
                             bit(1) | bit(12),
                             bit(1) | bit(16),
                             bit(1) | bit(13),
                             bit(1) | bit(13),
                             bit(1) | bit(13) | bit(16),
                             bit(1) | bit(13) | bit(16)};
  useFive();
  for (int first : {0, 5}) {
    for (int channel = 0; channel < 5; ++channel) set(channel, {{"range", ranges[first + channel]}});
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    EXPECT_EQ(simulatedBar1Register(0x40C0), 0x00044444u);
    for (int channel = 0; channel < 5; ++channel) {
      SCOPED_TRACE(ranges[first + channel]);
      const uint32_t word = tca6424(channel);
      EXPECT_EQ(word & (bit(0) | bit(2) | bit(21)), bit(0) | bit(2) | bit(21));
      for (int clear : {3, 5, 6, 7, 14, 15, 18, 19, 20}) EXPECT_FALSE(word & bit(clear)) << clear;
      EXPECT_EQ(word & kRangeBits, relays[first + channel]);
      EXPECT_EQ(word & (0xFu << 8 | bit(17)), 7u << 8 | bit(17)) << "trim and bring-up bit kept";
      EXPECT_EQ(mcp4725(channel), 0u);
    }
    EXPECT_EQ(tca6424(5), 0x02070Du) << "the power-save word over the bring-up word";
  }
}

// An IEPE channel: nibble 8, the supply switches, the DAC code of the
// current on the line through the listing's points (0 mA, 0) and (10 mA,
// 4000), and the high-pass IIR in bypass behind the IEPE coupling.
TEST_F(LvAcc52xx, AnIepeChannelGetsItsCurrentAndBypassesTheHighPass) {
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  rate("10000");
  set(1, {{"hpfilter_val", "0"}, {"hpiirfilter_val", "Off"}});
  EXPECT_EQ(update(), 0);
  const std::map<std::string, std::string> bypass = iirCapture(1, 0x2F4);
  ASSERT_FALSE(bypass.empty());
  set(1, {{"hpiirfilter_val", "10"}});
  EXPECT_EQ(update(), 0);
  ASSERT_NE(iirCapture(1, 0x2F4), bypass) << "a designed high-pass";

  set(1, {{"Mode", "IEPE"}, {"InputType", "IEPEBias"}, {"Excitation", "4 mA"}, {"hpiirfilter_val", "10"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ((simulatedBar1Register(0x40C0) >> 4) & 0xFu, 8u);
  const uint32_t word = tca6424(1);
  EXPECT_EQ(word & (bit(0) | bit(21)), bit(0) | bit(21));
  for (int clear : {2, 3, 14, 15}) EXPECT_FALSE(word & bit(clear)) << clear;
  EXPECT_EQ(mcp4725(1), 4000u * 4 / 10);
  EXPECT_EQ(iirCapture(1, 0x2F4), bypass);

  // Back to voltage: the DAC is released.
  set(1, {{"Mode", "Voltage"}, {"InputType", "Input"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(mcp4725(1), 0u);
}

TEST_F(LvAcc52xx, TheCouplingFollowsTheHighPassEntry) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  set(0, {{"hpfilter_val", "1"}});
  EXPECT_EQ(update(), 0);
  EXPECT_TRUE(tca6424(0) & bit(4)) << "AC";
  set(0, {{"hpfilter_val", "0"}});
  EXPECT_EQ(update(), 0);
  EXPECT_FALSE(tca6424(0) & bit(4)) << "DC";
  set(0, {{"hpfilter_val", "1"}});
  EXPECT_EQ(update(), 0);
  set(0, {{"hpfilter_val", "10"}});
  EXPECT_EQ(update(), ERROR_AI_HPFILTER_VAL_NOT_VALID);
  EXPECT_FALSE(tca6424(0) & bit(4)) << "an entry without coupling couples DC";

  // The IEPE supply cannot take a differential input: the channel is still
  // set, with no current.
  set(0, {{"hpfilter_val", "0"}});
  set(2, {{"Mode", "IEPE"}, {"InputType", "IEPEBias"}, {"Excitation", "4 mA"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(mcp4725(2), 6000u * 4 / 10);
  set(2, {{"InputType", "DIFF"}});
  EXPECT_EQ(update(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(mcp4725(2), 0u);
  EXPECT_EQ((simulatedBar1Register(0x40C0) >> 8) & 0xFu, 8u);

  // 8 mA would take the code 4800, beyond the DAC's 12 bits (which would
  // keep 704): the largest code, with a warning.
  set(2, {{"InputType", "IEPEBias"}, {"Excitation", "8 mA"}});
  EXPECT_EQ(update(), WARNING_AI_CAL_HF_TUNE_ADJUSTED);
  EXPECT_EQ(mcp4725(2), 4095u);
}

// The analog low-pass: bits 22 and 23 by its entry; "Auto" takes the corner
// above the IIR low-pass and the channel keeps asking for "Auto".
TEST_F(LvAcc52xx, TheAnalogLowPassFollowsItsEntryOrTheIirLowPass) {
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  rate("200000");
  const uint32_t lowPass = bit(22) | bit(23);
  const struct Case {
    const char* lpfilter;
    const char* iirfilter;
    uint32_t bits;
  } cases[] = {
      {"100000", "Off", bit(23)}, {"1000000", "Off", bit(22)}, {"333000", "Off", 0},
      {"Auto", "40000", 0},       {"Auto", "10000", bit(23)},  {"Auto", "Off", bit(22)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpfilter) + " / " + c.iirfilter);
    set(0, {{"lpfilter_val", c.lpfilter}, {"iirfilter_val", c.iirfilter}});
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(tca6424(0) & lowPass, c.bits);
    EXPECT_EQ(getText("BoardId0/AI0", "lpfilter_val").text, c.lpfilter);
  }
}

// BAR1 0x248 = 0x01010103: the low-pass in three stages on the new core
// (0x1200, 0x1220, 0x1240, eight registers each), the high-pass in one
// (0x1200), each capture ending with the common register 0x240.
TEST_F(LvAcc52xx, TheIirsUseTheStagesTheBoardDescribes) {
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  rate("10000");
  set(0, {{"iirfilter_val", "1000"}, {"hpfilter_val", "0"}, {"hpiirfilter_val", "10"}});
  EXPECT_EQ(update(), 0);
  const auto addresses = [](const std::map<std::string, std::string>& capture) {
    std::vector<std::string> keys;
    for (const auto& [address, value] : capture) keys.push_back(address);
    return keys;
  };
  const auto stages = [](std::initializer_list<int> bases) {
    std::vector<std::string> keys{"0240"};
    for (int base : bases)
      for (int i = 0; i < 8; ++i) {
        char address[8];
        std::snprintf(address, sizeof address, "%04X", base + 4 * i);
        keys.push_back(address);
      }
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  EXPECT_EQ(addresses(iirCapture(0, 0x2F0)), stages({0x1200, 0x1220, 0x1240}));
  EXPECT_EQ(addresses(iirCapture(0, 0x2F4)), stages({0x1200}));
}

// "iirfilter_delay": a second-order Butterworth low-pass delays by
// sqrt(2) / (2 pi fc) at low frequencies; the board reports it in ns (four
// digits of that constant times 10^5 / fc) plus 1000 ns. Without an active
// IIR the not-supported marker; an odd order has no defined delay (0).
TEST_F(LvAcc52xx, TheIirLowPassReportsItsDelay) {
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  rate("10000");
  const double k = std::floor(1e4 * std::numbers::sqrt2 / (2.0 * std::numbers::pi));
  const struct Case {
    Settings settings;
    std::string delay;
  } cases[] = {
      {{{"iirfilter_val", "1000"}, {"iirfilter_type", "Butterworth"}, {"iirfilter_order", "2"}},
       std::to_string(static_cast<int>(1e5 / 1000 * k + 1000))},
      {{{"iirfilter_val", "Off"}}, "PARAM_NOT_USED"},
      {{{"iirfilter_val", "1000"}, {"iirfilter_order", "3"}}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    set(0, c.settings);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(getText("BoardId0/AI0", "iirfilter_delay").text, c.delay);
  }
}

// The FIR cascade's words of one stage of a channel, as the simulated
// coefficient memory holds them.
std::vector<int32_t> firWords(int channel, int stage) {
  pugi::xml_document document;
  const TextAnswer answer = getText(kSystemSim, "<fircoefficients board='0' channels='0x3F'/>", 1 << 20);
  EXPECT_EQ(answer.result, 0) << answer.text;
  EXPECT_TRUE(document.load_string(answer.text.c_str()));
  std::vector<int32_t> words;
  for (pugi::xml_node node : document.first_child().children("FIRCoefficients")) {
    if (node.attribute("Channel").as_int() != channel) continue;
    for (pugi::xml_node s : node.children("Stage")) {
      if (s.attribute("Num").as_int() != stage) continue;
      for (pugi::xml_node reg : s.children("Register"))
        words.push_back(static_cast<int32_t>(std::stoul(reg.text().get(), nullptr, 16)));
    }
  }
  return words;
}

// The anti-aliasing presets by sample rate on AI0, the cascade off on AI1
// and AI2 not used: the decimation registers 0x790 + 4 channel, the enable
// bits 6 stage + channel of 0x78C and the words each stage holds. The
// converter runs at 2 MHz (oversampling), which the decimating stages
// divide down to the rate. The last words are those of
// boards/52XX_LV_ACC/tests/reference/fir_cascade_reference.txt.
TEST_F(LvAcc52xx, TheFirCascadeFollowsTheSampleRatesPreset) {
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  set(2, {{"Used", "False"}});
  set("BoardId0/AcqProp", {{"SampleRate", "20000"}, {"OverSampling", "Auto"}});
  set(0, {{"firfilter_advantialiasing", "On"}, {"firfilter_delaycompensation", "On"}});
  set(1, {{"firfilter_advantialiasing", "Off"}});
  set(3, {{"firfilter_advantialiasing", "On"}});
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
  EXPECT_EQ(simulatedBar1Register(0x790), 0x030404u);
  const uint32_t enable = simulatedBar1Register(0x78C);
  EXPECT_EQ(enable & (bit(0) | bit(6) | bit(12)), bit(0) | bit(6) | bit(12));
  EXPECT_EQ(enable & (bit(1) | bit(7) | bit(13)), 0u);
  EXPECT_EQ(enable & (bit(2) | bit(8) | bit(14)), 0u);
  EXPECT_EQ(enable & (bit(3) | bit(9) | bit(15)), bit(3) | bit(9) | bit(15)) << "AI3 keeps its stages";
  EXPECT_EQ(simulatedBar1Register(0x794), 0u);
  EXPECT_EQ(simulatedBar1Register(0x798), 0u);
  const char* lows[] = {"70000", "15000", "8900"};
  const char* skippers[] = {"4", "4", "3"};
  const int32_t lastWords[] = {1174411, 1258269, 3732947};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    EXPECT_EQ(getText("BoardId0/AI0", "firfilter_lowcutofffreq_" + n).text, lows[i]);
    EXPECT_EQ(getText("BoardId0/AI0", "firfilter_skipper_" + n).text, skippers[i]);
    EXPECT_EQ(getText("BoardId0/AI0", "firfilter_highcutofffreq_" + n).text, "Off");
    const std::vector<int32_t> words = firWords(0, i);
    ASSERT_EQ(words.size(), 128u);
    EXPECT_EQ(words.back(), lastWords[i]);
  }
  EXPECT_EQ(getText("BoardId0/AI0", "firfilter_delay").text, "1976.3");
  EXPECT_EQ(getText("BoardId0/AI0", "firfilter_passfreq").text, "8000");

  const struct Case {
    const char* rate;
    const char* compensation;
    uint32_t decimation;
    const char *delay, *pass;
  } cases[] = {
      {"20000", "Off", 0x030404, "0", "0"},
      {"200000", "On", 0x0104, "382.5", "80000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    set("BoardId0/AcqProp", {{"SampleRate", c.rate}});
    set(0, {{"firfilter_delaycompensation", c.compensation}});
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
    EXPECT_EQ(simulatedBar1Register(0x790), c.decimation);
    EXPECT_EQ(getText("BoardId0/AI0", "firfilter_delay").text, c.delay);
    EXPECT_EQ(getText("BoardId0/AI0", "firfilter_passfreq").text, c.pass);
  }
}

// The cascade makes the stream the board delivers at the rate the host set,
// in every oversampling mode: the stages that run divide the converter's
// rate (the rate times the oversampling factor: 1 without oversampling,
// else 2 MHz over the rate, or the board's fixed factor at 3 kHz) by exactly
// that factor, no running stage has its cut-off at or above half its input
// rate, and the items read what runs: the delay half the 255 taps of each
// running stage at its input rate, the pass frequency 0.4 of the rate below
// the lowest running cut-off. So they read after the sample rate's refresh
// of the delay compensation too. At 20 kHz without oversampling only the
// 8900 Hz stage runs, undecimated: 6375 us and 8000 Hz.
TEST_F(LvAcc52xx, TheFirCascadeDeliversTheRateTheHostSet) {
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  set(0, {{"firfilter_advantialiasing", "On"}, {"firfilter_delaycompensation", "On"}});
  const struct Case {
    const char* overSampling;
    double rate;
    double factor;
  } cases[] = {{"Off", 20000, 1},    {"Off", 5000, 1},    {"Off", 200000, 1},   {"Auto", 20000, 100},
               {"Auto", 150000, 13}, {"Auto", 30000, 66}, {"Auto", 3000, 1665}, {"Off", 1000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.overSampling) + " " + std::to_string(c.rate));
    set("BoardId0/AcqProp", {{"OverSampling", c.overSampling}, {"SampleRate", std::to_string(int(c.rate))}});
    EXPECT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
    for (const char* when : {"after the update", "after the sample rate's refresh"}) {
      SCOPED_TRACE(when);
      double inputRate = c.rate * c.factor, divided = 1.0, delay = 0.0, lowest = 0.4 * c.rate;
      uint32_t decimation = 0;
      int running = 0;
      for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const std::string low = getText("BoardId0/AI0", "firfilter_lowcutofffreq_" + n).text;
        const int skipper = std::stoi(getText("BoardId0/AI0", "firfilter_skipper_" + n).text);
        if (low == "Off") {
          EXPECT_EQ(skipper, 0) << i;
          continue;
        }
        ++running;
        const double cutOff = std::stod(low);
        EXPECT_LT(cutOff, inputRate / 2.0) << i;
        lowest = std::min(lowest, cutOff);
        delay += 255.0 / 2.0 / inputRate * 1e6;
        decimation |= static_cast<uint32_t>(skipper) << (8 * i);
        divided *= skipper + 1;
        inputRate /= skipper + 1;
      }
      EXPECT_GT(running, 0);
      EXPECT_EQ(divided, c.factor);
      EXPECT_EQ(simulatedBar1Register(0x790), decimation);
      EXPECT_NEAR(std::stod(getText("BoardId0/AI0", "firfilter_delay").text), delay, 0.06);
      EXPECT_NEAR(std::stod(getText("BoardId0/AI0", "firfilter_passfreq").text), lowest, 0.06);
      set("BoardId0/AcqProp", {{"SampleRate", std::to_string(int(c.rate) + 1)}});
      set("BoardId0/AcqProp", {{"SampleRate", std::to_string(int(c.rate))}});
    }
  }
  set("BoardId0/AcqProp", {{"OverSampling", "Off"}, {"SampleRate", "20000"}});
  ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x790), 0u);
  EXPECT_EQ(getText("BoardId0/AI0", "firfilter_delay").text, "6375");
  EXPECT_EQ(getText("BoardId0/AI0", "firfilter_passfreq").text, "8000");
}

// Manual stages: 300 taps design as 255, so the words are those of the
// preset's stage 0 at 20 kHz (a positive tap is t x 16777215 rounded down,
// the others t x 16777216 rounded up); a window the description does not
// list is refused and the Kaiser window stays.
TEST_F(LvAcc52xx, ManualStagesLimitWindowAndLength) {
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  set("BoardId0/AcqProp", {{"SampleRate", "20000"}, {"OverSampling", "Auto"}});
  set(0, {{"firfilter_advantialiasing", "On"}});
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
  const std::vector<int32_t> preset = firWords(0, 0);
  set(0, {{"firfilter_advantialiasing", "Manual"},
          {"firfilter_length", "300"},
          {"firfilter_lowcutofffreq_1", "Off"},
          {"firfilter_lowcutofffreq_2", "Off"}});
  set(0, {{"firfilter_window", "RECTANGULAR"}});
  set(0, {{"firfilter_window", "KAISER"}});
  EXPECT_GT(setText("BoardId0/AI0", "firfilter_window", "9"), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "firfilter_window").text, "KAISER");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
  EXPECT_EQ(getText("BoardId0/AI0", "firfilter_length").text, "300");
  EXPECT_EQ(firWords(0, 0), preset);
  EXPECT_EQ(simulatedBar1Register(0x790), 0x04u) << "stages 1 and 2 bypassed";
  EXPECT_EQ(simulatedBar1Register(0x78C) & (bit(0) | bit(6) | bit(12)), bit(0));
}

// Counter 0 selects its source A from the family's tables (select byte in
// bits 23..16 of BAR1 0x4000 + 4 counter): the analog comparator and the
// clocks take the inversion bits 0x80 / 0xC0, "AcqStart" is 0x40 as it
// stands; counter 1 has no input selection. The levels of "Input_AI1" in
// volts reach 0x4B0 / 0x4B4 as (level / 50 - 1) of the largest int32.
TEST_F(LvAcc52xx, CounterZeroSelectsItsSourcesAndTheComparatorLevels) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct Case {
    const char* source;
    uint32_t plain, inverted;
  } cases[] = {
      {"Input_AI1", 0x80, 0xC0},
      {"ACQ_CLK", 0x8E, 0xCE},
      {"50MHz", 0x93, 0xD3},
      {"AcqStart", 0x40, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    for (int counter : {0, 1}) {
      const std::string target = "BoardId0/CNT" + std::to_string(counter);
      set(target, {{"Used", "True"}, {"Source_A", c.source}, {"Source_B", c.source}});
      for (const char* inverted : {"False", "True"}) {
        set(target, {{"Inverted_A", inverted}});
        ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
        const uint32_t word = simulatedBar1Register(0x4000 + 4 * counter);
        const uint32_t expected = counter == 1 ? 0 : std::string(inverted) == "True" ? c.inverted : c.plain;
        EXPECT_EQ((word >> 16) & 0xFF, expected) << counter << " " << inverted;
        if (counter == 1) {
          EXPECT_EQ(word & 0xFFFF, 0u);
        }
      }
    }
  }
  const std::string input = "BoardId0/CounterSignalSources/Input_AI1";
  EXPECT_EQ(setText(input, "threshold", "50 V"), 0);
  EXPECT_EQ(setText(input, "retrigger", "0 V"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
  EXPECT_EQ(simulatedBar1Register(0x4B0), 0u);
  EXPECT_EQ(simulatedBar1Register(0x4B4), 0x80000001u);
  EXPECT_EQ(setText(input, "threshold", "150 V"), WARNING_CNT_THRESHOLD_ADJUSTED);
  EXPECT_EQ(getText(input, "threshold").text, "100 V");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
  EXPECT_EQ(simulatedBar1Register(0x4B0), 0x7FFFFFFFu);
  EXPECT_EQ(getText("BoardId0/CounterSignalSources/Input_AI2", "threshold").result, ERR_TARGET_UNKNOWN);
}

TEST_F(LvAcc52xx, AnyUsedDiscreteChannelEnablesTheBus) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (const auto& [used, enable] : {std::pair{7, 7u}, std::pair{-1, 0u}}) {
    SCOPED_TRACE(used);
    for (int channel = 0; channel < 12; ++channel)
      set("BoardId0/Discret" + std::to_string(channel), {{"Used", channel == used ? "True" : "False"}});
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_DI, 100000), 0);
    EXPECT_EQ(simulatedBar1Register(0x40A0), enable);
  }
}

// The used channels acquire: the simulator's sines of R / 100 and R / 40 Hz
// on AI0 and AI1, a signal on every used channel.
TEST_F(LvAcc52xx, TheUsedChannelsAcquireTheirGeneratorsSignals) {
  constexpr int kRate = 10000;
  constexpr int kUsed = 5;
  ASSERT_NO_FATAL_FAILURE(open());
  useFive();
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kRate)), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 1000), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), 0);
  const TextAnswer descriptor = getText("BoardId0/AIAll", "ScanDescriptor_v3");
  ASSERT_EQ(descriptor.result, 0);
  KorvaSampleSlot unused;
  EXPECT_NE(korvaFindSampleSlot(descriptor.text.c_str(), "AI5", &unused), 0) << "AI5 is not used";
  const AcquiredChannels acquired = acquireChannels(kUsed, kRate, 1000, 0.8);
  EXPECT_GE(acquired.taken, 4000);
  expectGeneratorSignals(acquired, kRate);
}

}  // namespace
}  // namespace korva_host
