// The host's read-out code: a channel's slot from the scan descriptor
// document, its sample out of a scan, the running statistics, and the counts
// in the channel's unit.
#include "channel_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const char* const kDescriptor =
    "<?xml version=\"1.0\"?><ScanDescriptor><BoardId0><ScanDescription version=\"3\" scan_size=\"64\" "
    "byte_order=\"little_endian\" unit=\"bit\">"
    "<Channel type=\"Analog\" index=\"1\" name=\"AI1\"><Sample pos=\"0\" offset=\"40\" size=\"24\" index=\"1\"/>"
    "</Channel><Channel type=\"Analog\" index=\"10\" name=\"AI10\"><Sample pos=\"0\" offset=\"8\" size=\"16\" "
    "index=\"10\"/></Channel><Channel type=\"Counter\" index=\"0\" name=\"CNT0\"></Channel>"
    "</ScanDescription></BoardId0></ScanDescriptor>";

TEST(SampleSlot, IsTheFirstSampleOfTheChannelWithExactlyThatName) {
  KorvaSampleSlot slot{};
  ASSERT_EQ(korvaFindSampleSlot(kDescriptor, "AI1", &slot), 0);
  EXPECT_EQ(slot.offset, 40u);
  EXPECT_EQ(slot.size, 24u);
  ASSERT_EQ(korvaFindSampleSlot(kDescriptor, "AI10", &slot), 0);
  EXPECT_EQ(slot.offset, 8u);
  EXPECT_EQ(slot.size, 16u);
  EXPECT_EQ(korvaFindSampleSlot(kDescriptor, "AI0", &slot), -1) << "not in the document";
  EXPECT_EQ(korvaFindSampleSlot(kDescriptor, "CNT0", &slot), -1) << "a channel without samples";
  EXPECT_EQ(korvaFindSampleSlot("", "AI1", &slot), -1);
  EXPECT_EQ(korvaFindSampleSlot("<Channel name=\"AI1\"><Sample offset=\"x\" size=\"24\"/></Channel>", "AI1", &slot),
            -1);
}

TEST(SampleAt, ReadsLittleEndianAndExtendsTheSign) {
  // Bytes 1..3 hold 0x800001: as 24 bits 0x800001 - 0x1000000 = -8388607.
  // Bytes 4..5 hold 0x7FFF = 32767; bits 52..55 (high nibble of byte 6)
  // hold 0xA = 1010b, as 4 bits 10 - 16 = -6.
  const uint8_t scan[8] = {0xAA, 0x01, 0x00, 0x80, 0xFF, 0x7F, 0xA5, 0x00};
  EXPECT_EQ(korvaSampleAt(scan, sizeof scan, {8, 24}), -8388607);
  EXPECT_EQ(korvaSampleAt(scan, sizeof scan, {32, 16}), 32767);
  EXPECT_EQ(korvaSampleAt(scan, sizeof scan, {52, 4}), -6);
  EXPECT_EQ(korvaSampleAt(scan, sizeof scan, {0, 32}), static_cast<int32_t>(0x800001AAu));
  EXPECT_EQ(korvaSampleAt(scan, sizeof scan, {48, 24}), 0) << "beyond the scan";
}

TEST(ChannelStats, CountsExtremesMeanRmsAndRisingZeroCrossings) {
  KorvaChannelStats stats;
  korvaStatsInit(&stats);
  EXPECT_EQ(korvaStatsFrequency(&stats, 1000.0), 0.0);
  for (int32_t sample : {-1, 1, 3, -3, -1, 1}) korvaStatsAdd(&stats, sample);
  EXPECT_EQ(stats.count, 6u);
  EXPECT_EQ(stats.min, -3);
  EXPECT_EQ(stats.max, 3);
  EXPECT_DOUBLE_EQ(korvaStatsMean(&stats), 0.0);
  // (1 + 1 + 9 + 9 + 1 + 1) / 6 = 22 / 6.
  EXPECT_DOUBLE_EQ(korvaStatsRms(&stats), std::sqrt(22.0 / 6.0));
  // Rising through 0 halfway between samples 0 and 1 and between 4 and 5:
  // one period of 4.5 - 0.5 = 4 samples, at 1000 samples/s 250 Hz.
  EXPECT_EQ(stats.crossings, 2u);
  EXPECT_DOUBLE_EQ(korvaStatsFrequency(&stats, 1000.0), 250.0);
}

