// The 5212 MULTI boards open through the exports on simulated boards of
// both listed entries: the front ends, the common-mode trims, the ADC
// reset's end state, the standard variant's expanders, and the
// identification LED, read back through the simulator's queries.
#include <string>
#include <vector>

#include "multi_5212_entries.h"

namespace korva_host {
namespace {

using namespace multi_5212;

constexpr int kFrontEndExpander = 0x44;
constexpr int kCommonModeTrim = 0x5C;
constexpr int kAi0BusExpander = 0x70;
constexpr int kLedExpander = 0x74;
// The wipers the listing's EEPROM default stores as "BaseCal/AI<n>/CMR/ID0".
constexpr int kStoredTrims[kChannels] = {61, 66, 59, 70, 63, 68, 57, 72};

class Multi5212Init : public OneEntryTest {
 protected:
  static int wiper(int channel) {
    pugi::xml_document document;
    return chip(document, kCommonModeTrim, channelBus(channel))
        .child("Registers")
        .child("WiperResistance")
        .text()
        .as_int(-1);
  }
  static int showLed(int colour) { return api().SetParam_i32(0, CMD_IDLED_BOARD_ON, colour); }
  static std::uint32_t ledLines() { return expander(kLedExpander, kBaseBoardBus, "Output"); }
};

TEST_F(Multi5212Init, EachEntryOpensWithItsFrontEndsSetAndItsAdcsReset) {
  for (const Entry& entry : {kStd, kS1}) {
    SCOPED_TRACE(entry.name);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    EXPECT_EQ(simulatedBar1Register(0x140), 0x100000u);
    EXPECT_EQ(simulatedBar1Register(0x7C) & 0x80000020u, 0u) << "the reset pulse ended";
    for (int channel = 0; channel < kChannels; ++channel) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(expander(kFrontEndExpander, channelBus(channel), "Configuration"), 0u);
      // The cleared image, restored by the ADC reset with bit 20, which
      // the open's update keeps in the channel's switch word.
      EXPECT_EQ(expander(kFrontEndExpander, channelBus(channel), "Output") & 0x100000u, 0x100000u);
      EXPECT_EQ(wiper(channel), kStoredTrims[channel]);
    }
    // The standard variant's expanders: pins 4..7 of the AI0-bus PCA9554
    // inputs, its outputs low but for the CAN termination the open set
    // off (bit 3, "Termination" "False"); each channel's control field in
    // the base-board expanders 0 and 1 at 11, where the open's update puts
    // a channel that is not used (the init leaves 01), expander 3 all
    // high. The S1
    // variant leaves them as they power up (all pins inputs).
    const struct {
      int address8;
      std::string bus;
      std::uint32_t configuration, output;
    } expanders[] = {
        {kAi0BusExpander, channelBus(0), 0xF0, 0x08},
        {0x70, kBaseBoardBus, 0x00, 0xFF},
        {0x72, kBaseBoardBus, 0x00, 0xFF},
        {0x76, kBaseBoardBus, 0x00, 0xFF},
    };
    for (const auto& e : expanders) {
      SCOPED_TRACE(e.address8);
      SCOPED_TRACE(e.bus);
      EXPECT_EQ(expander(e.address8, e.bus, "Configuration"), entry.standard ? e.configuration : 0xFFu);
      if (entry.standard) {
        EXPECT_EQ(expander(e.address8, e.bus, "Output"), e.output);
      }
    }
    stop();
    EXPECT_EQ(linesWith(developerLog(), entry.standard ? "initKorva_5212MULTI(" : "initKorva_5212MULTI_A("),
              std::vector<std::string>{})
        << "every step of the open succeeded";
  }
}

TEST_F(Multi5212Init, TheLedColoursReachTheLedExpander) {
  for (const Entry& entry : {kStd, kS1}) {
    SCOPED_TRACE(entry.name);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    const struct {
      int colour;
      std::uint32_t lines;
    } cases[] = {{0, 0xC0}, {1, 0x80}, {2, 0x40}, {3, 0x00}, {1, 0x80}};
    for (const auto& c : cases) {
      EXPECT_EQ(showLed(c.colour), ERR_NONE) << c.colour;
      EXPECT_EQ(ledLines(), c.lines) << c.colour;
    }
    EXPECT_EQ(showLed(4), ERR_IDLEDBOARD_COLOR_SUPPORTED);
    EXPECT_EQ(ledLines(), 0x80u) << "an unknown colour changes nothing";
    EXPECT_EQ(api().SetParam_i32(0, CMD_IDLED_BOARD_OFF, 0), ERR_NONE);
    EXPECT_EQ(ledLines(), 0xC0u) << "off is colour 0";
    stop();
  }
}

}  // namespace
}  // namespace korva_host
