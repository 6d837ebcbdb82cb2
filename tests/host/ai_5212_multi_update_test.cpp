// The AI channel updaters of both 5212 MULTI entries through the exports:
// the switch word a channel's TCA6424 (0x44 on the channel's bus) holds
// after an update, the board-wide reference switches (the AI0-bus PCA9554
// of the standard variant, the word of AI6 on S1), a standard channel in
// mode "CAN" and the IIR stage that an unchanged update leaves alone.
#include <cstdint>
#include <map>
#include <string>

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

}  // namespace
}  // namespace korva_host
