// The base calibration determination of an AI channel: the gain factor and
// the offset of its FPGA scaling, combined from the base-board, connector
// panel and self-calibration data with the channel's amplifier range, input
// offset, offset compensation and the family's extra scaling; and the write
// of the result into the FPGA scaling registers and the potentiometers.
//
// The arithmetic is single precision step by step where the register
// values depend on it (an offset of -4194303.5 steps, not the -4194303.75
// of exact arithmetic); the folder is built without contraction of float
// operations.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "CalAccess.h"
#include "CalNumbers.h"
#include "CalPoints.h"
#include "ErrorMerge.h"
#include "FpgaLinearScaling.h"
#include "KorvaBoardMgr.h"
#include "ScalingRegisters.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/SharedSignatures.h"

namespace cal {
namespace {

constexpr int kDeterminedChannels = 32;
// Thousandths of a volt.
constexpr std::uint32_t kMilliVolt = makeUnitCode(UNITKIND_VOLTAGE, -3);
// One step of the 24-bit converter is 2 * range / (2^24 - 1).
constexpr float kConverterSteps = 16777215.0f;

const BOARD_AI_CHANNEL_PROP& channelRecord(int board, int channel) { return g_boardProps[board].AiChnProp[channel]; }

bool validChannel(int board, int channel) {
  return board >= 0 && board < kBoardPropCount && channel >= 0 && channel < kDeterminedChannels;
}

// The calibrated ADC range of the channel; 0 when none was chosen.
float adcRangeOf(const BOARD_AI_CHANNEL_PROP& prop) {
  return prop.BaseCalRangeNode.Index == -1 ? 0.0f : prop.BaseCalRangeNode.Value;
}

// A zero or NaN span has no scaling.
bool hasNoScale(float value) { return value == 0.0f || std::isnan(value); }

// The offset compensation in thousandths of a volt; 0 unless it carries a
// voltage unit.
float offsetCompensationMilli(const VALUEUNIT& compensation) {
  if (compensation.Unit == UNIT_NONE || compensation.Unit == UNIT_NONE_MARKER) return 0.0f;
  if (unitKindOf(compensation.Unit) != UNITKIND_VOLTAGE) return 0.0f;
  return convertValueUnit(compensation, kMilliVolt).Val;
}

// The text of the node that `path` selects below `node`; null when none.
const char* selectedText(const pugi::xml_node& node, const std::string& path) {
  if (!node) return nullptr;
  const pugi::xml_node found = node.select_node(path.c_str()).node();
  return found ? found.text().get() : nullptr;
}

// The calibrated sample rates around the board's ADC rate. A rate outside
// the calibrated rates takes the nearest end rate, so that a range change
// still writes the new range's scaling; `adcRate` then holds that end and
// `span` the calibrated rates.
struct CalibratedSpan {
  bool clamped = false;
  float lowest = 0.0f;
  float highest = 0.0f;
};
template <class Scope>
int sampleRatePoints(Scope& trace, int board, int channel, CalPointIdPair& rates, double& adcRate,
                     CalibratedSpan& span) {
  const int bracketed = GetSampleRateCalPoints(board, channel, rates);
  if (GetBoardAdcRate(board, adcRate) != 0) return bracketed;
  if (bracketed == 0) return 0;
  if (GetSampleRateCalEnds(board, channel, span.lowest, span.highest) != 0) return bracketed;
  const float rate = static_cast<float>(adcRate);
  if (rate >= span.lowest && rate <= span.highest) return bracketed;
  const float end = rate < span.lowest ? span.lowest : span.highest;
  KORVA_TRACE_LOG(trace, LogOnWarning,
                  "ADC rate {:g} Hz outside the calibrated rates {:g} to {:g} Hz: the calibration of {:g} Hz is used",
                  adcRate, span.lowest, span.highest, end);
  adcRate = end;
  span.clamped = true;
  return GetSampleRateCalPointsAt(board, channel, end, rates);
}

}  // namespace

int CalAccessBase::getChannelCalGainOffset(const BOARD_PROP& record, int channel, CalGainOffset& out) {
  out.gain = record.AiChnProp[channel].SpecialGain;
  out.offset = record.AiChnProp[channel].SpecialOffset;
  return 0;
}

int CalAccessBase::getBaseBoardCal(int board, int channel, CalGainOffset& out) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccessBase::getBaseBoardCal",
                                       board, channel);
  out = CalGainOffset{};
  if (!validChannel(board, channel)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_AI_CHANNEL_PROP& prop = channelRecord(board, channel);
  const float half = (prop.HWRangeMax - prop.HWRangeMin) * 0.5f;
  if (hasNoScale(adcRangeOf(prop)) || hasNoScale(half)) return 0;

  const float nan = std::nanf("");
  CalPointIdPair defaults{-1, nan, -1, nan};
  CalPointIdPair rates{-1, nan, -1, nan};
  double adcRate = 0.0;
  CalibratedSpan span;
  double coefficients[3] = {0.0, 0.0, 0.0};
  CalPointInfo defaultRange;
  CalPointInfo range;
  CalPointInfo defaultRate;
  CalPointInfo lowerRate;
  CalPointInfo upperRate;
  int result = GetDefaultCalPoints(board, channel, defaults);
  if (result == 0) result = sampleRatePoints(trace, board, channel, rates, adcRate, span);
  if (result == 0) result = GetPolCoefficients(board, channel, rates.firstId, coefficients);
  if (result == 0) result = GetCalPointInfoRange(board, channel, defaults.firstId, defaultRange);
  if (result == 0) result = GetCalPointInfoRange(board, channel, prop.BaseCalRangeNode.Index, range);
  if (result == 0) result = GetCalPointInfoSR(board, channel, defaults.secondId, defaultRate);
  if (result == 0) result = GetCalPointInfoSR(board, channel, rates.firstId, lowerRate);
  if (result == 0) result = GetCalPointInfoSR(board, channel, rates.secondId, upperRate);
  if (result != 0) return korva_trace::logResult(trace, result);

  double rateGain = 1.0;
  result = CalcSampleRateGain(&rateGain, coefficients, adcRate, lowerRate, upperRate);
  if (result != 0) return korva_trace::logResult(trace, result);
  const float gain = static_cast<float>(range.gain * rateGain);
  // The offset follows the acquisition sample rate, not the ADC rate, on
  // the line through the two calibrated rates around the ADC rate (for an
  // oversampled board those lie above the sample rate). Beside a clamped
  // ADC rate the sample rate is kept within the calibrated rates too.
  double sampleRate = g_boardProps[board].SampleRateInfo[0].SampleRate;
  if (span.clamped) sampleRate = std::clamp(sampleRate, double{span.lowest}, double{span.highest});
  float offset = 0.0f;
  result = CalcSampleRateOffset(offset, sampleRate, IsChannelACCoupled(board, channel) ? 1 : 0, defaultRate, lowerRate,
                                upperRate, range, defaultRange);
  if (result != 0) return korva_trace::logResult(trace, result);
  out = CalGainOffset{gain, offset};
  return 0;
}

