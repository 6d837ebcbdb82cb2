// The anti-aliasing presets of the 52xx LV ACC FIR cascade.
#include "AntiAliasingPresets52xxLvAcc.h"

#include <cmath>

namespace paramupdateai {
namespace {

constexpr AntiAliasingStage kOff{};
constexpr AntiAliasingStage on(double cutOff, std::int32_t decimation) { return {true, cutOff, decimation}; }

// Descending sample rates. The stages are cascaded decimators: in every row
// the product of (decimation + 1) times the rate is 2 MHz, so stage i runs
// at the clock divided by (decimation_j + 1) of each stage j before it, and
// is designed at that rate. Read so, the 20 kHz row keeps 8 kHz inside every
// stage's pass band.
constexpr std::array<AntiAliasingPreset, 15> kPresets{{
    {2000000, {on(970000, 0), kOff, kOff}, 63.8, 800000},
    {1000000, {on(470000, 1), kOff, kOff}, 63.8, 400000},
    {500000, {on(220000, 3), kOff, kOff}, 63.8, 200000},
    {250000, {on(150000, 3), on(118000, 1), kOff}, 318.8, 100000},
    {200000, {on(150000, 4), on(94000, 1), kOff}, 382.5, 80000},
    {100000, {on(70000, 9), on(47000, 1), kOff}, 701.3, 40000},
    {50000, {on(70000, 9), on(22000, 3), kOff}, 701.3, 20000},
    {20000, {on(70000, 4), on(15000, 4), on(8900, 3)}, 1976.3, 8000},
    {10000, {on(70000, 4), on(10000, 9), on(4400, 3)}, 3570, 4000},
    {5000, {on(70000, 9), on(5000, 9), on(2200, 3)}, 7076.3, 2000},
    {2000, {on(20000, 19), on(2000, 9), on(850, 4)}, 14088.8, 800},
    {1000, {on(12000, 24), on(1400, 15), on(430, 4)}, 27157.5, 400},
    {500, {on(10000, 24), on(1050, 19), on(200, 7)}, 33531.5, 200},
    {200, {on(3000, 39), on(450, 24), on(75, 9)}, 66363.8, 80},
    {100, {on(3000, 39), on(420, 24), on(28, 19)}, 66363.8, 40},
}};

// The off marker as the cut-off fields hold it.
constexpr float kCutOffOff = 2147480064.0f;
constexpr std::uint32_t kFlagOff = 0x7FFFF200;
constexpr std::uint32_t kFlagNotSupported = 0x7FFFFC00;

}  // namespace

AntiAliasingPreset findAntiAliasingPreset(double sampleRate) {
  const AntiAliasingPreset* nearest = &kPresets.front();
  for (const AntiAliasingPreset& row : kPresets)
    if (std::abs(row.sampleRate - sampleRate) < std::abs(nearest->sampleRate - sampleRate)) nearest = &row;
  return *nearest;
}

void applyAntiAliasingPreset(const AntiAliasingPreset& preset, BOARD_AI_CHANNEL_PROP& record) {
  for (std::size_t i = 0; i < preset.stages.size(); ++i) {
    const AntiAliasingStage& stage = preset.stages[i];
    record.FIRLowCutOffFreq[i] = stage.on ? static_cast<float>(stage.cutOff) : kCutOffOff;
    record.FIRSkipper[i] = stage.on ? static_cast<std::uint32_t>(stage.decimation) : 0u;
    record.FIRHighCutOffFreq[i] = kCutOffOff;
  }
  // The flag holds 0 or 1, or the on / off marker of its "On" and "Off".
  const std::uint32_t compensation = record.FIRDelayCompensation;
  if (compensation != 0 && compensation != kFlagOff && compensation != kFlagNotSupported) {
    record.FIRDelay = static_cast<float>(preset.delay);
    record.FIRPassFreq = static_cast<float>(preset.passFrequency);
  }
}

}  // namespace paramupdateai
