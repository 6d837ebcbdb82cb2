// The AI channel updaters of both 5212 MULTI entries through the exports:
// the switch word a channel's TCA6424 (0x44 on the channel's bus) holds
// after an update, the board-wide reference switches (the AI0-bus PCA9554
// of the standard variant, the word of AI6 on S1), a standard channel in
// mode "CAN" and the IIR stage that an unchanged update leaves alone.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "acquired_channels.h"
#include "multi_5212_entries.h"

namespace korva_host {
namespace {

using namespace multi_5212;

constexpr int kFrontEnd = 0x44;
constexpr int kBaseExpander = 0x70;

void set(int channel, const std::string& item, const std::string& value) {
  EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0) << channel << " " << item << " " << value;
}

class Multi5212Update : public OneEntryTest {
 protected:
  void openUsed(const Entry& entry) {
    ASSERT_NO_FATAL_FAILURE(open(entry));
    for (int c = 0; c < kChannels; ++c) set(c, "Used", "True");
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  }
  static std::uint32_t word(int channel) { return expander(kFrontEnd, channelBus(channel), "Output"); }
  static std::uint32_t baseByte() { return expander(kBaseExpander, channelBus(0), "Output"); }
  void expectWords(const Entry& entry);
  void expectReferenceRoutes(const Entry& entry);
};

// The fixed part of a used "Voltage"/"DIFF" channel's word with its
// supply at the default 0 V: STD bits 0..3 and 20, and bit 22 for DAC A
// below 27 V; S1 bits 20 and 21 ("Voltage"), and bit 1 for DAC A below
// 27 V; both the input switches 0x8800. The current limit's table has tag
// 0, so bit 12 stays clear.
constexpr std::uint32_t kStdFixed = 0x50000F | 0x8800;
constexpr std::uint32_t kS1Fixed = 0x300002 | 0x8800;

// Range, low-pass and high-pass settings of AI3 and the word they give.
void Multi5212Update::expectWords(const Entry& entry) {
  const struct {
    const char* range;
    std::uint32_t rangeBits;
    const char* lowPass;
    std::uint32_t lowPassBits;
    const char* highPass;
    std::uint32_t highPassBit;  // standard variant only
  } cases[] = {
      {"0.005", 0x0000 | 0x2000, "1000", 1u << 17, "0", 0},
      {"0.01", 0x2000, "10000", 1u << 16, "1", 1u << 8},
      {"0.02", 0x4000, "100000", 0, "0", 0},
      {"0.05", 0x0410, "1000", 1u << 17, "0", 0},
      {"0.1", 0x0410, "10000", 1u << 16, "0", 0},
      {"0.2", 0x2410, "1000", 1u << 17, "0", 0},
      {"0.5", 0x2410, "1000", 1u << 17, "1", 1u << 8},
      {"1", 0x4410, "1000", 1u << 17, "0", 0},
      {"2", 0x4410, "100000", 0, "0", 0},
      {"5", 0x6410, "1000", 1u << 17, "0", 0},
      {"10", 0x6410, "10000", 1u << 16, "0", 0},
      {"100", 0x6410, "1000", 1u << 17, "0", 0},
  };
  {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.range) + " V, low-pass " + c.lowPass + ", high-pass " + c.highPass);
      set(3, "range", std::string(c.range) + " V");
      set(3, "lpfilter_val", c.lowPass);
      if (entry.standard) set(3, "hpfilter_val", c.highPass);
      ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 3), 0);
      const std::uint32_t expected = entry.standard ? kStdFixed | c.rangeBits | c.lowPassBits | c.highPassBit
                                                    : kS1Fixed | c.rangeBits | c.lowPassBits;
      EXPECT_EQ(word(3), expected) << std::hex << word(3);
    }
  }
}

TEST_F(Multi5212Update, TheStandardWordCarriesRangeFiltersAndInput) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kStd));
  expectWords(kStd);
}

TEST_F(Multi5212Update, TheS1WordCarriesRangeAndLowPass) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kS1));
  expectWords(kS1);
}

