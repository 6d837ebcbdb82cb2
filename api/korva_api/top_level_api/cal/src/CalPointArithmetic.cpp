// The arithmetic over calibration points: the gain and offset of a channel
// at the ADC rate from the sample-rate and range points, the connector
// panel's offset as a voltage, the straight line through two points, the
// offset in converter steps and the values of the channel's amplifier
// range; and the library's linear interpolation over a table of points.
// Single-precision steps are written as such: the folder is built without
// contraction of multiplications and additions, so every step rounds as
// written.
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "CalPoints.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/CanFilterCalSignatures.h"

namespace cal {
namespace {

constexpr std::uint32_t kPointAmpereKind = 0x20000u;
// The input offset of a channel that supports none: 0x7FFFFC00 stored as
// a float.
constexpr float kPointInputOffsetNone = 2147482624.0f;

enum CalPointAiMode : std::uint32_t {
  kCalibrationAiMode = 0,
  kVoltageAiMode = 1,
  kResistanceAiMode = 2,
  kIepeAiMode = 4,
  kFrequencyAiMode = 9,
};

// 1 + c0 d + c1 d^2 + c2 d^3, in this order of operations.
double gainPolynomial(const double (&c)[3], double d) { return d * c[1] * d + d * c[0] + d * c[2] * d * d + 1.0; }

const BOARD_AI_CHANNEL_PROP& pointChannelRecord(const BOARD_PROP& board, int channel) {
  if (channel < 0 || channel >= static_cast<int>(std::size(board.AiChnProp)))
    throw std::out_of_range("AI channel " + std::to_string(channel) + " has no record");
  return board.AiChnProp[channel];
}

}  // namespace

int CalcSampleRateGain(double* out, const double (&coeffs)[3], double x, const CalPointInfo& A, const CalPointInfo& B) {
  if (out == nullptr) return ERR_PARAM_INVALID;
  if (!A.valid && !B.valid) return ERR_INTERNAL_ERROR;
  // With both points the polynomial from the lower one is bent linearly so
  // that it meets the upper point's gain.
  double correction = 0.0;
  if (A.valid && B.valid) {
    const double span = static_cast<double>(B.value - A.value);
    if (A.gain == 0.0) return ERR_INTERNAL_ERROR;
    correction = gainPolynomial(coeffs, span) - B.gain / A.gain;
  }
  const CalPointInfo& reference = A.valid ? A : B;
  if (B.value == A.value) return ERR_INTERNAL_ERROR;
  *out = (gainPolynomial(coeffs, x - reference.value) - ((x - A.value) / (B.value - A.value)) * correction) *
         reference.gain;
  return 0;
}

int CalcSampleRateOffset(float& out, double x, int sel, const CalPointInfo& D, const CalPointInfo& L,
                         const CalPointInfo& U, const CalPointInfo& R, const CalPointInfo& RD) {
  out = 0.0f;
  if (!D.valid || !R.valid || !RD.valid) return ERR_INTERNAL_ERROR;
  double rateOffset = 0.0;
  if (L.valid && U.valid) {
    if (L.value == U.value) return ERR_INTERNAL_ERROR;
    rateOffset = (U.offset - L.offset) / (U.value - L.value) * (x - L.value) + L.offset;
  } else {
    rateOffset = L.valid ? L.offset : U.offset;
  }
  if (RD.value == 0.0f || RD.gain == 0.0) return ERR_INTERNAL_ERROR;
  // The rate's offset relative to the default rate, carried from the
  // default range over to the channel's range.
  const float rangeRatio = R.value / RD.value;
  out = static_cast<float>((rateOffset - D.offset) * rangeRatio * (R.gain / RD.gain) +
                           (sel == 0 ? R.offset : R.offsetAC));
  return 0;
}

int ModeOffsetToVoltage(const BOARD_AI_CHANNEL_PROP& channel, double dOffset, double& lfOffsetV) {
  korva_trace::ModeOffsetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::ModeOffsetToVoltage", channel,
                                     dOffset, lfOffsetV);
  lfOffsetV = 0.0;
  switch (channel.Mode) {
    case kCalibrationAiMode:
    case kVoltageAiMode:
    case kIepeAiMode:
      lfOffsetV = dOffset;
      return 0;
    case kResistanceAiMode: {
      // The offset is a resistance: the excitation current makes it a
      // voltage, in thousandths of a volt.
      const VALUEUNIT excitation = toBaseUnit(VALUEUNIT{channel.Excitation, channel.ExcitationUnit});
      if (unitKind(excitation) != kPointAmpereKind) return ERROR_AI_RANGE_NOT_VALID;
      lfOffsetV = static_cast<double>(excitation.Val) * dOffset * 1000.0;
      return 0;
    }
    default:
      // The other modes take no connector-panel offset.
      return channel.Mode <= kFrequencyAiMode ? 0 : ERR_INTERNAL_ERROR;
  }
}

