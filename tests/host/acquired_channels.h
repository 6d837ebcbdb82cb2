// Board 0's acquisition as a host runs it: start, copy every scan out of
// the ring into each channel's statistics while checking that the sample
// count follows the rate times the time elapsed (within the block the
// simulator hands over at once), stop. The ring and the channels are set up
// by the caller.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "channel_stats.h"
#include "sim_support.h"

namespace korva_host {

struct AcquiredChannels {
  int64_t taken = 0;
  std::vector<KorvaChannelStats> stats;  // AI0, AI1, ...
};

inline AcquiredChannels acquireChannels(int channels, int rate, int32_t blockScans, double seconds) {
  AcquiredChannels acquired;
  const TextAnswer descriptor = getText("BoardId0/AIAll", "ScanDescriptor_v3");
  const NumberAnswer scanSize = getNumber(0, CMD_BUFFER_ONE_SCAN_SIZE);
  EXPECT_EQ(descriptor.result, 0);
  EXPECT_GT(scanSize.value, 0);
  std::vector<KorvaSampleSlot> slots(channels);
  acquired.stats.resize(channels);
  for (int c = 0; c < channels; ++c) {
    EXPECT_EQ(korvaFindSampleSlot(descriptor.text.c_str(), ("AI" + std::to_string(c)).c_str(), &slots[c]), 0) << c;
    korvaStatsInit(&acquired.stats[c]);
  }
  int64_t start = 0, end = 0;
  EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &start), 0);
  EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_END_POINTER, &end), 0);
  if (descriptor.result != 0 || scanSize.value <= 0 || end <= start) return acquired;

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
  const auto elapsed = [started] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  // The board counts from some moment within the start call: the count's
  // lower bound runs from the call's return, its upper one from its begin.
  const double startReturned = elapsed();
  while (elapsed() < seconds) {
    const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    EXPECT_EQ(waiting.result, 0);
    if (waiting.result != 0) break;
    if (waiting.value > 0) {
      int64_t position = 0;
      EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), 0);
      for (int32_t i = 0; i < waiting.value; ++i) {
        int64_t at = position + int64_t{i} * scanSize.value;
        if (at >= end) at -= end - start;
        const auto* scan = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(at));
        for (int c = 0; c < channels; ++c)
          korvaStatsAdd(&acquired.stats[c], korvaSampleAt(scan, static_cast<size_t>(scanSize.value), slots[c]));
      }
      acquired.taken += waiting.value;
      EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), 0);
    }
    const double before = elapsed();
    const NumberAnswer count = getNumber(0, CMD_BUFFER_0_SAMPLE_COUNT);
    const double after = elapsed();
    EXPECT_EQ(count.result, 0);
    EXPECT_GE(count.value, rate * (before - startReturned) - blockScans);
    EXPECT_LE(count.value, rate * after + blockScans);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
  return acquired;
}

// Every channel carries its generator's signal at the set rate; the first
// two carry the simulator's sines of R / 100 and R / 40 Hz.
inline void expectGeneratorSignals(const AcquiredChannels& acquired, int rate) {
  const double sines[2] = {rate / 100.0, rate / 40.0};
  for (std::size_t c = 0; c < acquired.stats.size(); ++c) {
    if (c < 2) {
      EXPECT_NEAR(korvaStatsFrequency(&acquired.stats[c], rate), sines[c], 0.01 * sines[c]) << "AI" << c;
    }
    EXPECT_GT(acquired.stats[c].max, acquired.stats[c].min) << "AI" << c << " carries a signal";
  }
}

// Board 0 at 10 kHz with its first `channels` AI channels in use: the
// update answers 0, the board acquires for 0.6 s at that rate and every
// channel carries its generator's signal.
inline void expectEveryChannelAcquires(int channels) {
  constexpr int kRate = 10000;
  constexpr int32_t kBlockScans = 1000;
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kRate)), 0);
  for (int c = 0; c < channels; ++c) ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", "True"), 0) << c;
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, kBlockScans), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), 0);
  const AcquiredChannels acquired = acquireChannels(channels, kRate, kBlockScans, 0.6);
  EXPECT_GE(acquired.taken, 3000);
  expectGeneratorSignals(acquired, kRate);
}

}  // namespace korva_host