// The board-wide reference route: the standard variant switches it on the
// AI0-bus PCA9554 (bit 0 calibration source, bit 1 external reference),
// S1 in the word of AI6 (bits 22 and 23, no other channel's word). Two
// routes at once are reported on every channel and in the finalize step,
// the settings still go out, and neither route is switched.
void Multi5212Update::expectReferenceRoutes(const Entry& entry) {
  const struct {
    const char* name;
    const char* ai1;
    const char* ai4;
    int result;
    std::uint32_t stdBits;  // of the AI0-bus byte
    std::uint32_t s1Bits;   // of the AI6 word
  } cases[] = {
      {"CalSource alone", "CalSource", "DIFF", 0, 0x01, 1u << 22},
      {"ExtRef alone", "DIFF", "ExtRef", 0, 0x02, 1u << 23},
      {"Short and CalSource", "Short", "CalSource", ERROR_AI_INPUTTYPE_NOT_VALID, 0, 0},
      {"neither", "DIFF", "DIFF", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set(1, "InputType", c.ai1);
    set(4, "InputType", c.ai4);
    set(1, "range", "5 V");
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), c.result);
    EXPECT_EQ(word(1) & 0x6410u, 0x6410u) << "the settings still written";
    if (entry.standard) {
      EXPECT_EQ(baseByte() & 0x07u, c.stdBits);
    } else {
      EXPECT_EQ(word(6) & 0xC00000u, c.s1Bits);
      for (int channel : {0, 1, 4, 7}) EXPECT_EQ(word(channel) & 0xC00000u, 0u) << "AI" << channel;
    }
  }
}

TEST_F(Multi5212Update, TheStandardReferenceRouteIsOnTheAi0Expander) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kStd));
  expectReferenceRoutes(kStd);
}

TEST_F(Multi5212Update, TheS1ReferenceRouteIsInTheWordOfAi6) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kS1));
  expectReferenceRoutes(kS1);
}

// A standard channel in mode "CAN": the fixed word, its control field 00,
// bit 2 of the AI0-bus byte for AI0, and the termination kept by the
// update and switched by the CAN update. Unused channels rest at 11, used
// ones at 01 (the base-board expander at 0x70 holds the even channels, two
// bits each from AI0 up, the one at 0x72 the odd ones).
TEST_F(Multi5212Update, AStandardChannelServesTheCanBus) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kStd));
  set(0, "Mode", "CAN");
  set(2, "Used", "False");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(word(0), 0x60880Fu);
  EXPECT_EQ(baseByte() & 0x04u, 0x04u);
  const std::uint32_t even = expander(0x70, kBaseBoardBus, "Output");
  EXPECT_EQ(even & 0x03u, 0x00u) << "AI0 in mode CAN";
  EXPECT_EQ((even >> 2) & 0x03u, 0x03u) << "AI2 not used";
  EXPECT_EQ(expander(0x72, kBaseBoardBus, "Output") & 0x03u, 0x01u) << "AI1 used";
  for (const auto& [termination, bit] : {std::pair{"True", 0u}, std::pair{"False", 0x08u}}) {
    SCOPED_TRACE(termination);
    ASSERT_EQ(setText("BoardId0/CAN0", "Termination", termination), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 100000), ERR_NONE);
    EXPECT_EQ(baseByte() & 0x0Fu, 0x04u | bit) << "bits 0..2 as the update left them";
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    EXPECT_EQ(baseByte() & 0x08u, bit) << "the update keeps the termination";
  }
}

// An update that changes nothing writes no IIR register; after the board
// reset the stage is written again.
TEST_F(Multi5212Update, AnUnchangedIirStageIsWrittenOnceUntilTheBoardReset) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kS1));
  set(1, "iirfilter_val", "1000");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 1), 0);
  const std::map<std::string, std::string> written = iirCapture(1, 0x2F0);
  ASSERT_FALSE(written.empty());
  for (const auto& [offset, value] : {std::pair{0x2F0u, 2}, std::pair{0x210u, 0x5A5A5A5A}, std::pair{0x2F0u, 0}})
    ASSERT_EQ(api().SetParam_i32(0, bar1Register(offset), value), 0);
  const std::map<std::string, std::string> other = iirCapture(1, 0x2F0);
  ASSERT_NE(other, written);
  set(1, "Used", "True");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 1), 0);
  EXPECT_EQ(iirCapture(1, 0x2F0), other) << "nothing changed, nothing written";
  ASSERT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), 0);
  set(1, "Used", "True");
  set(1, "iirfilter_val", "1000");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 1), 0);
  EXPECT_EQ(iirCapture(1, 0x2F0), written);
}

TEST_F(Multi5212Update, TheStandardBoardAcquires) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kStd));
  expectEveryChannelAcquires(kChannels);
}

TEST_F(Multi5212Update, TheS1BoardAcquires) {
  ASSERT_NO_FATAL_FAILURE(openUsed(kS1));
  expectEveryChannelAcquires(kChannels);
}

}  // namespace
}  // namespace korva_host
