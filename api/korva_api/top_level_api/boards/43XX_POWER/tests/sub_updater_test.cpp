// The 43xx SUB updater on a board whose BAR1 registers are recorded: the
// range, ADC mode and convert-skip lanes of all eight channels, the
// input-type word, registers not written when their read fails, the delay
// with every channel's phase, channels in "ModeOff", and the SUB module
// set once per channel update.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <tuple>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "ChannelUpdateAI_43xx_Sub.h"
#include "PowerBoardFixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

using namespace power_test;
using paramupdateai::ChannelUpdateAI_43xx_Sub;

constexpr std::uint32_t kModeOff = 55;
constexpr std::uint32_t kShort = 0, kCalSource = 1, kInput = 2, kSE = 3, kDiff = 4;

using SubUpdaterTest = PowerUpdaterTest;

TEST_F(SubUpdaterTest, RangeBitAndAdcModeLanesOfEveryChannel) {
  ChannelUpdateAI_43xx_Sub updater(0);
  const struct Case {
    int channel;
    std::uint32_t mode;
    float range;
    bool rangeBit;
    std::uint32_t modeRegister;
    int lane;
  } cases[] = {
      {5, 2, 1.0f, false, 0x314, 1},  // a mode other than 0 clears the bit whatever the range
      {6, 0, 5.0f, true, 0x314, 2},  {6, 0, 10.0f, false, 0x314, 2},
      {1, 1, 1.0f, false, 0x310, 1}, {3, 0, 0.5f, true, 0x310, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << " " << c.mode << " " << c.range);
    registers->values[0xF4] = 0x100u;  // other bits stay
    registers->values[c.modeRegister] = 0xAAAAAAAAu;
    ai(c.channel).AdcMode = c.mode;
    ai(c.channel).AmplRange = c.range;
    EXPECT_EQ(updater.updateRange(c.channel), 0);
    EXPECT_EQ(registers->values[0xF4], 0x100u | (c.rangeBit ? 1u << c.channel : 0u));
    EXPECT_EQ(updater.updateAdcMode(c.channel), 0);
    EXPECT_EQ(lane(registers->values[c.modeRegister], c.lane), c.mode);
    EXPECT_EQ(registers->values[c.modeRegister] & ~(0xFFu << (8 * c.lane)), 0xAAAAAAAAu & ~(0xFFu << (8 * c.lane)));
  }
}

TEST_F(SubUpdaterTest, ConvertSkipLanesOfEveryChannel) {
  ChannelUpdateAI_43xx_Sub updater(0);
  record().SampleRateInfo[0].SampleRate = 20000.0f;
  for (const auto& [channel, offset, at] :
       {std::tuple{7, 0x304u, 3}, std::tuple{4, 0x304u, 0}, std::tuple{2, 0x300u, 2}}) {
    SCOPED_TRACE(channel);
    ai(channel).AdcMaxSampleRate = 10000;  // 20 kHz / 10 kHz: two conversions, one skipped
    EXPECT_EQ(updater.updateAdcConvertSkip(channel), 0);
    EXPECT_EQ(lane(registers->values[offset], at), 1u);
  }
  registers->writes.clear();
  EXPECT_EQ(updater.updateAdcConvertSkip(1), 0) << "no maximum rate: nothing to do";
  EXPECT_EQ(updater.updateAdcConvertSkip(8), ERR_INVALID_CHANNEL_NO);
  EXPECT_TRUE(registers->writes.empty());
}

