// The counter register words, field by field, from a register's previous
// contents and a channel's settings; the threshold register levels and DAC
// codes against exact arithmetic.
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cmath>
#include <cstdint>

#include "BoardProp.h"
#include "ParamUpdateChannelCnt.h"

namespace {

using Rational = boost::rational<std::int64_t>;

std::uint32_t bits(std::uint32_t word, int low, int count) { return (word >> low) & ((1u << count) - 1); }

TEST(CounterRegisters, AddressesFollowTheArchetype) {
  const struct {
    std::int32_t archetype;
    int channel;
    std::uint32_t sel, mode;
  } cases[] = {{18, 5, 0x4024, 0x4064},
               {18, 3, 0x400C, 0x404C},
               {10, 5, 0x4014, 0x4054},
               {0, 0, 0x4000, 0x4040},
               {18, 15, 0x404C, 0x408C}};
  for (const auto& c : cases) {
    const CntRegisterAddresses at = cntRegisterAddresses(c.archetype, c.channel);
    EXPECT_EQ(at.sel, c.sel) << c.archetype << "/" << c.channel;
    EXPECT_EQ(at.mode, c.mode) << c.archetype << "/" << c.channel;
  }
}

TEST(CounterRegisters, FilterCodes) {
  const struct {
    float value;
    std::uint32_t code;
  } cases[] = {{0.1f, 1},          {0.2f, 2},          {0.5f, 3},    {1.0f, 4}, {5.0f, 5},
               {10.0f, 6},         {100.0f, 7},        {0.3f, 0},    {0.0f, 0}, {2147480064.0f, 0},
               {2147482624.0f, 0}, {std::nanf(""), 0}, {-1.0e30f, 0}};
  for (const auto& c : cases) EXPECT_EQ(cntFilterCode(c.value), c.code) << c.value;
}

TEST(CounterRegisters, SelectWordPlacesTheInputsAndKeepsTheEnablesWhileAcquiring) {
  BOARD_CNT_CHANNEL_PROP r;
  r.Used = 1;
  r.UsedSub = 0;
  const CntInputSelectors inputs{0x80, 0xC1, 0x82};
  const std::uint32_t idle = composeCntSel(0xF8FFFFFFu, r, inputs, false);
  EXPECT_EQ(bits(idle, 16, 8), 0x80u);
  EXPECT_EQ(bits(idle, 8, 8), 0x82u);
  EXPECT_EQ(bits(idle, 0, 8), 0xC1u);
  EXPECT_EQ(bits(idle, 26, 2), 1u);
  EXPECT_EQ(idle & 0xF3000000u, 0xF0000000u) << "bits 24, 25 and 28..31 as read";
  const std::uint32_t running = composeCntSel(0x08000000u, r, inputs, true);
  EXPECT_EQ(bits(running, 26, 2), 2u) << "the enables as the hardware has them";
}

TEST(CounterRegisters, ModeWordFields) {
  const auto with = [](auto change) {
    BOARD_CNT_CHANNEL_PROP r;
    change(r);
    return r;
  };
  const struct {
    const char* name;
    std::uint32_t read;
    BOARD_CNT_CHANNEL_PROP record;
    int low, count;
    std::uint32_t expected;
  } cases[] = {
      {"Period repeating", 0, with([](auto& r) { r.Mode = 3, r.RepeatLastVal = 1; }), 2, 4, 7},
      {"Period", 0, with([](auto& r) { r.Mode = 3; }), 2, 4, 6},
      {"PulseWidth repeating", 0, with([](auto& r) { r.Mode = 4, r.RepeatLastVal = 1; }), 2, 4, 5},
      {"TwoPulseEdgeSep", 0, with([](auto& r) { r.Mode = 5; }), 2, 4, 8},
      {"Events on signal", 0, with([](auto& r) { r.Mode = 1, r.Reset = 3; }), 2, 4, 14},
      {"GatedEvents", 0, with([](auto& r) { r.Mode = 2; }), 2, 4, 15},
      {"Up/Down", 0, with([](auto& r) { r.Mode = 7; }), 1, 5, 0x1F},
      {"unknown mode", 0x3C, with([](auto& r) { r.Mode = 9; }), 1, 5, 0},
      {"Encoder X4", 0, with([](auto& r) { r.Mode = 6, r.EncoderMode = 2, r.Reset = 3, r.EncoderReset = 0x11; }), 2, 7,
       2 | 0x7 << 4},
      {"Encoder A-Up/B-Down", 0, with([](auto& r) { r.Mode = 6, r.EncoderMode = 3; }), 2, 4, 3},
      {"encoder reset A_Low and B_Low after A_High and B_High", 0x1C0,
       with([](auto& r) { r.Mode = 6, r.Reset = 3, r.EncoderReset = 0; }), 6, 3, 1},
      {"encoder reset not on signal", 0x1C0, with([](auto& r) { r.Mode = 6, r.Reset = 1; }), 6, 3, 0},
      {"other modes keep bits 6..8", 0x1C0, with([](auto& r) { r.Mode = 1; }), 6, 3, 7},
      {"count down after count up", 0x1, with([](auto& r) { r.CountDown = 1; }), 0, 1, 0},
      {"count up", 0, with([](auto& r) { r.CountDown = 0; }), 0, 1, 1},
      {"reset True", 0x2000, with([](auto& r) { r.Reset = 1; }), 13, 2, 2},
      {"reset OnReStart", 0x4000, with([](auto& r) { r.Reset = 2; }), 13, 2, 1},
      {"filter A", 0, with([](auto& r) { r.FilterA = 5.0f, r.FilterB = 0.2f, r.FilterZ = 100.0f; }), 22, 3, 5},
      {"filter B", 0, with([](auto& r) { r.FilterA = 5.0f, r.FilterB = 0.2f, r.FilterZ = 100.0f; }), 16, 3, 2},
      {"filter Z", 0, with([](auto& r) { r.FilterA = 5.0f, r.FilterB = 0.2f, r.FilterZ = 100.0f; }), 19, 3, 7},
      {"filters with the sub-counter: bits 18, 19 cleared", 0,
       with([](auto& r) { r.UsedSub = 1, r.FilterB = 100.0f, r.FilterZ = 100.0f; }), 16, 6, 0x33},
      {"sub-counter fields replace what was read", 0x1E00,
       with([](auto& r) { r.UsedSub = 1, r.ModeSub = 0, r.InputSub = 0; }), 9, 4, 0x1},
      {"sub-counter Auto in Period", 0, with([](auto& r) { r.UsedSub = 1, r.Mode = 3, r.ModeSub = 2, r.InputSub = 3; }),
       9, 4, 0x2 | 0x2 << 2},
      {"sub-counter Auto in Encoder", 0, with([](auto& r) { r.UsedSub = 1, r.Mode = 6, r.InputSub = 3; }), 9, 2, 3},
      {"no sub-counter: 11..12 cleared, 9..10 kept", 0x1E00, with([](auto& r) { r.UsedSub = 0; }), 9, 4, 0x3},
      {"bits 15 and 25..31 as read", 0xFE008000u, with([](auto& r) { r.Mode = 1; }), 25, 7, 0x7F},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(composeCntMode(c.read, c.record), c.low, c.count), c.expected) << c.name;
}

TEST(CounterThresholds, RegisterLevelsAreTheExactLineLimitedToTheFullScale) {
  const std::int64_t full = 2147483647;
  const struct {
    float percent;
    Rational exact;  // the level used
    std::uint32_t expected;
  } cases[] = {{87.5f, Rational(175, 2), 0x5FFFFFFFu},
               {62.5f, Rational(125, 2), 0x1FFFFFFFu},
               {50.0f, 50, 0},
               {150.0f, 100, 0x7FFFFFFFu},
               {100.0f, 100, 0x7FFFFFFFu},
               {0.0f, 0, 0x80000001u},
               {-20.0f, 0, 0x80000001u},
               {12.5f, Rational(25, 2), 0xA0000001u}};
  for (const auto& c : cases) {
    const Rational value = c.exact / 50 * full - full;
    const std::int64_t truncated = value.numerator() / value.denominator();
    EXPECT_EQ(static_cast<std::uint32_t>(truncated), c.expected) << c.percent;
    EXPECT_EQ(cntThresholdRegisterValue(c.percent), c.expected) << c.percent;
  }
}

TEST(CounterThresholds, DacCodesAreLimitedAndMasked) {
  const struct {
    int code, expected;
  } cases[] = {{2000, 2000}, {4000, 4000}, {0x1234, 0x1230}, {-5, 0}, {0x10000, 0xFFF0}, {0xFFFF, 0xFFF0}};
  for (const auto& c : cases) EXPECT_EQ(cntDacCode(c.code), c.expected) << c.code;
}

}  // namespace