float CalcScaledOffset(float v, float b, float c, float d, float e, float f, float g, float h) {
  return ((v - e) / g - b - c - d) / (h / 1000.0f) / f;
}

float GetAmpRangeCenterOffset(const BOARD_PROP& board, int channel) {
  const BOARD_AI_CHANNEL_PROP& record = pointChannelRecord(board, channel);
  return (record.HWRangeMax + record.HWRangeMin) * 1000.0f * -0.5f;
}

float GetAmpRangeHalfSpan(const BOARD_PROP& board, int channel) {
  const BOARD_AI_CHANNEL_PROP& record = pointChannelRecord(board, channel);
  return (record.HWRangeMax - record.HWRangeMin) * 0.5f;
}

float GetInputOffsetMilli(const BOARD_PROP& board, int channel) {
  const BOARD_AI_CHANNEL_PROP& record = pointChannelRecord(board, channel);
  return record.InputOffset == kPointInputOffsetNone ? 0.0f : record.HWInputOffset * 1000.0f;
}

}  // namespace cal

int calcTwoPointGainOffset(double y1, double y2, double x1, double x2, TwoPointLine& out) {
  // 2^-23: closer x values give no usable line.
  if (std::fabs(x1 - x2) < 1.1920928955078125e-7) return ERR_PARAM_INVALID;
  const double e = 1.0 / (x1 - x2);
  out.gain = e * y1 - e * y2;
  out.offset = e * x1 * y2 - e * x2 * y1;
  return 0;
}

namespace {

using PointTable = std::map<double, double>;

struct Neighbours {
  PointTable::const_iterator lower;
  PointTable::const_iterator upper;
};

// The two points whose line gives y at x: x's own point twice when x is a
// key; the points around x; beyond the ends, with extrapolation, the first
// or last two. None for fewer than two points, or beyond the ends without
// extrapolation.
bool findNeighbours(const PointTable& table, double x, bool extrapolate, Neighbours& out) {
  // A NaN has no place in the order of the keys.
  if (table.size() < 2 || std::isnan(x)) return false;
  if (const auto exact = table.find(x); exact != table.end()) {
    out = {exact, exact};
    return true;
  }
  auto upper = table.upper_bound(x);
  if (upper == table.begin() || upper == table.end()) {
    if (!extrapolate) return false;
    if (upper == table.begin()) upper = std::next(upper);
    if (upper == table.end()) upper = std::prev(upper);
  }
  out = {std::prev(upper), upper};
  return true;
}

}  // namespace

InterpolationResult& interpolateLinear(const std::map<double, double>& table, InterpolationResult& out, double x,
                                       bool extrapolate) {
  Neighbours points;
  if (!findNeighbours(table, x, extrapolate, points)) {
    out = {0.0, 0.0, false};
    return out;
  }
  if (points.lower == points.upper) {
    out = {x, points.lower->second, true};
    return out;
  }
  const auto [x1, y1] = *points.lower;
  const auto [x2, y2] = *points.upper;
  const double slope = (y2 - y1) / (x2 - x1);
  out = {x, (y1 - slope * x1) + slope * x, true};
  return out;
}
