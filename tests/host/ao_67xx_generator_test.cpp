// The waveform generator of a simulated 67xx AO channel through the
// exports: the module nibble of 0xAF8, the ramp module's parameter words
// (as the simulator's amplitude-generator model keeps them), the gain and
// offset words, the phase increment and offset of the 5 MHz accumulator and
// the pattern base and length. The expected words are the worked values of
// the generator (sine table of 65,536 samples, 48-bit accumulator: an
// increment of 2^32 x f / 5 MHz); the ramp words of the clamped symmetries
// are floor(0xFFFFFF x 2^24 / count) in exact integers, split into a shift
// and a 24-bit mantissa.
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ao_67xx_board.h"

namespace korva_host {
namespace {

constexpr uint32_t kModule = 0xAF8;
constexpr uint32_t kIncrementLow = 0x800;
constexpr uint32_t kIncrementHigh = 0x880;
constexpr uint32_t kPhaseLow = 0x840;
constexpr uint32_t kPhaseHigh = 0x8C0;
constexpr uint32_t kGain = 0x980;
constexpr uint32_t kOffset = 0x9C0;
constexpr uint32_t kPatternLength = 0xA00;
constexpr uint32_t kPatternBase = 0xA20;
constexpr int kChannel = 2;

using Items = std::vector<std::pair<const char*, const char*>>;

class Ao67xxGenerator : public OpenAo67xxBoard {
 protected:
  // The channel "Used" in "FunctionGenerator" with `items`, then the update.
  static int play(const Items& items, const char* mode = "FunctionGenerator") {
    const std::string target = "BoardId0/AI" + std::to_string(kChannel);
    EXPECT_EQ(setText(target, "Used", "True"), 0);
    EXPECT_EQ(setText(target, "Mode", mode), 0);
    // Outside the generator the generator's items only warn that they are
    // not used.
    for (const auto& [item, value] : items) EXPECT_LE(setText(target, item, value), 0) << item << " " << value;
    return api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  }
  static uint32_t word(uint32_t base) { return simulatedBar1Register(base + 4u * kChannel); }
  static uint32_t nibble() { return (simulatedBar1Register(kModule) >> (4 * kChannel)) & 0xFu; }
  // The ramp module's parameter words of the channel, in slot order.
  static std::vector<uint32_t> rampWords() {
    const TextAnswer answer =
        getText(kSystemSim, "<aoampgenparameter board=\"0\" channel=\"" + std::to_string(kChannel) + "\"/>", 1 << 16);
    EXPECT_EQ(answer.result, 0);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(answer.text.c_str()));
    std::vector<uint32_t> words;
    for (const pugi::xpath_node& r : document.select_nodes("//register"))
      words.push_back(static_cast<uint32_t>(std::stoul(r.node().child_value(), nullptr, 16)));
    return words;
  }
};

TEST_F(Ao67xxGenerator, SineWords) {
  const struct {
    const char* name;
    Items items;
    std::map<uint32_t, uint32_t> words;
  } cases[] = {
      {"1 kHz", {{"WaveForm", "Sine"}, {"Frequency", "1000 Hz"}}, {{kIncrementLow, 0x71758E}, {kIncrementHigh, 0xD1B}}},
      {"90 deg", {{"WaveForm", "Sine"}, {"Phase", "90 deg"}}, {{kPhaseLow, 0}, {kPhaseHigh, 0x400000}}},
      {"-90 deg is 270 deg", {{"WaveForm", "Sine"}, {"Phase", "-90 deg"}}, {{kPhaseLow, 0}, {kPhaseHigh, 0xC00000}}},
      {"5 V, -1 V",
       {{"WaveForm", "Sine"}, {"Amplitude", "5 V"}, {"Offset", "-1 V"}},
       {{kGain, 0x7FFFFF}, {kOffset, 0xF33334}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(play(c.items), 0);
    for (const auto& [base, expected] : c.words) EXPECT_EQ(word(base), expected) << std::hex << base;
    EXPECT_EQ(nibble(), 0u) << "the sine table";
  }
}

TEST_F(Ao67xxGenerator, RampModuleWords) {
  const struct {
    const char* name;
    Items items;
    int result;
    std::vector<uint32_t> words;
  } cases[] = {
      // The listing's default symmetry, 50 %, when the host sets none: the
      // first case, so no earlier case has set one.
      {"triangle by default", {{"WaveForm", "Triangle"}}, 0, {0x8201, 0x800000, 0xFFFFFF, 0x800000}},
      {"square 25 %", {{"WaveForm", "Square"}, {"DutyCycle", "25 %"}}, 0, {0, 0x400000}},
      {"square 100 % is capped", {{"WaveForm", "Square"}, {"DutyCycle", "100 %"}}, 0, {0, 0xFFFFFF}},
      {"triangle 50 %", {{"WaveForm", "Triangle"}, {"Symmetry", "50 %"}}, 0, {0x8201, 0x800000, 0xFFFFFF, 0x800000}},
      {"triangle 25 %", {{"WaveForm", "Triangle"}, {"Symmetry", "25 %"}}, 0, {0x8102, 0x400000, 0xFFFFFF, 0xAAAAAA}},
      // A rise or fall below 65,536 steps has no 32-bit increment: it is
      // lengthened to 65,536 steps, and the host is told.
      {"triangle 0.1 %",
       {{"WaveForm", "Triangle"}, {"Symmetry", "0.1 %"}},
       WARNING_AO_SYMMETRY_TOO_LOW,
       {0x8108, 0x10000, 0xFFFFFF, 0x808080}},
      {"triangle 100 %",
       {{"WaveForm", "Triangle"}, {"Symmetry", "100 %"}},
       WARNING_AO_SYMMETRY_TOO_HIGH,
       {0x8801, 0xFEFFFF, 0x808080, 0xFFFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(play(c.items), c.result);
    std::vector<uint32_t> words = rampWords();
    if (c.words.size() == 2 && words.size() == 4) words.resize(2);  // the square's two words
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(nibble(), 1u) << "the ramp module";
  }
}

TEST_F(Ao67xxGenerator, AChannelOutsideTheGeneratorLeavesItsRegisters) {
  EXPECT_EQ(play({{"WaveForm", "Triangle"}, {"Frequency", "1000 Hz"}, {"Amplitude", "5 V"}}, "ConstOutput"), 0);
  for (uint32_t base :
       {kIncrementLow, kIncrementHigh, kPhaseLow, kPhaseHigh, kGain, kOffset, kPatternLength, kPatternBase})
    EXPECT_EQ(word(base), 0u) << std::hex << base;
  EXPECT_EQ(simulatedBar1Register(kModule), 0u);
  EXPECT_EQ(rampWords(), std::vector<uint32_t>{});
}

// A pattern nobody uploaded has no samples: length and increment 0, the
// slot's base a quarter of the 65,536-sample pattern memory.
TEST_F(Ao67xxGenerator, APatternBeforeItsUpload) {
  EXPECT_EQ(play({{"WaveForm", "PATTERN1"}, {"Frequency", "1000 Hz"}}), 0);
  EXPECT_EQ(word(kPatternLength), 0u);
  EXPECT_EQ(word(kPatternBase), 16384u);
  EXPECT_EQ(word(kIncrementLow), 0u);
  EXPECT_EQ(word(kIncrementHigh), 0u);
  EXPECT_EQ(nibble(), 2u) << "the pattern memory";
}

// Signed 24-bit samples spread over the whole span: a negative one keeps
// its sign bits above bit 23 until the memory takes its low 24 bits.
int32_t sample(int i, uint32_t seed) { return static_cast<int32_t>((seed + 104729u * i) % 16777216u) - 8388608; }

std::string patternText(int count, uint32_t seed) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(sample(i, seed)) + ";";
  return text;
}

// The pattern memory's words from `first` on, as the simulator holds them.
std::vector<uint32_t> patternMemory(uint32_t first, uint32_t count) {
  const TextAnswer answer =
      getText(kSystemSim, "<aoampgenparameter board=\"0\" channel=\"0\" include_lut=\"true\"/>", 1 << 23);
  EXPECT_EQ(answer.result, 0);
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str()));
  std::vector<uint32_t> words;
  for (const pugi::xpath_node& w : document.select_nodes("//data_word")) {
    const auto offset = static_cast<uint32_t>(std::stoul(w.node().attribute("offset").value(), nullptr, 16));
    if (offset >= first && offset < first + count)
      words.push_back(static_cast<uint32_t>(std::stoul(w.node().child_value(), nullptr, 16)));
  }
  return words;
}

std::vector<uint32_t> expectedSamples(int count, uint32_t seed) {
  std::vector<uint32_t> samples;
  for (int i = 0; i < count; ++i) samples.push_back(static_cast<uint32_t>(sample(i, seed)) & 0xFFFFFFu);
  return samples;
}

TEST_F(Ao67xxGenerator, AnUploadedPatternIsPlayedFromItsSlot) {
  ASSERT_EQ(play({{"WaveForm", "PATTERN1"}, {"Frequency", "1000 Hz"}}), 0);
  ASSERT_EQ(setText("BoardId0/FGenProperties", "lookupcsv1", patternText(1000, 5)), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AO_PATTERN, 1), 0);
  EXPECT_EQ(patternMemory(16384, 1000), expectedSamples(1000, 5));
  EXPECT_EQ(patternMemory(0, 16384), std::vector<uint32_t>(16384, 0u)) << "slot 0 untouched";
  // The upload updated the channel: 1000 samples from 16384, at 1 kHz an
  // increment of 2^32 x 1000 / 5 MHz x 1000 (W 48, M 65,536).
  EXPECT_EQ(word(kPatternLength), 1000u);
  EXPECT_EQ(word(kPatternBase), 16384u);
  EXPECT_EQ(nibble(), 2u);
  const uint64_t increment = (uint64_t{1} << 32) * 1000u / 5000u;
  EXPECT_EQ(word(kIncrementLow), increment & 0xFFFFFFu);
  EXPECT_EQ(word(kIncrementHigh), increment >> 24);
}

// All four slots in order: one too long for its 16,384 samples costs
// 100010 and leaves its memory; the others are uploaded.
TEST_F(Ao67xxGenerator, AnOversizedSlotFailsAlone) {
  const int lengths[] = {10, 20, 16385, 30};
  for (int t = 0; t < 4; ++t)
    ASSERT_EQ(setText("BoardId0/FGenProperties", "lookupcsv" + std::to_string(t), patternText(lengths[t], 100u * t)),
              0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AO_PATTERN, 100000), ERR_INTERNAL_ERROR);
  for (int t : {0, 1, 3})
    EXPECT_EQ(patternMemory(16384u * t, lengths[t]), expectedSamples(lengths[t], 100u * t)) << "slot " << t;
  EXPECT_EQ(patternMemory(32768, 16384), std::vector<uint32_t>(16384, 0u)) << "slot 2";
  // The update of everything uploads the patterns again: slot 2 is still
  // too long.
  EXPECT_EQ(play({{"WaveForm", "PATTERN2"}}), ERR_INTERNAL_ERROR);
  EXPECT_EQ(word(kPatternLength), 0u) << "slot 2 has no written length";
}

}  // namespace
}  // namespace korva_host
