// The 43xx POWER AI updater on a board whose BAR1 registers are recorded:
// the range bit, ADC mode and convert-skip lanes, zero padding and sample
// delay with the numbers worked out by hand in each case, the registers
// that are not written when a read fails or a rate is missing, the SUB
// module templates, and the trim and channel helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "ChannelUpdateAI_43xx_Power.h"
#include "ChannelUpdateAI_43xx_Power_V2.h"
#include "KorvaBackends.h"
#include "PowerBoardFixture.h"
#include "PowerFamilyHelpers.h"

namespace {

using namespace power_test;

using paramupdateai::ChannelUpdateAI_43xx_Power;

// Without oversampling, the conversions per sample are the sample rate over the maximum ADC rate.
// With oversampling the ADC clock is divided instead, so the rows with a rate of 0 still give 11
// or 12. The answer 0 means that no usable count exists, and callers must not go on with it. In
// the last row the quotient overflows a double, which has no int value to convert to.
TEST(PowerAdcDecimation, ConversionsPerSampleFromTheRates) {
  const struct Case {
    double rate, adcMax, clock;
    bool oversampling, oneMHz;
    int n;
  } cases[] = {
      {20000, 10000, 0, false, false, 2},   // 20 kHz / 10 kHz
      {10000, 10000, 0, false, false, 1},   // one conversion a sample
      {0, 1000000, 11e6, true, true, 12},   // 11 conversions, k = 3: 11/3 not whole, so 12
      {0, 1000000, 12e6, true, true, 12},   // 12, k = 3: whole
      {0, 1000000, 11e6, true, false, 11},  // no 1 MHz rule
      {20000, 0, 10e6, false, false, 0},    // no maximum rate
      {20000, 0, 10e6, true, true, 0},      // no maximum rate, oversampling
      {20000, 1000000, 0, true, true, 0},   // no ADC clock
      {20000, 1000000, -5, true, true, 0},  // no ADC clock
      {3e300, 1e-300, 0, false, false, 0},  // no int
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.adcMax << " " << c.clock);
    EXPECT_EQ(paramupdateai::calculateAdcDecimation(c.rate, c.adcMax, c.clock, c.oversampling, c.oneMHz), c.n);
  }
}

TEST(PowerChannelHelpers, ExpanderChannelsAndTheirPorts) {
  // The ports run against the channel order: channel 4 is on port 3, channel 5 on port 2 and
  // channel 7 on port 0, that is 7 minus the channel.
  const paramupdateai::PowerChannelMuxPort four = paramupdateai::getPowerChannelMuxPort(4);
  EXPECT_EQ(four.address, 0xE0);
  EXPECT_EQ(four.busMask, 0x40000);
  EXPECT_EQ(four.port, 3);
  EXPECT_EQ(paramupdateai::getPowerChannelMuxPort(7).port, 0);
  EXPECT_EQ(paramupdateai::muxPortOfChannel(5), 2u);
  // The parameter is unsigned, so -1 arrives as the largest unsigned value. The check therefore
  // needs an upper bound as well as the lower one, or -1 would count as an expander channel.
  for (const auto& [channel, expander] :
       std::vector<std::pair<int, bool>>{{-1, false}, {0, false}, {3, false}, {4, true}, {7, true}, {8, false}})
    EXPECT_EQ(paramupdateai::isExpanderChannel(static_cast<unsigned>(channel)), expander) << channel;
}

// Cmr puts the first value in bits 4..7 and the second in bits 12..15, so 0x7777 with 3 and 12
// becomes 0xC737. Capacitance uses bits 0..3 and 8..11, which gives 0x7C73. The 0x1FFFF rows show
// that bits above the sixteenth survive too.
TEST(PowerTrims, TheFormsRewriteOnlyTheirNibbles) {
  using paramupdateai::PowerTrimForm;
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0x7777, PowerTrimForm::Cmr, 3, 12), 0xC737u);
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0x7777, PowerTrimForm::Capacitance, 3, 12), 0x7C73u);
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0x1FFFF, PowerTrimForm::Cmr, 0, 0), 0x10F0Fu);
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0x1FFFF, PowerTrimForm::Capacitance, 0, 0), 0x1F0F0u);
  // Only the low four bits of a value count.
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0, PowerTrimForm::Cmr, 0x13, 0x21), 0x1030u);
}

