// The current-transducer SUB module's calibration: the range that covers
// the channel's amplifier range, its application gain and offset in the
// channel's FPGA scaling registers.
#include "CalUpdaterSubCT.h"

#include <cmath>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"
#include "signatures/CanFilterCalSignatures.h"
#include "signatures/SharedSignatures.h"

namespace cal::sub_ct {
namespace {

constexpr int kModuleChannels = 8;
constexpr int kRanges = 2;
constexpr float kHalvingLimit = 30.0f;
constexpr int kMostHalvings = 15;
constexpr double kUnitMantissa = 524287.0;
constexpr std::uint32_t kNoWord = 0xFFFFFFu;
constexpr float kConverterSteps = 16777215.0f;
constexpr std::uint32_t kOffsetBase = 0x100;
constexpr std::uint32_t kGainBase = 0x104;
constexpr std::uint32_t kPairSize = 8;

}  // namespace

std::uint32_t CalRegisterValues::calc_gain_register(int& error, double gain) {
  korva_trace::SubModuleGainTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                        "cal::sub_ct::CalRegisterValues::calc_gain_register", gain);
  float x = static_cast<float>(gain);
  std::uint32_t halvings = 0;
  while (!(x < kHalvingLimit)) {
    ++halvings;
    x *= 0.5f;
    if (halvings == kMostHalvings) {
      error = ERR_INTERNAL_ERROR;
      return kNoWord;
    }
  }
  // The register has no sign: a negative gain would turn the signal round
  // at full scale.
  if (x < 0.0f) {
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "need to limit gain. gain will be wrong");
    error = ERR_INTERNAL_ERROR;
    return kNoWord;
  }
  const auto mantissa = static_cast<std::uint32_t>(std::trunc(static_cast<double>(x) * kUnitMantissa));
  return mantissa | halvings << 24;
}

std::vector<RangeCalData> CalUpdaterSubCT::calculateRawGainOffset(const pugi::xml_node& templateNode) {
  korva_trace::SubModuleTemplateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "cal::sub_ct::CalUpdaterSubCT::calculateRawGainOffset", templateNode);
  // The compensation shifts the displayed values as the record keeps it, in
  // single precision.
  const double shift = static_cast<double>(static_cast<float>(m_offset_compensation));
  return readSubRangeLines(templateNode, kRanges, shift);
}

int CalUpdaterSubCT::update(const pugi::xml_node& templateNode) {
  korva_trace::SubModuleTemplateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "cal::sub_ct::CalUpdaterSubCT::update", templateNode);
  if (m_channel < 0 || m_channel >= kModuleChannels) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (selectSubChannel(m_board, m_channel) != ERR_NONE) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::vector<RangeCalData> lines = calculateRawGainOffset(templateNode);
  if (lines.size() != kRanges) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return korva_trace::logResult(trace, updateRangeCalData(lines));
}

int CalUpdaterSubCT::updateRangeCalData(const std::vector<RangeCalData>& lines) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "cal::sub_ct::CalUpdaterSubCT::updateRangeCalData");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (lines.size() != kRanges) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const double need = static_cast<double>(m_ai_prop.AmplRange) + m_offset_compensation;
  const RangeCalData* best = nullptr;
  for (const RangeCalData& line : lines) {
    const bool match = line.cal_val_table.disp_max_val >= need;
    if (match) best = &line;
    KORVA_TRACE_LOG(
        trace, LogDeveloperDebug,
        "{} float ap.cal_val_table.disp_max_val = {:f}, float ap.cal_val_table.adc_max_val = {:f}, float "
        "m_ai_prop.AmplRange = {:f}, float m_offset_compensation = {:f},",
        match ? "suitable match for Sub-CT: " : "*no* suitable match for Sub-CT: ", line.cal_val_table.disp_max_val,
        line.cal_val_table.adc_max_val, m_ai_prop.AmplRange, m_offset_compensation);
  }
  if (best == nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "no suitable range for calibration data.");
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const SubCalValTable& table = best->cal_val_table;
  const double dispSpan = table.disp_max_val - table.disp_min_val;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Calculated Application Gain:  float disp_span = {:f},", dispSpan);
  const double applGain =
      dispSpan / static_cast<double>(2.0f * m_ai_prop.AmplRange) * (1.0 / best->amp_parameters.gain);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  " Calculated Application Gain final: float appl_gain = {:f}, float "
                  "best_match->amp_parameters.gain = {:f}, float best_match->cal_val_table.disp_max_val = {:f}, "
                  "float m_ai_prop.AmplRange = {:f},",
                  applGain, best->amp_parameters.gain, table.disp_max_val, m_ai_prop.AmplRange);

  CalRegisterValues values;
  int error = 0;
  values.gain_register = CalRegisterValues::calc_gain_register(error, applGain);
  const auto stepMicro = static_cast<float>((table.adc_max_val - table.adc_min_val) / kConverterSteps * 1000000.0);
  values.offset_register = subOffsetWord(best->amp_parameters.offset, stepMicro);
  if (error != 0) return korva_trace::logResult(trace, error);

  const std::uint32_t pair = kPairSize * static_cast<std::uint32_t>(m_channel);
  const std::uint32_t gainAddress = kGainBase + pair;
  const std::uint32_t offsetAddress = kOffsetBase + pair;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Gain:  uint32 gain_addr = 0x{:08X}, uint32 cal_reg_values.gain_register = 0x{:08X},", gainAddress,
                  values.gain_register);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Offset:  uint32 offset_addr = 0x{:08X}, uint32 cal_reg_values.offset_register = 0x{:08X},",
                  offsetAddress, values.offset_register);
  int result = mergeErrorCode(0, writeSubRegister(m_board, offsetAddress, values.offset_register));
  result = mergeErrorCode(result, writeSubRegister(m_board, gainAddress, values.gain_register));
  return korva_trace::logResult(trace, result);
}

}  // namespace cal::sub_ct
