// The simulated 67xx analog-output boards through the exports: the
// bring-up of every channel's output module (TCA6408 and AK4452 behind the
// multiplexers at 0xE0 and 0xE2), and what an AI update pass writes into
// each channel's FPGA output path: source and operation selection,
// coefficients, constants, averaging, range adjustment and the DAC path.
// Coefficient and averaging words are checked against
// reference/ao_67xx_output_words.py, which computes them with exact
// rationals.
#include <cstdint>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kFourChannels = "02000040";
constexpr const char* kEightChannels = "02000041";
constexpr uint32_t kDacMuxLow = 0x310;
constexpr uint32_t kDacMuxHigh = 0x314;
constexpr uint32_t kSourceOperation = 0x500;
constexpr uint32_t kCoefficients = 0x600;
constexpr uint32_t kCoefficientControl = 0x680;
constexpr uint32_t kRmsAvg = 0x540;
constexpr uint32_t kRangeAdjGain = 0x184;

std::string simulatedAo(const char* baseModel) {
  return simulatedBoards({std::string("<KEY BaseModel='") + baseModel +
                          "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// One channel module as the simulator shows it.
struct Module {
  bool found = false;
  uint32_t configuration = 0;
  uint32_t output = 0;
  std::vector<uint32_t> dac;  // registers 0x00..
};

class Ao67xx : public HostTest {
 protected:
  void open(const char* baseModel) {
    writeConfiguration(loggerSection("LogOnError") + simulatedAo(baseModel));
    skipSimulatedWaits();
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(int channel, const std::string& item, const std::string& value) {
    EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
        << "AI" << channel << " " << item << " " << value;
  }
  static void setAll(int channel, std::initializer_list<std::pair<const char*, const char*>> items) {
    for (const auto& [item, value] : items) set(channel, item, value);
  }
  // The AI pass of one channel, calibration included: no error (a
  // saturated coefficient warns).
  static void update(int channel) {
    EXPECT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, channel), 0) << "AI" << channel;
  }

  static Module module(const std::string& mux, int muxChannel) {
    const TextAnswer answer =
        getText(kSystemSim, "<i2c board=\"0\" address=\"" + mux + "\" clock=\"40000\"/>", 1 << 20);
    Module found;
    pugi::xml_document document;
    if (answer.result != 0 || !document.load_string(answer.text.c_str())) return found;
    const std::string channel = "/Device/Channel[@Number='" + std::to_string(muxChannel) + "']";
    const auto port = [&](const char* semantic) {
      const std::string path =
          channel + "/Device[@PartNumber='TCA6408']/MemoryDump/RegisterGroup[@Semantic='" + semantic + "']/Register";
      const pugi::xpath_node node = document.select_node(path.c_str());
      return node ? static_cast<uint32_t>(std::stoul(node.node().text().get(), nullptr, 2)) : 0xFFFFFFFFu;
    };
    found.configuration = port("Configuration");
    found.output = port("Output");
    const std::string dac = channel + "/Device[@PartNumber='AK4452']/MemoryDump/Register";
    for (const pugi::xpath_node& reg : document.select_nodes(dac.c_str()))
      found.dac.push_back(static_cast<uint32_t>(std::stoul(reg.node().text().get(), nullptr, 2)));
    found.found = found.output != 0xFFFFFFFFu && !found.dac.empty();
    return found;
  }
  static Module moduleOf(int channel) { return module(channel < 4 ? "0xE0" : "0xE2", channel % 4); }
};

// Every channel's module: all expander pins outputs, the codec loaded with
// its register set and released (register 0 0x0D). The open's update pass
// leaves the high-speed output type (0x08) on the expander. Channels 4..7
// of the eight-channel entry sit behind 0xE2; the four-channel entry has no
// second multiplexer.
TEST_F(Ao67xx, OpenBringsUpEveryChannelModule) {
  const std::vector<uint32_t> codec{0x0D, 0x22, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x02, 0x00, 0x00, 0x0D, 0x0C, 0x00};
  for (const auto& [entry, channels] : {std::pair{kFourChannels, 4}, std::pair{kEightChannels, 8}}) {
    SCOPED_TRACE(entry);
    open(entry);
    for (int c = 0; c < channels; ++c) {
      SCOPED_TRACE(c);
      const Module m = moduleOf(c);
      ASSERT_TRUE(m.found);
      EXPECT_EQ(m.configuration, 0u);
      EXPECT_EQ(m.output, 0x08u);
      ASSERT_GE(m.dac.size(), codec.size());
      EXPECT_EQ(std::vector<uint32_t>(m.dac.begin(), m.dac.begin() + 13), codec);
    }
    if (channels == 4) {
      EXPECT_FALSE(module("0xE2", 0).found);
    }
    stop();
  }
}

// The output type on the expander and the channel's DAC-mux bit: 0x08 and
// the bit clear for "HighSpeed", 0x16 and the bit set for
// "HighResolution"; a generator amplitude in mA sets bit 0, the current
// output (0x09 and 0x17). AI5 of the
// eight-channel entry is reached at 0xE2, multiplexer channel 1, and owns
// bit 8 of 0x314.
TEST_F(Ao67xx, TheOutputTypeFollowsOutputModeAndTheUnit) {
  open(kEightChannels);
  const struct {
    int channel;
    const char* mode;
    const char* outputMode;
    const char* amplitude;
    uint32_t expander;
    bool dacBit;
  } cases[] = {
      {1, "MonitorOutput", "HighSpeed", nullptr, 0x08, false},
      {1, "MonitorOutput", "HighResolution", nullptr, 0x16, true},
      {5, "MonitorOutput", "HighResolution", nullptr, 0x16, true},
      {6, "FunctionGenerator", "HighSpeed", "10 mA", 0x09, false},
      {6, "FunctionGenerator", "HighResolution", "10 mA", 0x17, true},
      {2, "FunctionGenerator", "HighResolution", "2 V", 0x16, true},
      {5, "MonitorOutput", "HighSpeed", nullptr, 0x08, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " " + c.outputMode + " " + (c.amplitude ? c.amplitude : ""));
    setAll(c.channel, {{"Used", "True"}, {"Mode", c.mode}, {"OutputMode", c.outputMode}});
    if (c.amplitude) {
      EXPECT_EQ(setText("BoardId0/AI" + std::to_string(c.channel), "Amplitude", c.amplitude), 0);
    }
    update(c.channel);
    EXPECT_EQ(moduleOf(c.channel).output, c.expander);
    const uint32_t mux = simulatedBar1Register(c.channel < 4 ? kDacMuxLow : kDacMuxHigh);
    EXPECT_EQ((mux >> (8 * (c.channel % 4))) & 1u, c.dacBit ? 1u : 0u) << std::hex << mux;
  }
}

// CHx_SRC_OP_SEL by mode and sources; an unused channel outputs its own
// constant slot. Two sources of one input share it, the second one's type
// winning ("CONST2" minus "AI2": input 2 an AI input).
TEST_F(Ao67xx, TheSourceAndOperationSelectionWords) {
  open(kFourChannels);
  const struct {
    int channel;
    std::vector<std::pair<const char*, const char*>> items;
    uint32_t word;
  } cases[] = {
      {3, {{"Used", "False"}}, 0x00040000},
      {1, {{"Used", "True"}, {"Mode", "StreamOutput"}}, 0x0000C000},
      {3, {{"Used", "True"}, {"Mode", "FunctionGenerator"}}, 0x00080000},
      {0, {{"Used", "True"}, {"Mode", "MonitorOutput"}, {"sourcechannel_a", "AI3"}}, 0},
      {0, {{"Used", "True"}, {"Mode", "ChannelSum"}}, 0},
      {2, {{"Used", "True"}, {"Mode", "ConstOutput"}, {"sourcechannel_a", "CONST6"}}, 0x01000000},
      {2,
       {{"Used", "True"},
        {"Mode", "MathOutput"},
        {"sourcechannel_a", "CONST2"},
        {"sourcechannel_b", "PATTERN3"},
        {"MathOperation", "Add"}},
       0x00090000},
      {2, {{"sourcechannel_a", "AI2"}, {"sourcechannel_b", "AI5"}, {"MathOperation", "Mult"}}, 0x55},
      {2, {{"sourcechannel_a", "AI5"}, {"sourcechannel_b", "AI2"}}, 0x55},
      {2, {{"sourcechannel_a", "AI2"}, {"sourcechannel_b", "PATTERN1"}}, 0x8051},
      {2, {{"sourcechannel_a", "CONST2"}, {"sourcechannel_b", "AI2"}, {"MathOperation", "Sub"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    for (const auto& [item, value] : c.items) set(c.channel, item, value);
    update(c.channel);
    EXPECT_EQ(simulatedBar1Register(kSourceOperation + 4u * c.channel), c.word) << std::hex;
  }
}

std::vector<std::vector<std::string>> referenceRows(const std::string& kind) {
  std::ifstream file(KORVA_AO_67XX_WORDS);
  EXPECT_TRUE(file) << KORVA_AO_67XX_WORDS;
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    if (!row.empty() && row[0] == kind) rows.push_back(row);
  }
  EXPECT_FALSE(rows.empty()) << kind;
  return rows;
}

// "ChannelSum" writes Coefficient0..8 as they are; 16.0 (the listing's
// limit) saturates to the largest word instead of wrapping to -16.0.
TEST_F(Ao67xx, CoefficientWordsMatchTheReference) {
  open(kFourChannels);
  setAll(2, {{"Used", "True"}, {"Mode", "ChannelSum"}});
  for (const std::vector<std::string>& row : referenceRows("coeff")) {
    SCOPED_TRACE(row[1] + " " + row[2]);
    const int index = std::stoi(row[1]);
    set(2, "Coefficient" + row[1], row[2]);
    update(2);
    const uint32_t expected = static_cast<uint32_t>(std::stoul(row[3], nullptr, 16));
    EXPECT_EQ(simulatedBar1Register(kCoefficients + 4u * index), expected) << std::hex;
    EXPECT_EQ(simulatedBar1Register(kCoefficientControl), 1u << 2);
    set(2, "Coefficient" + row[1], index == 8 ? "1" : "0");
  }
}

// The fixed sets of the other modes: one input weighted 1 (c8 1), a
// product with nine words 0.
TEST_F(Ao67xx, ModeCoefficientSets) {
  open(kFourChannels);
  const struct {
    std::vector<std::pair<const char*, const char*>> items;
    std::vector<uint32_t> words;
  } cases[] = {
      {{{"Mode", "MonitorOutput"}, {"sourcechannel_a", "AI1"}},
       {0x04000000, 0x04080000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x07010000}},
      {{{"Mode", "MathOutput"}, {"sourcechannel_a", "AI1"}, {"sourcechannel_b", "AI1"}, {"MathOperation", "Add"}},
       {0x04000000, 0x04100000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x07010000}},
      {{{"sourcechannel_b", "ZERO"}, {"MathOperation", "Sub"}},
       {0x04000000, 0x04080000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x04000000, 0x07010000}},
      {{{"sourcechannel_b", "AI3"}, {"MathOperation", "Mult"}}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  set(0, "Used", "True");
  for (const auto& c : cases) {
    for (const auto& [item, value] : c.items) set(0, item, value);
    update(0);
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < 9; ++i) words.push_back(simulatedBar1Register(kCoefficients + 4 * i));
    EXPECT_EQ(words, c.words);
  }
}

// The constants reach their slots when the command or an update writes
// them: slot k holds constant k while channel k is used or a used channel
// takes CONSTk, else 0.
TEST_F(Ao67xx, ConstantSlotsFollowTheChannelsThatUseThem) {
  open(kFourChannels);
  for (const char* item : {"const1", "const3"})
    ASSERT_EQ(setText("BoardId0/SourceChannel_A_CONST", item, "1000000"), 0) << item;
  setAll(1, {{"Used", "True"}, {"Mode", "ConstOutput"}, {"sourcechannel_a", "CONST1"}});
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AO_CONST_VALUE, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x524), 0x0F4240u);
  EXPECT_EQ(simulatedBar1Register(0x52C), 0u) << "AI3 is unused and nobody takes CONST3";
  setAll(0, {{"Used", "True"}, {"Mode", "ConstOutput"}, {"sourcechannel_a", "CONST3"}});
  update(0);
  EXPECT_EQ(simulatedBar1Register(0x52C), 0x0F4240u);
}

// Averaging word and gain correction: the range-adjustment gain of the
// averaged channel is the word another channel gets from "ACT" with the
// reference's gain as its full-scale gain.
TEST_F(Ao67xx, AveragingWordsAndGainsMatchTheReference) {
  open(kFourChannels);
  setAll(0, {{"Used", "True"}, {"Mode", "MonitorOutput"}});
  setAll(1, {{"Used", "True"}, {"Mode", "MonitorOutput"}, {"OutputValueType", "ACT"}});
  for (const std::vector<std::string>& row : referenceRows("window")) {
    SCOPED_TRACE(row[1] + " " + row[2] + " " + row[3]);
    setAll(0, {{"OutputValueType", row[1].c_str()}, {"OutputValueWindowType", row[2].c_str()}});
    set(0, "OutputValueWindow", row[3] + " sec");
    set(1, "fullscalegain", row[5]);
    update(0);
    update(1);
    EXPECT_EQ(simulatedBar1Register(kRmsAvg), static_cast<uint32_t>(std::stoul(row[4], nullptr, 16))) << std::hex;
    EXPECT_EQ(simulatedBar1Register(kRangeAdjGain), simulatedBar1Register(kRangeAdjGain + 8)) << std::hex;
    EXPECT_EQ(simulatedBar1Register(kRmsAvg + 4), 0u);
  }
}

// After the AI pass, BAR1 0x90 enables the streams of the used
// "StreamOutput" channels at the board's AO resolution (24 bit: 01, 16 bit:
// 10 per channel).
TEST_F(Ao67xx, TheStreamingChannelsAreEnabledAtTheOutputResolution) {
  open(kFourChannels);
  for (int c : {0, 2}) setAll(c, {{"Used", "True"}, {"Mode", "StreamOutput"}});
  setAll(3, {{"Used", "False"}, {"Mode", "StreamOutput"}});
  ASSERT_EQ(setText("BoardId0/AcqProp", "ResolutionAO", "24"), 0);
  update(100000);
  EXPECT_EQ(simulatedBar1Register(0x90), 0x11u);
  ASSERT_EQ(setText("BoardId0/AcqProp", "ResolutionAO", "16"), 0);
  for (int c : {0, 2}) set(c, "Used", "False");
  set(3, "Used", "True");
  update(100000);
  EXPECT_EQ(simulatedBar1Register(0x90), 0x80u);
}

}  // namespace
}  // namespace korva_host
