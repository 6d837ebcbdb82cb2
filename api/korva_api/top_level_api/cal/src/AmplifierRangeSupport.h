// What both directions of the range conversion share: the conversion group
// of a measurement mode, the unit codes and small value helpers.
#pragma once

#include <cstdint>

#include "AmplifierRange.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "FunctionTraceScope.h"
#include "ValueUnit.h"

namespace amplifierrange {

enum class RangeConversion {
  None,      // nothing to do: 0, record unchanged
  NoWay,     // no conversion: 100010
  NotBuilt,  // no way back: 100011
  Voltage,
  Resistance,
  RtdTemperature,
  Bridge,
  Current,
  Potentiometer,
  ExcVoltMonitor,
  KadThermocouple,
  KadVoltage,
  KadCharge,
  KadRtd,
  VoltageOrCurrent,
};

inline constexpr uint32_t kUnitV = 0x10000u;
inline constexpr uint32_t kUnitMilliV = 0x11003u;
inline constexpr uint32_t kUnitA = 0x20000u;
inline constexpr uint32_t kUnitMilliA = 0x21003u;
inline constexpr uint32_t kUnitOhm = 0x30000u;
inline constexpr uint32_t kUnitMilliVPerV = 0x50000u;
inline constexpr uint32_t kUnitMilliVPerMilliA = 0x60000u;
inline constexpr uint32_t kUnitPercent = 0x90000u;
inline constexpr uint32_t kUnitPicoC = 0xB100Cu;

inline constexpr int32_t kModeIepe = 4;
inline constexpr int32_t kModeExcCurrentMonitor = 10;
inline constexpr int32_t kModeExcVoltMonitor = 11;
inline constexpr int32_t kInputTypeIepeBias = 38;
inline constexpr int32_t kInputTypeIepeCurrent = 39;

inline VALUEUNIT valueOf(const VALUEUNIT& v) { return v; }
inline VALUEUNIT excitationOf(const BOARD_AI_CHANNEL_PROP& r) { return VALUEUNIT{r.Excitation, r.ExcitationUnit}; }
inline bool isOfKind(const VALUEUNIT& v, uint32_t unitCode) {
  return isValidValueUnit(v) && unitKindOf(v.Unit) == unitKindOf(unitCode);
}

// The conversion of the record's mode (and, for the IEPE input, of its
// input type and range unit).
RangeConversion conversionOfMode(const BOARD_AI_CHANNEL_PROP& record, bool toAmplifier);
// The value in the target unit when it is of the target's kind.
bool convertInto(const VALUEUNIT& v, uint32_t target, float& out);
// The input offset of the record in the target unit; 0 for the marker or
// an offset that does not convert.
float inputOffsetIn(const BOARD_AI_CHANNEL_PROP& record, uint32_t target);
// The straight line through two points, also outside them; false when the
// two inputs are equal or a value is not finite.
bool lineThrough(double x0, double y0, double x1, double y1, double x, double& y);
// A conversion's non-zero result through its trace scope.
template <class Scope>
void logConversionResult(Scope& trace, int code) {
  if (code < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
  } else if (code > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  }
}

}  // namespace amplifierrange