// A number outside 0..15 is clamped to the nearer end and reported as a warning, not as an error.
// A missing or empty node gives the default 7 with status 0. Text that is no number also gives 7,
// but with an error, so a caller has to look at the status to tell the two apart.
TEST(PowerTrims, CmrNodeTexts) {
  const struct Case {
    const char* text;  // nullptr: no node
    int value, status;
  } cases[] = {
      {"20", 15, WARNING_AI_CAL_CMR_ADJUSTED},
      {"-3", 0, WARNING_AI_CAL_CMR_ADJUSTED},
      {"-124111", 0, WARNING_AI_CAL_CMR_ADJUSTED},
      {"+5", 5, 0},
      {"15", 15, 0},
      {nullptr, 7, 0},
      {"", 7, 0},
      {"1a", 7, ERR_INTERNAL_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no node)");
    pugi::xml_document document;
    // A default-constructed node is pugixml's null handle and stands for the missing node. With
    // the text "" the node does exist and is merely empty.
    pugi::xml_node node;
    if (c.text) {
      node = document.append_child("ID0");
      node.text().set(c.text);
    }
    // Starting from 1 shows that the call sets the status itself, also where 0 is expected.
    int status = 1;
    EXPECT_EQ(paramupdateai::readCmrTrimNibble(node, status), c.value);
    EXPECT_EQ(status, c.status);
  }
}

// The bit is set for the ranges 1 and 5 and clear for 10, but only in ADC mode 0 or on a channel
// without ADC modes. Mode 1 keeps it clear even at range 1.
TEST_F(PowerUpdaterTest, TheRangeBitFollowsTheAdcModeAndTheRange) {
  const struct Case {
    std::uint32_t mode;
    float range;
    bool set;
  } cases[] = {{0, 5.0f, true}, {0, 1.0f, true}, {0, 10.0f, false}, {1, 1.0f, false}, {kNotSupported, 5.0f, true}};
  ChannelUpdateAI_43xx_Power updater(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.range);
    registers->values[0xF4] = 0xF0u;  // other bits stay
    ai(2).AdcMode = c.mode;
    ai(2).AmplRange = c.range;
    EXPECT_EQ(updater.updateRange(2), 0);
    // The index 0xF4 is the register's offset, while the expected 0xF4 is its content: channel 2
    // owns bit 2, and 0xF0 | 0x4 = 0xF4.
    EXPECT_EQ(registers->values[0xF4], c.set ? 0xF4u : 0xF0u);
  }
}