// A lane written from a failed read would clear the other channels' lanes.
TEST_F(SubUpdaterTest, AFailedReadWritesNothing) {
  rings().setAdcClockRate(10e6);
  record().SampleRateInfo[0].SampleRate = 20000.0f;
  for (int c = 0; c < 8; ++c) {
    ai(c).AdcMaxSampleRate = 10000;
    ai(c).AdcPhaseCompensation = 1500.0f;
    ai(c).ZeroPaddingMode = kOn;
  }
  ChannelUpdateAI_43xx_Sub updater(0);
  korva_iir::IIRFilterParams params;
  const struct Case {
    std::uint32_t offset;
    std::function<int()> step;
  } cases[] = {
      {0xF4, [&] { return updater.updateRange(2); }},
      {0x300, [&] { return updater.updateAdcConvertSkip(2); }},
      {0x304, [&] { return updater.updateAdcConvertSkip(6); }},
      {0x310, [&] { return updater.updateAdcMode(2); }},
      {0x314, [&] { return updater.updateAdcMode(6); }},
      {0x320, [&] { return updater.updateSampleDelay(2); }},
      {0x324, [&] { return updater.updateSampleDelay(6); }},
      {0x94, [&] { return updater.updateAiKorvaIIR(2, params, 1.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.offset);
    registers->failReads = {c.offset};
    registers->writes.clear();
    EXPECT_EQ(c.step(), ERR_INTERNAL_ERROR);
    EXPECT_FALSE(wrote(c.offset));
  }
}

TEST_F(SubUpdaterTest, TheInputTypeWord) {
  ChannelUpdateAI_43xx_Sub updater(0);
  for (int c = 0; c < 8; ++c) ai(c).InputType = kInput;
  std::uint32_t& word = record().UpdateState.AiChannel[2].FamilyState;
  const struct Case {
    std::uint32_t type;
    int result;
    std::uint32_t word;
  } cases[] = {
      {kDiff, 0, 0xABCC0000u},                 // bits 16..31 kept, bit 19 set, 0..15 clear
      {kInput, 0, 0xABCC0000u},                //
      {kCalSource, 0, 0xABCC0004u},            // and the channel's bit
      {kShort, 0, 0xABCC0004u},                //
      {kSE, ERR_INTERNAL_ERROR, 0xABC41234u},  // refused: the word stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    word = 0xABC41234u;
    ai(2).InputType = c.type;
    EXPECT_EQ(updater.updateInputType(2), c.result);
    EXPECT_EQ(word, c.word);
  }
  // The short and the calibration source cannot be on at once: every
  // channel hears of it, and its word is still written.
  ai(2).InputType = kInput;
  ai(0).InputType = kShort;
  ai(5).InputType = kCalSource;
  for (int c = 0; c < 8; ++c) {
    record().UpdateState.AiChannel[c].FamilyState = 0;
    EXPECT_EQ(updater.updateInputType(c), ERROR_AI_INPUTTYPE_NOT_VALID) << c;
    EXPECT_NE(record().UpdateState.AiChannel[c].FamilyState & 0x80000u, 0u) << c;
  }
}

// D = 20,000 ns - 1,500 ns phase (the POWER board would ignore channel 6's
// phase); at 10 MHz 18,500 ns are 185 samples.
TEST_F(SubUpdaterTest, TheDelayTakesEveryChannelsPhase) {
  delayBoard(6, 1500.0f);
  registers->values[0x324] = 0x11111111u;
  ChannelUpdateAI_43xx_Sub updater(0);
  const paramupdateai::SampleDelayInfo info = updater.calculateSampleDelay(6);
  EXPECT_EQ(info.result, 0);
  EXPECT_FLOAT_EQ(info.totalDelay.Val, 18500.0f);
  EXPECT_EQ(info.delaySamples, 185);
  EXPECT_EQ(updater.updateSampleDelay(6), 0);
  EXPECT_EQ(registers->values[0x324], 0x11B91111u);
}

TEST_F(SubUpdaterTest, AChannelInModeOffIsLeftAlone) {
  delayBoard(3, 1500.0f);
  ai(3).Mode = kModeOff;
  ai(3).SpecialGain = 4.0f;
  ai(3).SpecialOffset = 4.0f;
  ChannelUpdateAI_43xx_Sub updater(0);
  EXPECT_EQ(updater.updateChannel(3), 0);
  EXPECT_EQ(updater.updateDataPathDependencies(3), 0);
  EXPECT_EQ(updater.updateDigitalFilters(3), 0);
  EXPECT_TRUE(registers->writes.empty());
  const paramupdateai::SampleDelayInfo info = updater.calculateSampleDelay(3);
  EXPECT_EQ(info.totalDelay.Unit, kNoUnitCode);
  EXPECT_EQ(info.delaySamples, 0);
  EXPECT_EQ(updater.updateSpecialGain(3), 0);
  EXPECT_EQ(updater.updateSpecialOffset(3), 0);
  EXPECT_EQ(ai(3).SpecialGain, 1.0f);
  EXPECT_EQ(ai(3).SpecialOffset, 0.0f);
}

TEST_F(SubUpdaterTest, ChannelsBeyondTheLanesProgramNoFilter) {
  channels(16, {0, 9});
  ChannelUpdateAI_43xx_Sub updater(0);
  korva_iir::IIRFilterParams params;
  EXPECT_EQ(updater.updateAiKorvaIIR(9, params, 1.0), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(updater.updateAiKorvaIIR(16, params, 1.0), ERR_INVALID_CHANNEL_NO);
  EXPECT_TRUE(registers->writes.empty());
}

// Template 57 sets the current transducer's ports once per channel update,
// whichever input type the channel has (failing writes keep the cache: a
// second call would write again); the channel's other settings are still
// written.
TEST_F(SubUpdaterTest, TheSubModuleIsSetOncePerChannelUpdate) {
  const auto access = plugSubModule(4, 13);
  ChannelUpdateAI_43xx_Sub updater(0);
  for (const std::uint32_t type : {kDiff, kSE}) {
    SCOPED_TRACE(type);
    ai(4).InputType = type;
    ai(4).AdcMode = 1;
    registers->writes.clear();
    access->writes.clear();
    access->results = {ERROR_TEDS_CRC, ERROR_TEDS_CRC};
    EXPECT_EQ(updater.updateChannel(4), type == kSE ? ERR_INTERNAL_ERROR : ERROR_TEDS_CRC);
    EXPECT_EQ(access->writes.size(), 1u);
    EXPECT_TRUE(wrote(0xF4));
    EXPECT_EQ(lane(registers->values[0x314], 0), 1u);
  }
}

}  // namespace
