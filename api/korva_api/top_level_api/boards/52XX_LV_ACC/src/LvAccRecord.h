// What the units of the 52xx LV ACC AI channel updater read of a channel's
// record: the value codes and the markers of the float fields.
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "BoardProp.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"

namespace paramupdateai {

inline constexpr int kLvAccRecordChannels = static_cast<int>(std::extent_v<decltype(BOARD_PROP::AiChnProp)>);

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
inline constexpr std::uint32_t kInputIEPETEDSScan = 40;

// Markers of the float fields.
inline constexpr std::int64_t kMarkerNotSupported = 0x7FFFFC00;
inline constexpr std::int64_t kMarkerAuto = 0x7FFFF400;
inline constexpr std::int64_t kMarkerOff = 0x7FFFF200;
inline constexpr std::int64_t kMarkerOn = 0x7FFFF100;

inline std::uint32_t modeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.Mode & 0xFFFF; }
inline std::uint32_t inputTypeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.InputType & 0xFFFF; }

// A float field holds the marker (compared after truncation).
inline bool isMarker(float value, std::int64_t marker) {
  return std::isfinite(value) && std::abs(value) < 9.0e18f && static_cast<std::int64_t>(value) == marker;
}

// The step's result logged and merged into the result so far.
template <class Trace>
int logMerge(Trace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

}  // namespace paramupdateai