// Both registers are shared by several channels and changed by read, modify, write. After a failed
// read the other channels' bits are unknown, so writing anything would overwrite their settings.
TEST_F(PowerUpdaterTest, AFailedReadWritesNothingAndAFailedWriteIsReported) {
  ChannelUpdateAI_43xx_Power updater(0);
  registers->values[0xF4] = 0xF0u;
  registers->values[0x310] = 0x11223344u;
  registers->failReads = {0xF4, 0x310};
  EXPECT_EQ(updater.updateRange(1), ERR_INTERNAL_ERROR);
  // A supported mode is needed here, because an unsupported one makes updateAdcMode return 0
  // without using the register.
  ai(1).AdcMode = 1;
  EXPECT_EQ(updater.updateAdcMode(1), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(wrote(0xF4));
  EXPECT_FALSE(wrote(0x310));
  registers->failReads.clear();
  // Reads work again from here on, so the next two errors come from the write of 0x310 alone.
  registers->failWrites = {0x310};
  EXPECT_EQ(updater.updateAdcMode(1), ERR_INTERNAL_ERROR);
  // The update still runs every later step.
  EXPECT_EQ(updater.updateChannel(1), ERR_INTERNAL_ERROR);
  // Nothing had written 0xF4 before the failing calls, so this write belongs to updateChannel: it
  // does its other work and still returns the error.
  EXPECT_TRUE(wrote(0xF4));
}

TEST_F(PowerUpdaterTest, TheAdcModeTakesItsChannelsLane) {
  ChannelUpdateAI_43xx_Power updater(0);
  registers->values[0x310] = 0x11223344u;
  ai(2).AdcMode = 1;
  EXPECT_EQ(updater.updateAdcMode(2), 0);
  // Each channel has one byte, channel 0 the lowest. Channel 2 owns bits 16..23, so only 0x22
  // turns into 0x01.
  EXPECT_EQ(registers->values[0x310], 0x11013344u);
  ai(3).AdcMode = kNotSupported;
  // The call for channel 2 wrote the same register, so its record has to go before the check that
  // channel 3 writes nothing.
  registers->writes.clear();
  EXPECT_EQ(updater.updateAdcMode(3), 0);
  EXPECT_FALSE(wrote(0x310));
}

// The register holds the conversions to skip, one fewer than the conversions per sample: 20 kHz on
// 10 kHz makes two, so 1 is written. The ADC mode picks the register, 0x304 for mode 1 and 0x308
// for mode 0 or no mode. With oversampling the 1 MHz rule applies, so 11 MHz is raised to 12
// conversions and skips 11, just as 12 MHz does.
TEST_F(PowerUpdaterTest, ConvertSkipLanes) {
  const struct Case {
    const char* name;
    float rate;
    double clock;
    std::uint32_t oversampling, adcMax, mode, offset, skip;
  } cases[] = {
      {"20 kHz on 10 kHz", 20000.0f, 0.0, 0, 10000, 0, 0x308, 1},
      {"ADC mode 1", 20000.0f, 0.0, 0, 10000, 1, 0x304, 1},
      {"ADC mode not supported", 20000.0f, 0.0, 0, 10000, kNotSupported, 0x308, 1},
      {"oversampling at 11 MHz", 1000.0f, 11e6, 1, 1000000, 0, 0x308, 11},
      {"oversampling at 12 MHz", 1000.0f, 12e6, 1, 1000000, 0, 0x308, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelUpdateAI_43xx_Power updater(0);
    // Both registers get the pattern, as the mode decides which one is used.
    registers->values[0x304] = registers->values[0x308] = 0xAAAAAAAAu;
    record().SampleRateInfo[0].SampleRate = c.rate;
    record().AcqProp.OverSampling = c.oversampling;
    rings().setAdcClockRate(c.clock);
    ai(1).AdcMaxSampleRate = c.adcMax;
    ai(1).AdcMode = c.mode;
    EXPECT_EQ(updater.updateAdcConvertSkip(1), 0);
    // Channel 1 owns bits 8..15. With one skipped conversion the pattern becomes 0xAAAA01AA.
    EXPECT_EQ(registers->values[c.offset], (0xAAAAAAAAu & ~0xFF00u) | (c.skip << 8));
  }
}

// A conversion count of 0 must end in an error before any write, since one less than 0 has no
// meaning in the lane. That differs from having nothing to do: channel 5 has no lane here and a
// maximum rate that is not supported asks for nothing, so both return 0.
TEST_F(PowerUpdaterTest, ConvertSkipWithoutRatesOrLane) {
  ChannelUpdateAI_43xx_Power updater(0);
  record().SampleRateInfo[0].SampleRate = 1000.0f;
  record().AcqProp.OverSampling = 1;
  ai(0).AdcMaxSampleRate = 1000000;
  EXPECT_EQ(updater.updateAdcConvertSkip(0), ERR_INTERNAL_ERROR) << "no ADC clock";
  record().AcqProp.OverSampling = 0;
  ai(0).AdcMaxSampleRate = 0;
  EXPECT_EQ(updater.updateAdcConvertSkip(0), ERR_INTERNAL_ERROR) << "no maximum rate";
  EXPECT_FALSE(wrote(0x304) || wrote(0x308));
  // Channel 8 lies past the last channel and is an error, unlike channel 5, which exists but has
  // no lane.
  EXPECT_EQ(updater.updateAdcConvertSkip(8), ERR_INVALID_CHANNEL_NO);
  ai(5).AdcMaxSampleRate = 1000000;
  EXPECT_EQ(updater.updateAdcConvertSkip(5), 0);
  ai(0).AdcMaxSampleRate = kNotSupported;
  EXPECT_EQ(updater.updateAdcConvertSkip(0), 0);
  EXPECT_FALSE(wrote(0x304) || wrote(0x308));
}

// D = 20,000 ns - phase - group delay - term; samples at 10 MHz are 100 ns.
TEST_F(PowerUpdaterTest, SampleDelayWorkedCases) {
  // Each total is divided by 100 ns to get the lane's value: 18,500 ns are 185 samples. Channels
  // 0..3 use 0x320 and channels 4..7 use 0x324, with the lane being the channel modulo 4, so
  // channel 6 has lane 2.
  const struct Case {
    const char* name;
    int channel;
    float phase;
    VALUEUNIT compensation;
    std::uint32_t offset;
    int lane;
    std::uint32_t samples;
    float total, effective;
  } cases[] = {
      {"phase 1,500 ns", 1, 1500.0f, {0.0f, kNoUnitCode}, 0x320, 1, 185, 18500.0f, 0.0f},
      {"and 1 us compensation", 1, 1500.0f, {1.0f, kMicroSeconds}, 0x320, 1, 195, 19500.0f, 1000.0f},
      // 18,500 + 11,500 = 30,000 ns: 300 samples, the lane's 255; of the
      // compensation 255 - 185 = 70 samples are realised, 7,000 ns.
      {"beyond the lane", 1, 1500.0f, {11500.0f, kNs}, 0x320, 1, 255, 30000.0f, 7000.0f},
      // Channel 6: no phase, the bypassed IIR's low-pass offset 200 ns
      // makes the term -200: 20,200 ns.
      {"expander channel", 6, 0.0f, {0.0f, kNoUnitCode}, 0x324, 2, 202, 20200.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delayBoard(c.channel, c.phase);
    ai(c.channel).DelayCompensation = c.compensation;
    registers->values[c.offset] = 0x11111111u;
    ChannelUpdateAI_43xx_Power updater(0);
    const paramupdateai::SampleDelayInfo info = updater.calculateSampleDelay(c.channel);
    EXPECT_EQ(info.result, 0);
    // The total is not cut to what the lane can hold: it stays 30,000 ns in the third case
    // although only 255 samples are written.
    EXPECT_FLOAT_EQ(info.totalDelay.Val, c.total);
    EXPECT_EQ(info.totalDelay.Unit, kNs);
    EXPECT_EQ(info.delaySamples, c.samples);
    // The effective compensation is the gain in samples over the delay without compensation. With
    // 1 us that is 195 - 185 = 10 samples, or 1,000 ns.
    EXPECT_NEAR(info.effectiveCompensation.Val, c.effective, 1e-3);
    EXPECT_EQ(updater.updateSampleDelay(c.channel), 0);
    EXPECT_EQ(lane(registers->values[c.offset], c.lane), c.samples);
    // The other three lanes must keep the pattern 0x11 written before the call.
    EXPECT_EQ(registers->values[c.offset] & ~(0xFFu << (8 * c.lane)), 0x11111111u & ~(0xFFu << (8 * c.lane)));
    // The result goes into the property that is passed in, so a copy is enough to look at it.
    BOARD_AI_CHANNEL_PROP copy = ai(c.channel);
    EXPECT_EQ(updater.updateEffectiveDelayCompensation(c.channel, copy), 0);
    // A channel that asked for no compensation gets no unit in its effective value either, which
    // keeps it apart from a compensation of 0 ns.
    if (c.compensation.Unit != kNoUnitCode) {
      EXPECT_NEAR(copy.EffectiveDelayCompensation.Val, c.effective, 1e-3);
      EXPECT_EQ(copy.EffectiveDelayCompensation.Unit, kNs);
    } else {
      EXPECT_EQ(copy.EffectiveDelayCompensation.Unit, kNoUnitCode);
    }
  }
}

// The clock is needed only where there is a delay to turn into samples. Channel 2 with a phase
// value fails without it and writes nothing, while the same channel without one succeeds and has
// its lane cleared.
TEST_F(PowerUpdaterTest, SampleDelayWithoutClockOrPhase) {
  ChannelUpdateAI_43xx_Power updater(0);
  ai(2).AdcPhaseCompensation = 1500.0f;
  EXPECT_EQ(updater.updateSampleDelay(2), ERR_INTERNAL_ERROR) << "no ADC clock";
  EXPECT_FALSE(wrote(0x320));
  // Without phase compensation all three are 0, and so is the lane.
  ai(2).AdcPhaseCompensation = kNotSupportedValue;
  // All bits start set so that the zero written to bits 16..23 can be seen.
  registers->values[0x320] = 0xFFFFFFFFu;
  EXPECT_EQ(updater.updateSampleDelay(2), 0);
  EXPECT_EQ(registers->values[0x320], 0xFF00FFFFu);
  registers->failReads = {0x324};
  // With the clock set, a missing clock can no longer be the reason for channel 5's error.
  rings().setAdcClockRate(10e6);
  EXPECT_EQ(updater.updateSampleDelay(5), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(wrote(0x324));
}

// In automatic mode padding needs all the conditions at once, and each later row breaks just one
// of them. The cut-off is measured against a tenth of the maximum rate, here 1 MHz / 10 = 100 kHz:
// 150 kHz passes and 99 kHz does not.
TEST_F(PowerUpdaterTest, ZeroPaddingByTheFilter) {
  const struct Case {
    const char* name;
    std::int32_t type, order;
    double cutoff;
    bool padding;
  } cases[] = {
      {"Butterworth 6 at 150 kHz", 1, 6, 150000.0, true},
      {"order 4", 1, 4, 150000.0, false},
      {"Bessel", 0, 6, 150000.0, false},
      {"below a tenth of the maximum rate", 1, 6, 99000.0, false},
  };
  rings().setAdcClockRate(10e6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ai(3).ZeroPaddingMode = kAuto;
    ai(3).AdcMaxSampleRate = 1000000;
    // The parameters are built anew for each case because updateAiKorvaIIR changes the gain in the
    // object it is given.
    korva_iir::IIRFilterParams params;
    params.enabled = true;
    params.bypass = false;
    params.samplingrate = 10e6;
    params.freq.f_low = c.cutoff;
    params.type = c.type;
    params.order = c.order;
    registers->values[0x94] = 0xF0u;
    ChannelUpdateAI_43xx_Power updater(0);
    EXPECT_EQ(updater.useZeroPadding(3, params), c.padding);
    EXPECT_EQ(updater.updateAiKorvaIIR(3, params, 10.0), 0);
    // Channel 3 owns bit 3, so padding turns 0xF0 into 0xF8 and leaves the upper bits alone.
    EXPECT_EQ(registers->values[0x94], c.padding ? 0xF8u : 0xF0u);
    // The third argument of updateAiKorvaIIR, 10, becomes the filter's gain only when zeros are
    // padded. Without padding the gain is 1.
    EXPECT_DOUBLE_EQ(params.gain, c.padding ? 10.0 : 1.0);
  }
}

// The fixed modes ignore the filter: On sets channel 1's bit, 0x2, even with default parameters,
// and Off clears it. A mode that is not supported leaves the register untouched and is no error.
TEST_F(PowerUpdaterTest, ZeroPaddingModesAndTheirRegister) {
  ChannelUpdateAI_43xx_Power updater(0);
  korva_iir::IIRFilterParams bypassed;
  registers->values[0x94] = 0;
  ai(1).ZeroPaddingMode = kOn;
  EXPECT_EQ(updater.updateAiKorvaIIR(1, bypassed, 4.0), 0);
  EXPECT_EQ(registers->values[0x94], 0x2u);
  ai(1).ZeroPaddingMode = kOff;
  EXPECT_EQ(updater.updateAiKorvaIIR(1, bypassed, 4.0), 0);
  EXPECT_EQ(registers->values[0x94], 0u);
  registers->writes.clear();
  ai(1).ZeroPaddingMode = kNotSupported;
  EXPECT_EQ(updater.updateAiKorvaIIR(1, bypassed, 4.0), 0);
  EXPECT_FALSE(wrote(0x94));
  // The mode has to be supported again, or the register would be skipped and the failing read
  // never reached.
  ai(1).ZeroPaddingMode = kOn;
  registers->failReads = {0x94};
  EXPECT_EQ(updater.updateAiKorvaIIR(1, bypassed, 4.0), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(wrote(0x94));
  registers->failReads.clear();
  registers->failWrites = {0x94};
  EXPECT_EQ(updater.updateAiKorvaIIR(1, bypassed, 4.0), ERR_INTERNAL_ERROR);
  // Writes to 0x94 still fail at this point, so the different error code shows that the answer
  // comes from the channel check.
  EXPECT_EQ(updater.updateAiKorvaIIR(8, bypassed, 4.0), ERR_INVALID_CHANNEL_NO) << "beyond the channel limit";
}

// With upsampling the IIR runs at the ADC clock, 10 MHz, and not at the sample rate of 1 MHz. The
// cut-off is held to 0.3 of the rate at which real conversions arrive: 10 MHz / 10 x 0.3 = 300
// kHz. Switching the filter off does not bypass it here; it is still enabled, at the limit, and
// the channel's own order and type are replaced.
TEST_F(PowerUpdaterTest, UpsamplingLimitsTheCutOff) {
  ChannelUpdateAI_43xx_Power updater(0);
  rings().setAdcClockRate(10e6);
  record().SampleRateInfo[0].SampleRate = 1000000.0f;
  ai(0).Upsampling = kOn;
  ai(0).AdcMaxSampleRate = 100000;  // n = 1 MHz / 100 kHz = 10
  ai(0).IIRFilterOrder = 4;
  ai(0).IIRFilterType = 0;
  const struct Case {
    float value;
    double cutoff;
    std::int32_t order, type;
  } cases[] = {
      {50000.0f, 50000.0, 4, 0},     // below the limit 10 MHz / 10 x 0.3
      {900000.0f, 300000.0, 4, 0},   // the limit
      {kAutoValue, 300000.0, 4, 0},  // 0.3 x 1 MHz = 300 kHz, the same
      {kOffValue, 300000.0, 8, 1},   // the eighth-order Butterworth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ai(0).IIRFilterVal = c.value;
    korva_iir::IIRFilterParams params;
    double decimation = 0.0;
    EXPECT_EQ(updater.calculateIIRFilterParams(0, params, decimation), 0);
    EXPECT_DOUBLE_EQ(decimation, 10.0);
    EXPECT_DOUBLE_EQ(params.samplingrate, 10e6);
    EXPECT_DOUBLE_EQ(params.freq.f_low, c.cutoff);
    EXPECT_EQ(params.order, c.order);
    EXPECT_EQ(params.type, c.type);
    EXPECT_TRUE(params.enabled && !params.bypass);
  }
  // The channel settings are still those of the last case, so only the clock is missing.
  rings().setAdcClockRate(0.0);
  korva_iir::IIRFilterParams params;
  double decimation = 0.0;
  EXPECT_EQ(updater.calculateIIRFilterParams(0, params, decimation), ERR_INTERNAL_ERROR) << "no ADC clock";
}

// The frequency and the delay offset have to switch at the same cut-off, or the sample delay would
// be worked out for a filter that is not the one chosen. Up to 666.5 kHz the 1 MHz low-pass is
// taken with no offset, from 667 kHz on the 5 MHz one with 200 ns. A bypassed IIR takes the 5 MHz
// filter whatever its cut-off.
TEST_F(PowerUpdaterTest, AutomaticLowPassAndItsDelayShareOneBound) {
  ChannelUpdateAI_43xx_Power updater(0);
  BOARD_AI_CHANNEL_PROP automatic{};
  automatic.LPFilterVal = kAutoValue;
  korva_iir::IIRFilterParams params;
  params.enabled = true;
  params.bypass = false;
  const struct Case {
    double cutoff;
    bool bypass;
    double frequency, offset;
  } cases[] = {{500000.0, false, 1e6, 0.0},
               {666500.0, false, 1e6, 0.0},  // between the two old bounds
               {667000.0, false, 5e6, 200.0},
               {500000.0, true, 5e6, 200.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutoff);
    params.freq.f_low = c.cutoff;
    params.bypass = c.bypass;
    EXPECT_DOUBLE_EQ(updater.getLowPassFilterFrequency(params, automatic), c.frequency);
    EXPECT_DOUBLE_EQ(updater.getLowPassFilterDelayOffset(params, automatic), c.offset);
  }
  BOARD_AI_CHANNEL_PROP fixed{};
  fixed.LPFilterVal = 5000000.0f;
  EXPECT_DOUBLE_EQ(updater.getLowPassFilterFrequency(params, fixed), 5e6);
  // Channels 0..3 have no expander: no I2C, 0.
  EXPECT_EQ(updater.updateLowPassFilter(0, 2, params), 0);
}

// V2 decides the delay offset by the low-pass the channel ends up with:
// a manual value counts, the 1 MHz filter and below add nothing.
TEST_F(PowerUpdaterTest, TheV2DelayOffsetFollowsTheEffectiveLowPass) {
  paramupdateai::ChannelUpdateAI_43xx_Power_V2 updater(0);
  korva_iir::IIRFilterParams params;
  // The offset depends on the resulting frequency and not on the IIR directly: a manual 2 MHz adds
  // 200 ns, a manual 500 kHz adds nothing, both with the IIR inactive.
  const struct Case {
    float lowPass;
    bool active;
    double frequency, offset;
  } cases[] = {{2000000.0f, false, 2e6, 200.0},
               {500000.0f, false, 5e5, 0.0},
               {1000000.0f, true, 1e6, 0.0},
               {kAutoValue, true, 1e6, 0.0},      // an active IIR at 500 kHz
               {kAutoValue, false, 5e6, 200.0}};  // bypassed on a board of another name
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lowPass);
    // This local hides the fixture's ai() inside the loop, so no channel of the board is changed.
    BOARD_AI_CHANNEL_PROP ai{};
    ai.LPFilterVal = c.lowPass;
    params.enabled = c.active;
    params.bypass = !c.active;
    params.freq.f_low = 500000.0;
    EXPECT_DOUBLE_EQ(updater.getLowPassFilterFrequency(params, ai), c.frequency);
    EXPECT_DOUBLE_EQ(updater.getLowPassFilterDelayOffset(params, ai), c.offset);
  }
  // Channels 0..3 have no expander: no I2C, 0.
  EXPECT_EQ(updater.updateLowPassFilter(0, 2, params), 0);
  EXPECT_EQ(updater.updateInputType(3), 0);
}

// Here the first value takes bits 0..5 and the second bits 8..13, while bits 6, 7, 14 and above
// stay. With 63 and 31, 0x8080 becomes 0x9FBF. Larger values lose their upper bits: 0x41 counts as
// 1 and 0x7F as 0x3F.
TEST(PowerTrims, TheV2TuneCodesTakeSixBits) {
  using paramupdateai::PowerTrimForm;
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0xFFFFFF, PowerTrimForm::HfTuneCode, 0, 0), 0xFFC0C0u);
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0x8080, PowerTrimForm::HfTuneCode, 63, 31), 0x9FBFu);
  EXPECT_EQ(paramupdateai::applyTrimNibbles(0, PowerTrimForm::HfTuneCode, 0x41, 0x7F), 0x3F01u);
}

