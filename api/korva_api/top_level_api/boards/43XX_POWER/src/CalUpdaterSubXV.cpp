// The voltage SUB module's calibration: the scaling words of its four
// ranges and the limits between them in the module's configuration
// registers, unity scaling for the channel itself, and the sample count of
// the small ranges.
#include "CalUpdaterSubXV.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"
#include "signatures/CanFilterCalSignatures.h"
#include "signatures/SharedSignatures.h"

namespace cal::sub_xv {
namespace {

constexpr int kModuleChannels = 8;
constexpr std::size_t kRanges = 4;
constexpr double kSmallest = 1.1920928955078125e-7;  // 2^-23
// The gain word: the inverse range gain in units of 2^-19.
constexpr double kInverseUnit = 524288.0;
constexpr std::uint32_t kMantissaOverflow = 0xFFF00000u;
constexpr float kConverterSteps = 16777215.0f;
constexpr double kLimitSteps = 16777215.0;
constexpr std::uint32_t kRangeOffsetBase = 0x380;
constexpr std::uint32_t kRangeGainBase = 0x384;
constexpr std::uint32_t kPairSize = 8;
constexpr std::uint32_t kChannelOffsetBase = 0x100;
constexpr std::uint32_t kChannelGainBase = 0x104;
constexpr std::uint32_t kUnityGain = 0x7FFFF;
constexpr std::uint32_t kSampleCountRegister = 0x358;
constexpr std::uint32_t kSampleCountMask = 0x1FFFFF;
// 0x7FFFFC00 as the record keeps it: no count set.
constexpr float kSampleCountUnset = 2147482624.0f;

// The limit pairs in their order of writing: the lower range of the pair,
// its lower and its upper limit register.
struct LimitPair {
  std::size_t range;
  std::uint32_t lower;
  std::uint32_t upper;
};
constexpr LimitPair kLimitPairs[] = {{1, 0x364, 0x360}, {0, 0x374, 0x370}, {2, 0x37C, 0x378}};

// Rounded half away from zero; 0 for no number or one outside the int range.
std::int32_t roundedInt(double value) {
  const double rounded = std::round(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
    return 0;
  return static_cast<std::int32_t>(rounded);
}

// Bits 8..23 of the limit code in bits 16..31.
std::uint32_t limitWord(std::int32_t code) { return (static_cast<std::uint32_t>(code) & 0xFFFFFF00u) << 8; }

bool tooSmall(double value) { return !(std::fabs(value) >= kSmallest); }

// The sample count as a register value; false when it is unset or no count.
bool sampleCountWord(float count, std::uint32_t& word) {
  if (count == kSampleCountUnset || !(count >= 0.0f && count < 2147483648.0f)) return false;
  word = static_cast<std::uint32_t>(count) & kSampleCountMask;
  return true;
}

}  // namespace

std::vector<RangeCalData> CalUpdaterSubXV::calculateRawGainOfset(const pugi::xml_node& templateNode) {
  korva_trace::SubModuleTemplateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "cal::sub_xv::CalUpdaterSubXV::calculateRawGainOfset", templateNode);
  return readSubRangeLines(templateNode, static_cast<int>(kRanges), 0.0);
}

int CalUpdaterSubXV::update(const pugi::xml_node& templateNode) {
  korva_trace::SubModuleTemplateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "cal::sub_xv::CalUpdaterSubXV::update", templateNode);
  if (m_channel < 0 || m_channel >= kModuleChannels) return ERR_INTERNAL_ERROR;
  if (selectSubChannel(m_board, m_channel) != ERR_NONE) return ERR_INTERNAL_ERROR;
  const std::vector<RangeCalData> lines = calculateRawGainOfset(templateNode);
  if (lines.size() != kRanges) return ERR_INTERNAL_ERROR;
  int result = mergeErrorCode(0, korva_trace::logResult(trace, updateRangeScaling(lines)));
  result = mergeErrorCode(result, korva_trace::logResult(trace, updateRangeLimits(lines)));
  std::uint32_t count = 0;
  if (!sampleCountWord(m_ai_prop.SmallRangeSampleCount, count)) {
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  } else {
    result =
        mergeErrorCode(result, korva_trace::logResult(trace, writeSubRegister(m_board, kSampleCountRegister, count)));
  }
  return result;
}

