// What the two units of the 43xx ACC AI channel updater share: the value
// codes it reads, the marker comparisons and the coupling of a channel.
#pragma once
#include <bitset>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "AiPropertyNodes.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"

namespace paramupdateai::acc43xx {

inline constexpr int kRecordChannels = 32;

// The step's result logged and merged into the result so far.
template <class Trace>
int logMerge(Trace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

// Mode codes (low 16 bits of the "Mode" value codes).
inline constexpr std::uint32_t kModeCalibration = 0;
inline constexpr std::uint32_t kModeVoltage = 1;
inline constexpr std::uint32_t kModeIEPE = 4;

// Input type codes (low 16 bits of the "InputType" value codes).
inline constexpr std::uint32_t kInputShort = 0;
inline constexpr std::uint32_t kInputCalSource = 1;
inline constexpr std::uint32_t kInputInput = 2;
inline constexpr std::uint32_t kInputDiff = 4;
inline constexpr std::uint32_t kInputExtRef = 33;
inline constexpr std::uint32_t kInputIEPEBias = 38;
inline constexpr std::uint32_t kInputIEPECurrent = 39;

// Markers of the float fields.
inline constexpr std::int64_t kMarkerNotSupported = 0x7FFFFC00;
inline constexpr std::int64_t kMarkerAuto = 0x7FFFF400;
inline constexpr std::int64_t kMarkerF200 = 0x7FFFF200;
inline constexpr float kAutoValue = static_cast<float>(kMarkerAuto);

inline std::uint32_t modeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.Mode & 0xFFFF; }
inline std::uint32_t inputType(const BOARD_AI_CHANNEL_PROP& record) { return record.InputType & 0xFFFF; }

// A float field holds the marker (compared after truncation).
inline bool isMarker(float value, std::int64_t marker) {
  return std::isfinite(value) && std::abs(value) < 9.0e18f && static_cast<std::int64_t>(value) == marker;
}

inline std::bitset<24> bitsOf(std::initializer_list<int> bits) {
  std::bitset<24> set;
  for (int bit : bits) set[bit] = true;
  return set;
}

// The front end's coupling: 0 DC, 1 and 2 the two AC couplings.
struct Coupling {
  int code = 0;
  int result = 0;
};
Coupling determineCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record);

}  // namespace paramupdateai::acc43xx