int CalAccessBase::getConCal(int board, int channel, CalGainOffset& out) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccessBase::getConCal", board,
                                       channel);
  out = CalGainOffset{};
  CalPointInfo point;
  const int found = GetCalPointInfoConnector(board, channel, point);
  if (found != 0) return korva_trace::logResult(trace, found);
  if (!point.valid) return 0;
  if (!getBoardMgr().isValidBoard(board) || !validChannel(board, channel)) return ERR_INTERNAL_ERROR;
  // The connector panel corrects the offset only; its gain is not used.
  double offset = 0.0;
  const int converted = ModeOffsetToVoltage(channelRecord(board, channel), point.offset, offset);
  if (converted != 0) return korva_trace::logResult(trace, converted);
  out.offset = offset;
  return 0;
}

int CalAccessBase::getBaseBoardSelfCal(int board, int channel, CalGainOffset& out) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccessBase::getBaseBoardSelfCal",
                                       board, channel);
  if (!getBoardMgr().isValidBoard(board) || !validChannel(board, channel)) return ERR_INTERNAL_ERROR;
  const bool ac = IsChannelACCoupled(board, channel);
  out = CalGainOffset{};
  const auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  if (!facets->getSelfCalE2PromXML()) return ERR_INTERNAL_ERROR;
  const pugi::xml_node selfCal = facets->getSelfCalNode();
  const std::string rangePath = "AI" + std::to_string(channel) + "/ADC/Range/ID" +
                                std::to_string(channelRecord(board, channel).RangeDefNode.Index);
  double gain = 1.0;
  if (const char* text = selectedText(selfCal, rangePath + "/Gain")) {
    if (!text::scanLeading(text, gain)) gain = 1.0;
  }
  double offset = 0.0;
  if (const char* text = selectedText(selfCal, rangePath + (ac ? "/OffsetAC" : "/Offset"))) {
    offset = text::scanLeading(text, offset) ? offset * 1000.0 : 0.0;
  }
  out = CalGainOffset{gain, offset};
  return 0;
}