int CalUpdaterSubXV::updateRangeScaling(const std::vector<RangeCalData>& lines) {
  if (lines.size() != kRanges) return ERR_INTERNAL_ERROR;
  std::uint32_t offsetWords[kRanges] = {};
  std::uint32_t gainWords[kRanges] = {};
  for (std::size_t i = 0; i < kRanges; ++i) {
    const RangeCalData& line = lines[i];
    const double gain = line.amp_parameters.gain;
    if (tooSmall(gain)) return ERR_PARAM_INVALID;
    // The exponent of the word is signed, the inverse gain it scales is
    // not: a negative gain has no word.
    if (gain < 0.0) return ERR_INTERNAL_ERROR;
    const double multiplier = m_ai_prop.AutoRanging == 1 ? std::pow(10.0, static_cast<double>(i)) : 1.0;
    // A gain so small that its inverse leaves the int range would become
    // a word of 0 and silence the range.
    const double inverseSteps = std::round(kInverseUnit / gain);
    if (!(inverseSteps <= std::numeric_limits<std::int32_t>::max())) return ERR_PARAM_INVALID;
    const auto inverse = static_cast<std::uint32_t>(inverseSteps);
    int exponent = static_cast<int>(std::ceil(std::log2(multiplier)));
    std::uint32_t mantissa = 0;
    for (;;) {
      mantissa =
          static_cast<std::uint32_t>(std::trunc(std::ldexp(static_cast<double>(inverse), exponent) / multiplier));
      if ((mantissa & kMantissaOverflow) == 0) break;
      --exponent;
    }
    gainWords[i] = (static_cast<std::uint32_t>(exponent) & 0xFFu) << 24 | mantissa;
    const SubCalValTable& table = line.cal_val_table;
    const auto stepMicro = static_cast<float>((table.disp_max_val - table.disp_min_val) / kConverterSteps * 1000000.0);
    offsetWords[i] = subOffsetWord(line.amp_parameters.offset, stepMicro);
  }
  int result = 0;
  for (std::size_t i = 0; i < kRanges; ++i) {
    const auto pair = static_cast<std::uint32_t>(kPairSize * i);
    result = mergeErrorCode(result, writeSubRegister(m_board, kRangeOffsetBase + pair, offsetWords[i]));
    result = mergeErrorCode(result, writeSubRegister(m_board, kRangeGainBase + pair, gainWords[i]));
  }
  const std::uint32_t channelPair = kPairSize * static_cast<std::uint32_t>(m_channel);
  result = mergeErrorCode(result, writeSubRegister(m_board, kChannelOffsetBase + channelPair, 0));
  return mergeErrorCode(result, writeSubRegister(m_board, kChannelGainBase + channelPair, kUnityGain));
}

int CalUpdaterSubXV::updateRangeLimits(const std::vector<RangeCalData>& lines) {
  if (lines.size() != kRanges) return ERR_INTERNAL_ERROR;
  int result = 0;
  for (const LimitPair& pair : kLimitPairs) {
    const RangeCalData& range = lines[pair.range];
    const SubCalValTable& next = lines[pair.range + 1].cal_val_table;
    const double span = range.cal_val_table.adc_max_val - range.cal_val_table.adc_min_val;
    // A gain of 0 has no crossing: the limit would be no number.
    if (tooSmall(span) || tooSmall(range.amp_parameters.gain)) return mergeErrorCode(result, ERR_PARAM_INVALID);
    const double crossing = range.amp_parameters.offset / range.amp_parameters.gain;
    const std::int32_t lower = roundedInt((next.disp_min_val - crossing) * kLimitSteps / span);
    const std::int32_t upper = roundedInt((next.disp_max_val - crossing) * kLimitSteps / span);
    result = mergeErrorCode(result, writeSubRegister(m_board, pair.lower, limitWord(lower)));
    result = mergeErrorCode(result, writeSubRegister(m_board, pair.upper, limitWord(upper)));
  }
  return result;
}

}  // namespace cal::sub_xv