TEST_F(PowerUpdaterTest, TheFirstSubModuleTemplateDecides) {
  // The lambda has to return void, because ASSERT_TRUE leaves it with a plain return.
  const auto teds = [](int channel, const std::string& templates) {
    pugi::xml_document document;
    const std::string text = "<AI><TEDSData><TEDSInfo>" + templates + "</TEDSInfo></TEDSData></AI>";
    ASSERT_TRUE(document.load_string(text.c_str()));
    getBoardMgr().partAt<BoardFacetAccess>(0)->setAITEDSExData(channel, document.document_element());
  };
  ChannelUpdateAI_43xx_Power updater(0);
  EXPECT_EQ(updater.updateSubModule(0, ai(0)), 0) << "no template";
  // Template 57 comes first in the text, yet 55 decides, so the choice does not follow the order
  // of the document.
  teds(0, "<Template Number='57'/><Template Number='55'/>");
  EXPECT_EQ(updater.updateSubModule(0, ai(0)), 0) << "55 decides";
  teds(1, "<Template Number='56'/>");
  EXPECT_EQ(updater.updateSubModule(1, ai(1)), 0);
}

// Template 57 sets the module: the voltage module's range byte, the
// current transducer's ports, once per channel update.
TEST_F(PowerUpdaterTest, ATemplate57ModuleIsSetByItsKind) {
  ChannelUpdateAI_43xx_Power updater(0);
  plugSubModule(2, 11);
  ai(2).HWRangeMax = 10.0f;
  ai(2).AutoRanging = 1;
  registers->values[0x340] = 0x11223344;
  EXPECT_EQ(updater.updateSubModule(2, ai(2)), 0);
  // Channel 2 owns bits 16..23 of 0x340, so 0x22 gives way to the module's range byte 0x82 and the
  // other three bytes stay.
  EXPECT_EQ(registers->values[0x340], 0x11823344u);
  ai(2).HWRangeMax = 20.0f;
  EXPECT_EQ(updater.updateSubModule(2, ai(2)), ERR_INTERNAL_ERROR) << "no range code";

  const auto access = plugSubModule(3, 13);
  ai(3).HWRangeMax = 0.5f;
  ai(3).InputType = 4;  // DIFF
  // Failing writes leave the cache as it was: every call shows.
  access->results = {ERROR_TEDS_CRC, ERROR_TEDS_CRC};
  EXPECT_EQ(updater.updateChannel(3), ERROR_TEDS_CRC);
  // One entry after a whole updateChannel shows that the module is set once per update. A second
  // set within the same call would show, as the failed write has not been remembered.
  EXPECT_EQ(access->writes, (std::vector<std::string>{"3:01"}));
  EXPECT_EQ(updater.updateChannel(3), ERROR_TEDS_CRC);
  EXPECT_EQ(access->writes.size(), 2u);
  EXPECT_EQ(updater.updateChannel(3), 0);
  EXPECT_EQ(updater.updateChannel(3), 0) << "the ports are set already";
  // The two failed calls and the first successful one made a write each. The fourth found the
  // ports already set and added none.
  EXPECT_EQ(access->writes.size(), 3u);
}

