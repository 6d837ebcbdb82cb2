// What the 43xx POWER updater's units share: the record markers, the
// channel check and the step logging.
#pragma once
#include <cmath>
#include <cstdint>

#include "ErrorMerge.h"
#include "IirFilterDesign.h"
#include "TraceResultLog.h"

namespace paramupdateai::power_markers {

inline constexpr std::int64_t kOn = 0x7FFFF100;
inline constexpr std::int64_t kOff = 0x7FFFF200;
inline constexpr std::int64_t kAuto = 0x7FFFF400;
inline constexpr std::int64_t kNotSupported = 0x7FFFFC00;
// Below it the automatic analog low-pass is the 1 MHz filter; the delay
// offset uses the same bound, so filter and delay always agree.
inline constexpr double kLowPassBoundHz = 667000.0;

// The float truncated to an integer; -1 for NaN and values beyond 64
// bits, which are no marker.
inline std::int64_t truncated(float value) {
  if (std::isnan(value) || std::fabs(value) > 9.0e18f) return -1;
  return static_cast<std::int64_t>(value);
}

// The record holds 32 AI channels.
inline bool validRecordChannel(int channel) { return channel >= 0 && channel < 32; }

inline bool activeBelowLowPassBound(const korva_iir::IIRFilterParams& params) {
  return params.enabled && !params.bypass && params.freq.f_low < kLowPassBoundHz;
}

template <class Trace>
int logMerge(Trace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

}  // namespace paramupdateai::power_markers