int CalAccessBase::determineCalData(int board, int channel, CalGainOffset& out) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccessBase::determineCalData",
                                       board, channel);
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Call");
  if (!validChannel(board, channel)) return ERR_INTERNAL_ERROR;
  const BOARD_PROP& record = g_boardProps[board];
  const BOARD_AI_CHANNEL_PROP& prop = record.AiChnProp[channel];
  const float adcRange = adcRangeOf(prop);
  const float half = GetAmpRangeHalfSpan(record, channel);
  const float centre = GetAmpRangeCenterOffset(record, channel);
  // A NaN range is as unusable as an empty one: it would reach the
  // register conversions.
  if (hasNoScale(adcRange) || hasNoScale(half)) return ERR_INTERNAL_ERROR;
  const float ratio = adcRange / half;
  const float compensation = offsetCompensationMilli(prop.OffsetCompensation);

  CalGainOffset base;
  int result = getBaseBoardCal(board, channel, base);
  if (result > 0) return korva_trace::logResult(trace, result);
  CalGainOffset con;
  result = getConCal(board, channel, con);
  if (result > 0) return korva_trace::logResult(trace, result);
  CalGainOffset self;
  (void)getBaseBoardSelfCal(board, channel, self);

  const float inputOffset = GetInputOffsetMilli(record, channel);
  const double product = (con.gain * base.gain) * self.gain;
  const float lsb = (adcRange + adcRange) / kConverterSteps * 1000000.0f;
  const float sumOffset = static_cast<float>((con.offset + base.offset) + static_cast<double>(compensation));
  const float selfOffset = static_cast<float>(self.offset);
  const float offset = CalcScaledOffset(centre, inputOffset, selfOffset, sumOffset, prop.SpecialOffset,
                                        static_cast<float>(product), prop.SpecialGain, lsb);
  out.offset = offset;
  out.gain = (static_cast<double>(ratio) * static_cast<double>(prop.SpecialGain)) * product;
  return 0;
}

int CalAccessBase::writeCalData(int board, int channel) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccessBase::writeCalData", board,
                                       channel);
  CalGainOffset data;
  const int determined = korva_trace::logResult(trace, determineCalData(board, channel, data));
  int result = mergeErrorCode(0, determined);
  if (determined > 0) return result;
  // Calibration data that yields no number writes nothing: the registers
  // keep the last sound scaling. An infinite gain is a gain beyond the
  // register like any other (largest mantissa, 121212); the offset it
  // scales is then infinity over infinity, no number, and gets the offset
  // register's value for that (0).
  const bool infiniteGain = std::isinf(data.gain);
  if (std::isnan(data.gain) || (std::isnan(data.offset) && !infiniteGain))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  const std::uint32_t offsetRegister = fpga_linear_scaling::determineOffsetRegisterVal(static_cast<float>(data.offset));
  std::uint32_t gainRegister = 0;
  result =
      mergeErrorCode(result, korva_trace::logResult(trace, fpga_linear_scaling::determineGainRegisterVal(
                                                               board, static_cast<float>(data.gain), &gainRegister)));
  return writeScalingRegisters(*this, trace, board, channel, gainRegister, offsetRegister, result);
}

int writeScalingRegisters(IfCalAccess& access, korva_trace::BoardChannelTrace& trace, int board, int channel,
                          std::uint32_t gainRegister, std::uint32_t offsetRegister, int result) {
  std::int32_t scalingChannel = -1;
  const int scaling = korva_trace::logResult(trace, access.getScalingChannel(board, channel, scalingChannel));
  result = mergeErrorCode(result, scaling);
  if (scaling > 0) return result;
  const int written = korva_trace::logResult(
      trace, fpga_linear_scaling::writeFPGAGainOffsetRegister(board, scalingChannel, gainRegister, offsetRegister));
  result = mergeErrorCode(result, written);
  if (written > 0) return result;
  const int potentiometers = fpga_linear_scaling::SetBoardSpecCalData(board, channel);
  if (potentiometers > 0) result = korva_trace::logResult(trace, potentiometers);
  return result;
}

}  // namespace cal
