// The calibration points of an AI channel, read from the board's EEPROM
// documents, and the arithmetic that turns them into the channel's gain and
// offset at the board's ADC rate. Stateless free functions: every call
// reads the current documents, the board record and the board's
// calibration access object.
#pragma once
#include <cstdint>
#include <map>

struct BOARD_AI_CHANNEL_PROP;
struct BOARD_PROP;
namespace pugi {
class xml_node;
}

namespace cal {

// One calibration point. `valid` only when the lookup found every entry it
// needs. Range and sample-rate offsets are the stored value times 1000,
// connector-panel offsets the stored value as it stands.
struct CalPointInfo {
  bool valid = false;
  float value = 0.0f;
  std::int32_t id = -1;
  double gain = 1.0;
  double offset = 0.0;
  double offsetAC = 0.0;
};

// Two (ID, value) pairs; an ID of -1 means no entry was found.
struct CalPointIdPair {
  std::int32_t firstId = -1;
  float firstValue = 0.0f;
  std::int32_t secondId = -1;
  float secondValue = 0.0f;
};

// The range point RID of the channel: the range value of the calibration
// method and the channel's gain and offsets of that range.
int GetCalPointInfoRange(int nBoardNo, int nChannelNo, std::int32_t RID, CalPointInfo& out);
// The sample-rate point SRID of the channel.
int GetCalPointInfoSR(int nBoardNo, int nChannelNo, std::int32_t SRID, CalPointInfo& out);
// The connector-panel point that fits the channel's current properties.
int GetCalPointInfoConnector(int board, int channel, CalPointInfo& out);
// The default range (first) and default sample rate (second).
int GetDefaultCalPoints(int board, int channel, CalPointIdPair& out);
// The calibrated sample rates around the board's ADC rate: at or below it
// (first), above it (second).
int GetSampleRateCalPoints(int board, int channel, CalPointIdPair& out);
// The same bracket around a given ADC rate.
int GetSampleRateCalPointsAt(int board, int channel, float adcRate, CalPointIdPair& out);
// The lowest and the highest calibrated sample rate of the channel's
// calibration method (the first and the last entry of its ascending list);
// 100010 when the method lists none.
int GetSampleRateCalEnds(int board, int channel, float& lowest, float& highest);
// The board's ADC rate: its acquisition sample rate after oversampling;
// 100010 when the oversampling cannot be computed.
int GetBoardAdcRate(int board, double& adcRate);
// c0, c1, c2 of the gain polynomial of sample-rate ID SRID.
int GetPolCoefficients(int nBoardNo, int channel, std::int32_t SRID, double (&coeffs)[3]);
// The gain at rate x from the lower (A) and upper (B) sample-rate points.
int CalcSampleRateGain(double* out, const double (&coeffs)[3], double x, const CalPointInfo& A, const CalPointInfo& B);
// The offset at rate x; sel 1 takes the range point's AC offset.
int CalcSampleRateOffset(float& out, double x, int sel, const CalPointInfo& D, const CalPointInfo& L,
                         const CalPointInfo& U, const CalPointInfo& R, const CalPointInfo& RD);
// Whether the channel's high-pass filter is active (false for a board
// without an AI updater).
bool IsChannelACCoupled(int board, int channel);
// The connector-panel offset as a voltage offset for the channel's mode.
int ModeOffsetToVoltage(const BOARD_AI_CHANNEL_PROP& channel, double dOffset, double& lfOffsetV);
// "ConCal/AI<channel>" of the connector-board document; empty when absent.
pugi::xml_node GetConCalNode(int board, int channel);
// The offset in converter steps, float arithmetic in this order:
// ((v - e) / g - b - c - d) / (h / 1000) / f.
float CalcScaledOffset(float v, float b, float c, float d, float e, float f, float g, float h);
// (high + low) * 1000 * -0.5 of the channel's amplifier range.
float GetAmpRangeCenterOffset(const BOARD_PROP& board, int channel);
// (high - low) * 0.5 of the channel's amplifier range.
float GetAmpRangeHalfSpan(const BOARD_PROP& board, int channel);
// The input offset at the amplifier in thousandths of a volt; 0 when the
// channel supports none.
float GetInputOffsetMilli(const BOARD_PROP& board, int channel);

}  // namespace cal

// y = gain * x + offset.
struct TwoPointLine {
  double gain = 0.0;
  double offset = 0.0;
};
// The line through (x1, y1) and (x2, y2); 100007 when x1 and x2 are closer
// than 2^-23, `out` unchanged.
int calcTwoPointGainOffset(double y1, double y2, double x1, double x2, TwoPointLine& out);

struct InterpolationResult {
  double x = 0.0;
  double y = 0.0;
  bool valid = false;
};
// Linear interpolation over an ordered table of points (with extrapolation
// beyond its ends when asked). Fewer than two points: invalid.
InterpolationResult& interpolateLinear(const std::map<double, double>& table, InterpolationResult& out, double x,
                                       bool extrapolate);
