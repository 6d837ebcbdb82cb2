// The counter tables of the 43XX_MULTI boards: which source selects what
// on which channel, and the registers an analog counter source's levels go
// to; the counter strategy that hands them out, and the one CAN channel of
// the termination updater.
#include <gtest/gtest.h>

#include <optional>

#include "ApiErrorCodes.h"
#include "BoardUpdaters43xxMulti.h"
#include "CounterTables43xxMulti.h"

namespace {

using namespace param_update_cnt;

// The selector entry of a source; nullopt when the table has none.
std::optional<std::uint16_t> entry(const SourceSelectMap& map, std::uint32_t source) {
  const auto it = map.find(source);
  return it == map.end() ? std::nullopt : std::optional<std::uint16_t>(it->second);
}

TEST(CounterTables43xxMulti, TheAnalogInputsSelectCrosswiseOnTheTwoChannels) {
  const struct {
    std::uint32_t source;
    std::optional<std::uint16_t> channel0, channel1;
  } cases[] = {
      {27, 0x0000, 0x0003},                // "Input_AI3"
      {29, 0x0000, 0x0003},                // "Input_AI7"
      {28, 0x0003, 0x0000},                // "Input_AI4"
      {30, 0x0003, 0x0000},                // "Input_AI8"
      {12, 0x0140, 0x0140},                // "AcqStart", alone
      {240, 0x0100, 0x0100},               // alone: selects 0
      {kCntNotSupported, 0x0140, 0x0140},  // the marker: fixed high
      {14, 0x000E, 0x000E},                // "ACQ_CLK"
      {31, 0x0013, 0x0013},                // "50MHz"
      {10, std::nullopt, std::nullopt},    // "AUX": not on the board
      {20, std::nullopt, std::nullopt},    // "Input_A"
      {1, std::nullopt, std::nullopt},     // "Trig0"
  };
  const SourceSelectMap channel0 = sourceMapHSMulti(0), channel1 = sourceMapHSMulti(1);
  EXPECT_EQ(channel0.size(), 9u);
  EXPECT_EQ(channel1.size(), 9u);
  for (const auto& c : cases) {
    EXPECT_EQ(entry(channel0, c.source), c.channel0) << c.source;
    EXPECT_EQ(entry(channel1, c.source), c.channel1) << c.source;
  }
  for (int channel : {-1, 2, 3, 15}) EXPECT_TRUE(sourceMapHSMulti(channel).empty()) << channel;
}

TEST(CounterTables43xxMulti, AnAnalogSourceNamesItsTwoLevelRegisters) {
  const AnalogCounterInputMap& inputs = analogCounterInputsHSMulti();
  EXPECT_EQ(inputs.size(), 4u);
  using Registers = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(inputs.at("Input_AI3"), (Registers{0x4B0, 0x4B4}));
  EXPECT_EQ(inputs.at("Input_AI7"), (Registers{0x4B0, 0x4B4}));
  EXPECT_EQ(inputs.at("Input_AI4"), (Registers{0x4C0, 0x4C4}));
  EXPECT_EQ(inputs.at("Input_AI8"), (Registers{0x4C0, 0x4C4}));
  EXPECT_EQ(inputs.count("Input_AI1"), 0u);
}

// The lookups by name answer from that table; any other name, also one
// that differs only in case or by a blank, is none (0xFFFF).
TEST(CounterTables43xxMulti, TheLookupsByNameAnswerFromTheTable) {
  const struct {
    const char* name;
    bool analog;
    std::uint32_t first, second;
  } cases[] = {
      {"Input_AI3", true, 0x4B0, 0x4B4},     {"Input_AI7", true, 0x4B0, 0x4B4},    {"Input_AI4", true, 0x4C0, 0x4C4},
      {"Input_AI8", true, 0x4C0, 0x4C4},     {"Input_AI1", false, 0xFFFF, 0xFFFF}, {"input_ai3", false, 0xFFFF, 0xFFFF},
      {"Input_AI3 ", false, 0xFFFF, 0xFFFF}, {"", false, 0xFFFF, 0xFFFF},          {"ACQ_CLK", false, 0xFFFF, 0xFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isAnalogCntInput(c.name), c.analog) << c.name;
    EXPECT_EQ(getAnalogCntInputFirstReg(c.name), c.first) << c.name;
    EXPECT_EQ(getAnalogCntInputSecondReg(c.name), c.second) << c.name;
  }
}

TEST(CounterUpdater43xxMulti, TheStrategyHandsOutTheFamilysTables) {
  const ChannelUpdateCntHSMulti strategy(0);
  for (int channel : {0, 1}) EXPECT_EQ(strategy.getSourceSelectMap(channel), sourceMapHSMulti(channel)) << channel;
  EXPECT_TRUE(strategy.getSourceSelectMap(2).empty()) << "counter 2: every input selects 0";
  EXPECT_EQ(strategy.getInvertSelectMap(), (InvertSelectMap{{0, 0x80}, {1, 0xC0}, {kCntNotSupported, 0xC0}}));
  EXPECT_EQ(&strategy.levelRegisters(), &analogCounterInputsHSMulti());
}

TEST(CanTermination43xxMulti, OnlyChannelZeroHasATermination) {
  param_update_can::KorvaHighSpeedMulti termination;
  for (int channel : {1, 2, -1}) EXPECT_EQ(termination.updateTermination(0, channel), ERR_CAN_CHANNEL_NOT_VALID);
}

}  // namespace
