// The special corrections of the AI channels' current-shunt path and
// excitation monitors (from the base-board calibration), the internal shunt
// of a bridge channel, and the small calculations the families share.
#pragma once
#include <cstdint>
#include <optional>

#include "BoardProp.h"
#include "ValueUnit.h"

namespace paramupdateai {

// Each falls back to its neutral value (gains 1.0, offsets 0.0) when the
// correction is missing or no number.
float GetSpecialGainCurrentShunt(int board, int channel);
float GetSpecialGainExcCurMon(int board, int channel);
float GetSpecialGainExcVoltMon(int board, int channel);
float GetSpecialOffsetExcCurMon(int board, int channel);
float GetSpecialOffsetExcVoltMon(int board, int channel);

// code: 0, WARNING_AI_SHUNTRESISTANCE_ADJUSTED or
// WARNING_AI_SHUNTRESISTANCE_NOT_USED.
struct ShuntCalculation {
  VALUEUNIT minimumTarget;  // mV/V
  VALUEUNIT maximumTarget;  // mV/V
  VALUEUNIT usedTarget;     // in the unit of the channel's shunt target
  VALUEUNIT resistance;     // ohm
  VALUEUNIT current;        // uA
  std::int32_t code = 0;
};

// The internal shunt that detunes the channel's bridge by its shunt target,
// the target kept within what the circuit can reach (-122611 when moved).
// -122610 with marker values when a setting is a marker or the circuit has
// no shunt: an excitation that is not a positive voltage, a bridge
// resistance that is not positive. `excitation`: the excitation the shunt
// current is driven by (twice its value), else the channel's.
ShuntCalculation calculateShunt(const BOARD_AI_CHANNEL_PROP& record, const std::optional<VALUEUNIT>& excitation);

// The line through (x1, y1) and (x2, y2) at x, truncated toward zero; y1
// for x1 = x2; saturated beyond the 64-bit range; 0 for NaN.
std::int64_t interpolateLinear(double x1, double x2, double y1, double y2, float x);

// The calibration line through the points (x_p, y_p) and (x_q, y_q) at x,
// also outside them: trunc(y_p + (y_q - y_p) / (x_q - x_p) * (x - x_p)) in
// double precision, in that order of operations, so that a code exactly on
// a point stays that point's code. y_p for x_q = x_p; saturated beyond the
// 64-bit range; 0 for NaN.
std::int64_t interpolateCalValue(double x_q, double x_p, double y_q, double y_p, double x);

// The sensor-adapter modes (13 to 49, 53, 57 and 59).
bool isSpecialAIMode(std::uint32_t mode);

}  // namespace paramupdateai
