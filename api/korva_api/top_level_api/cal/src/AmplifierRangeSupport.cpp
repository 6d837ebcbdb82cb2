// Shared pieces of the two range conversions and the adapter range table.
#include "AmplifierRangeSupport.h"

#include <cmath>

#include "ApiErrorCodes.h"
#include "ApiLog.h"

namespace amplifierrange {

RangeConversion conversionOfMode(const BOARD_AI_CHANNEL_PROP& record, bool toAmplifier) {
  using C = RangeConversion;
  const auto mode = static_cast<int32_t>(record.Mode);
  switch (mode) {
    case 0:
    case 1:
      return C::Voltage;
    case 2:
      return C::Resistance;
    case 3:
      return C::RtdTemperature;
    case 4:
      // The sensor's current input scales as a current when its range is
      // one; a range in volts is the voltage its excitation leaves.
      return static_cast<int32_t>(record.InputType) == kInputTypeIepeCurrent &&
                     isOfKind(VALUEUNIT{record.RangeMin, record.RangeUnit}, kUnitA)
                 ? C::Current
                 : C::Voltage;
    case 5:
      return C::Bridge;
    case 6:
    case 10:
      return C::Current;
    case 8:
      return C::Potentiometer;
    case 11:
      return C::ExcVoltMonitor;
    case 12:
    case 55:
      return toAmplifier ? C::None : C::NoWay;
    case 34:
    case 35:
      return toAmplifier ? C::KadRtd : C::NotBuilt;
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 36:
    case 53:
    case 57:
    case 59:
      return C::KadVoltage;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 48:
    case 49:
      return C::KadCharge;
    case 50:
    case 51:
    case 52:
    case 54:
    case 56:
    case 58:
      return C::VoltageOrCurrent;
    default:
      break;
  }
  if ((mode >= 13 && mode <= 15) || (mode >= 26 && mode <= 33) || (mode >= 37 && mode <= 47)) {
    return C::KadThermocouple;
  }
  return C::NoWay;
}

bool convertInto(const VALUEUNIT& v, uint32_t target, float& out) {
  if (!isOfKind(v, target)) return false;
  const VALUEUNIT converted = convertValueUnit(v, target);
  if (!isValidValueUnit(converted) || !std::isfinite(converted.Val)) return false;
  out = converted.Val;
  return true;
}

float inputOffsetIn(const BOARD_AI_CHANNEL_PROP& record, uint32_t target) {
  if (record.InputOffset == 2147482624.0f) return 0.0f;
  float out = 0.0f;
  return convertInto(VALUEUNIT{record.InputOffset, record.RangeUnit}, target, out) ? out : 0.0f;
}

bool lineThrough(double x0, double y0, double x1, double y1, double x, double& y) {
  if (x0 == x1) return false;
  y = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
  return std::isfinite(y);
}

bool getKADInputRange(VALUEUNIT& minimum, VALUEUNIT& maximum, int32_t adapterType) {
  struct KadRangeRow {
    int32_t type;
    float low;
    float high;
    uint32_t unit;
  };
  static constexpr KadRangeRow kRows[] = {
      {5, -10.0f, 10.0f, kUnitV},
      {6, -10.0f, 10.0f, kUnitV},
      {7, -10.0f, 10.0f, kUnitV},
      {8, -10.0f, 10.0f, kUnitV},
      {44, -10.0f, 10.0f, kUnitV},
      {9, -200.0f, 200.0f, kUnitV},
      {10, -200.0f, 200.0f, kUnitV},
      {11, 0.0f, 6000.0f, kUnitOhm},
      {12, 0.0f, 4000.0f, kUnitOhm},
      {13, -50000.0f, 50000.0f, kUnitPicoC},
      {14, -50000.0f, 50000.0f, kUnitPicoC},
      {15, -50000.0f, 50000.0f, kUnitPicoC},
      {16, -50000.0f, 50000.0f, kUnitPicoC},
      {25, -100000.0f, 100000.0f, kUnitPicoC},
      {42, -100000.0f, 100000.0f, kUnitPicoC},
      {27, -5.0f, 5.0f, kUnitV},
      {41, -5000.0f, 5000.0f, kUnitPicoC},
      {43, -1000.0f, 1000.0f, kUnitV},
  };
  minimum = VALUEUNIT{0.0f, UNIT_NONE};
  maximum = VALUEUNIT{0.0f, UNIT_NONE};
  for (const KadRangeRow& row : kRows) {
    if (row.type != adapterType) continue;
    minimum = VALUEUNIT{row.low, row.unit};
    maximum = VALUEUNIT{row.high, row.unit};
    return true;
  }
  return false;
}

int getExcVoltFactor(const AmplifierRangeContext& context, const BOARD_AI_CHANNEL_PROP& record, float& factor) {
  factor = 1.0f;
  if (!context.haveBoards) return ERR_INTERNAL_ERROR;
  if (record.Mode != kModeExcVoltMonitor) return ERR_NONE;
  if (context.archetype == kArchetype43xxMulti || context.archetype == kArchetype43xxAcc) factor = 0.4f;
  if (context.archetype == kArchetype5212Multi) factor = 10.0f / 33.0f;
  return ERR_NONE;
}

}  // namespace amplifierrange