TEST(ChannelStats, InterpolatesTheCrossingBetweenUnevenSamples) {
  KorvaChannelStats stats;
  korvaStatsInit(&stats);
  // -1 -> 3 crosses 1/4 of the way: at 0.25; -3 -> 1 at 3/4: 4 + 0.75 =
  // 4.75; period 4.5 samples, at 900 samples/s 900 / 4.5 = 200 Hz.
  for (int32_t sample : {-1, 3, 2, 0, -3, 1}) korvaStatsAdd(&stats, sample);
  EXPECT_DOUBLE_EQ(stats.firstCrossing, 0.25);
  EXPECT_DOUBLE_EQ(stats.lastCrossing, 4.75);
  EXPECT_DOUBLE_EQ(korvaStatsFrequency(&stats, 900.0), 200.0);
}

KorvaChannelScale scaleOf(double scale, double offset, double rangeMin, double rangeMax) {
  KorvaChannelScale result{};
  result.scale = scale;
  result.offset = offset;
  result.rangeMin = rangeMin;
  result.rangeMax = rangeMax;
  return result;
}

// The statistics in the unit against the samples converted one by one.
TEST(ChannelScale, GivesTheStatisticsOfTheSamplesInTheUnit) {
  const struct {
    const char* name;
    KorvaChannelScale scale;
    std::vector<int32_t> counts;
    double min, max, mean, rms;
  } cases[] = {
      // 0, 1, 2, 3: mean 1.5, mean square (0 + 1 + 4 + 9) / 4 = 3.5.
      {"with an offset", scaleOf(0.25, 1.0, 0.0, 0.0), {-4, 0, 4, 8}, 0.0, 3.0, 1.5, std::sqrt(3.5)},
      // -0.5, 0.5, 1.5: mean 0.5, mean square (0.25 + 0.25 + 2.25) / 3.
      {"without one", scaleOf(0.5, 0.0, 0.0, 0.0), {-1, 1, 3}, -0.5, 1.5, 0.5, std::sqrt(2.75 / 3.0)},
      // One step of -10..10 V at 24 bits; round(0.8 x 0x7FFFFF) = 6710886
      // counts are 6710886 x 20 / 16777215 V.
      {"the 10 V range at 24 bits",
       scaleOf(20.0 / 16777215.0, 0.0, -10.0, 10.0),
       {-6710886, 6710886},
       -6710886.0 * 20.0 / 16777215.0,
       6710886.0 * 20.0 / 16777215.0,
       0.0,
       6710886.0 * 20.0 / 16777215.0},
  };
  for (const auto& c : cases) {
    KorvaChannelStats stats;
    korvaStatsInit(&stats);
    for (int32_t count : c.counts) korvaStatsAdd(&stats, count);
    EXPECT_DOUBLE_EQ(korvaCountToUnit(&c.scale, stats.min), c.min) << c.name;
    EXPECT_DOUBLE_EQ(korvaCountToUnit(&c.scale, stats.max), c.max) << c.name;
    EXPECT_NEAR(korvaCountToUnit(&c.scale, korvaStatsMean(&stats)), c.mean, 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(korvaStatsRmsInUnit(&stats, &c.scale), c.rms) << c.name;
  }
  KorvaChannelStats empty;
  korvaStatsInit(&empty);
  const KorvaChannelScale scale = scaleOf(1.0, 5.0, 0.0, 10.0);
  EXPECT_EQ(korvaStatsRmsInUnit(&empty, &scale), 0.0);
}

// The simulator's sine of 0.8 of full scale: on -10..10 V a peak of 8 V and
// an RMS of 8 / sqrt(2) V; on 0..10 V 5 + 4 sin, whose samples at 0, 90, 180
// and 270 degrees, 5, 9, 5 and 1 V, have a mean square of 132 / 4 = 33.
TEST(ChannelScale, GivesTheSineOfAFractionOfTheRangeInTheUnit) {
  const struct {
    KorvaChannelScale scale;
    double peak, rms;
  } cases[] = {
      {scaleOf(0, 0, -10.0, 10.0), 8.0, 5.65685424949238},
      {scaleOf(0, 0, -0.5, 0.5), 0.4, 0.282842712474619},
      {scaleOf(0, 0, 0.0, 10.0), 4.0, std::sqrt(33.0)},
  };
  for (const auto& c : cases) {
    double peak = 0.0, rms = 0.0;
    korvaSineInUnit(&c.scale, 0.8, &peak, &rms);
    EXPECT_DOUBLE_EQ(peak, c.peak) << c.scale.rangeMax;
    EXPECT_NEAR(rms, c.rms, 1e-13) << c.scale.rangeMax;
  }
}

}  // namespace
