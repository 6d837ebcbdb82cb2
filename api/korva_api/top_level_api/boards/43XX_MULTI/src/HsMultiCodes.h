// The AI value codes, markers and small helpers the units of the 43XX_MULTI
// AI channel updater share.
#pragma once
#include <cmath>
#include <cstdint>

#include "BoardProp.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"

namespace paramupdateai::hs_multi_codes {

inline constexpr int kRecordChannels = 32;

template <class Trace>
int logMerge(Trace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

// Modes (low 16 bits of the "Mode" value codes).
enum Mode : std::uint32_t {
  kCalibration = 0,
  kVoltage = 1,
  kResistance = 2,
  kRtd = 3,
  kIepe = 4,
  kBridge = 5,
  kCurrent = 6,
  kPotentiometer = 8,
  kExcCurrentMonitor = 10,
  kExcVoltMonitor = 11,
  kCan = 12,
};

// Input types (low 16 bits of the "InputType" value codes).
enum InputType : std::uint32_t {
  kShort = 0,
  kCalSource = 1,
  kInput = 2,
  kBrFull = 5,
  kBrFull5W = 6,
  kBrHalf = 7,
  kBrHalf4W = 8,
  kBrQuarter3W = 9,
  kBrQuarter4W = 10,
  kCompletionVoltage = 13,
  kLineVoltageDrop = 14,
  kExtRef = 33,
  kCurrLoop = 34,
  k3Wire = 35,
  kIepeBias = 38,
  kIepeCurrent = 39,
  kIepeTedsScan = 40,
};

inline constexpr std::int64_t kMarkerNotSupported = 0x7FFFFC00;
inline constexpr std::int64_t kMarkerAuto = 0x7FFFF400;
inline constexpr std::int64_t kMarkerF200 = 0x7FFFF200;

inline std::uint32_t modeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.Mode & 0xFFFF; }
inline std::uint32_t inputType(const BOARD_AI_CHANNEL_PROP& record) { return record.InputType & 0xFFFF; }

inline bool isMarker(float value, std::int64_t marker) {
  return std::isfinite(value) && std::abs(value) < 9.0e18f && static_cast<std::int64_t>(value) == marker;
}

// 0 DC, 1 AC.
struct Coupling {
  int code = 0;
  int result = 0;
};
Coupling determineCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record);

}  // namespace paramupdateai::hs_multi_codes