// The development board's name makes its own updater (no listed board
// carries it), the POWER name the POWER updater.
TEST(PowerRegistration, TheNamesChooseTheUpdaters) {
  const auto power = backendFactories().channelUpdateAI.create(0, true, "AiUpdate_43xx_POWER");
  // This check also gives the next one its meaning, since a dynamic_cast of a null pointer yields
  // null as well.
  EXPECT_NE(dynamic_cast<ChannelUpdateAI_43xx_Power*>(power.get()), nullptr);
  EXPECT_EQ(dynamic_cast<paramupdateai::ChannelUpdateAI_Avalon_Dev*>(power.get()), nullptr);
  const auto avalon = backendFactories().channelUpdateAI.create(0, true, "AiUpdate_AVALON_DEV");
  EXPECT_NE(dynamic_cast<paramupdateai::ChannelUpdateAI_Avalon_Dev*>(avalon.get()), nullptr);
}

// The selector 100000 stands for all channels and yields just those with an expander, 4..7. A
// single channel yields itself or, without an expander, an empty list, and so does a board number
// of -1.
TEST_F(PowerUpdaterTest, ExpanderChannelsOfASelector) {
  EXPECT_EQ(paramupdateai::getExpanderChannels(0, 100000), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(paramupdateai::getExpanderChannels(0, 6), (std::vector<int>{6}));
  EXPECT_TRUE(paramupdateai::getExpanderChannels(0, 2).empty());
  EXPECT_TRUE(paramupdateai::getExpanderChannels(0, 9).empty());
  EXPECT_TRUE(paramupdateai::getExpanderChannels(-1, 100000).empty());
  // Selector 2 makes no I2C traffic (there is no bus here at all) and 0.
  ChannelUpdateAI_43xx_Power updater(0);
  // An empty channel list is success, so a selector without expander channels returns 0.
  EXPECT_EQ(updater.updateCMR(2), 0);
  EXPECT_EQ(updater.updateCTrimm(2), 0);
}

}  // namespace
