// The demo's acquisition as the host tests run it: two 4130 LV boards,
// AI0 and AI1 at 10000 scans/s, rings of 4 blocks of 1000 scans (0.4 s),
// and what the simulator's modulated-analog generator gives those channels
// on 24-bit samples.
#pragma once
#include <cstdint>

#include "channel_stats.h"

namespace korva_host::demo_scenario {

inline constexpr int kBoards = 2;
inline constexpr int kChannels = 2;  // AI0 and AI1
inline constexpr int kSampleRate = 10000;
inline constexpr int32_t kBlockScans = 1000;
inline constexpr int32_t kBlocks = 4;
// 0.6 s of scans per board: the reads wrap at the ring's end.
inline constexpr uint64_t kScansWanted = 6000;
// AI0 10000 / (100 * 1) = 100 Hz, AI1 10000 / (20 * 2) = 250 Hz;
// peak 0.8 * (2^23 - 1) = 0.8 * 8388607 = 6710885.6, and the RMS of a
// sine is its peak / sqrt(2) = 6710885.6 / 1.41421356 = 4745312.7.
inline constexpr double kExpectedFrequency[kChannels] = {100.0, 250.0};
inline constexpr double kExpectedRms = 4745312.7;

// Adds the `count` scans from `position` of the ring [start, end) to the
// statistics of the channels at `slots`, wrapping at the ring's end.
inline void addScans(int64_t start, int64_t end, int64_t position, int32_t count, uint32_t scanSize,
                     const KorvaSampleSlot (&slots)[kChannels], KorvaChannelStats (&stats)[kChannels]) {
  for (int32_t i = 0; i < count; ++i) {
    int64_t at = position + int64_t{i} * scanSize;
    if (at >= end) at -= end - start;
    const auto* scan = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(at));
    for (int c = 0; c < kChannels; ++c) korvaStatsAdd(&stats[c], korvaSampleAt(scan, scanSize, slots[c]));
  }
}

}  // namespace korva_host::demo_scenario
