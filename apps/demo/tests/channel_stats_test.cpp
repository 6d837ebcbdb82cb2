// The host's read-out code: a channel's slot from the scan descriptor
// document, its sample out of a scan, and the running statistics.
#include "channel_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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

}  // namespace
