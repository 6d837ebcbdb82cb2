// The anti-aliasing presets of the 52xx LV ACC FIR cascade: per acquisition
// sample rate the three stages (on, cut-off, decimation), the delay the
// cascade adds and its pass frequency.
#pragma once
#include <array>
#include <cstdint>

#include "BoardProp.h"

namespace paramupdateai {

struct AntiAliasingStage {
  bool on = false;
  double cutOff = 0.0;  // Hz
  std::int32_t decimation = 0;
};

struct AntiAliasingPreset {
  double sampleRate = 0.0;
  std::array<AntiAliasingStage, 3> stages;
  double delay = 0.0;
  double passFrequency = 0.0;
};

// The row whose sample rate is nearest; the earlier row among equals.
AntiAliasingPreset findAntiAliasingPreset(double sampleRate);

// The preset into the FIR fields of the record: the stages' low cut-offs
// and decimations (off marker and 0 for a stage that is off), every high
// cut-off off; the delay and the pass frequency when the record asks for
// delay compensation (1 or "On"; "Off" is the off marker).
void applyAntiAliasingPreset(const AntiAliasingPreset& preset, BOARD_AI_CHANNEL_PROP& record);

}  // namespace paramupdateai
