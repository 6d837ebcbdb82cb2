// The digital side of a 43xx POWER channel: its IIR filter (with the
// upsampling anti-alias rule), zero padding, and the sample delay that
// fills the common 20 us budget less the channel's own path delays.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "ChannelUpdateAI_43xx_Power.h"
#include "KorvaBoardMgr.h"
#include "PowerFamilyHelpers.h"
#include "PowerMarkers.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

using namespace power_markers;

namespace {

constexpr std::uint32_t kRegZeroPadding = 0x94;
constexpr std::uint32_t kRegDelayLow = 0x320;
constexpr std::uint32_t kRegDelayHigh = 0x324;
constexpr double kDelayBudgetNs = 20000.0;
constexpr double kZeroPaddingTermNs = 200.0;
constexpr double kLowPassOffsetNs = 200.0;
constexpr double kCutoffShare = 0.3;
constexpr double kZeroPaddingShare = 0.1;
constexpr std::uint32_t kUnitNs = 0x71009;
constexpr int kButterworth = 1;
constexpr int kBessel = 0;

const korva_iir::IIRRegisterMap kIirLayout{0x2F0, {0x200, 0x210, 0x220, 0x230}, 0x240};

bool autoPadding(const BOARD_AI_CHANNEL_PROP& ai, const korva_iir::IIRFilterParams& params) {
  return params.type == kButterworth && params.order > 4 &&
         params.freq.f_low >= kZeroPaddingShare * static_cast<double>(ai.AdcMaxSampleRate);
}

// The compensation the delay lane realises; without a compensation set, the
// unset value as it is.
void keepEffectiveCompensation(const SampleDelayInfo& info, BOARD_AI_CHANNEL_PROP& ai) {
  ai.EffectiveDelayCompensation =
      isValidValueUnit(ai.DelayCompensation) ? info.effectiveCompensation : ai.DelayCompensation;
}

}  // namespace

int ChannelUpdateAI_43xx_Power::updateDigitalFilters(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateDigitalFilters", channelno);
  return digitalFilterSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Power::digitalFilterSteps(korva_trace::ChannelnoTrace& trace, int channelno) {
  korva_iir::IIRFilterParams params;
  double decimation = 1.0;
  int result = logMerge(trace, 0, calculateIIRFilterParams(channelno, params, decimation));
  korva_iir::IIRFilterParams copy = params;
  result = logMerge(trace, result, updateAiKorvaIIR(channelno, copy, decimation));
  return logMerge(trace, result, updateSampleDelay(channelno));
}

int ChannelUpdateAI_43xx_Power::calculateIIRFilterParams(int channel, korva_iir::IIRFilterParams& params,
                                                         double& decimation) {
  if (!validRecordChannel(channel)) return ERR_INVALID_CHANNEL_NO;
  const BOARD_PROP& board = record();
  const BOARD_AI_CHANNEL_PROP& ai = board.AiChnProp[channel];
  if (ai.Upsampling != kOn) {
    decimation = 1.0;
    const korva_iir::IIRFilterSetting setting{ai.IIRFilterVal, static_cast<std::int32_t>(ai.IIRFilterOrder),
                                              static_cast<std::int32_t>(ai.IIRFilterType)};
    return korva_iir::makeIIRFilterParams(m_boardno, setting, params);
  }
  const double clock = adcClockRate();
  const double requested = board.SampleRateInfo[0].SampleRate;
  const int n = calculateAdcDecimation(requested, ai.AdcMaxSampleRate, clock, board.AcqProp.OverSampling == 1,
                                       ai.AdcMaxSampleRate == 1000000u);
  // The anti-alias limit is a share of the decimated converter rate.
  if (n < 1 || !(clock > 0.0)) return ERR_INTERNAL_ERROR;
  params.samplingrate = clock;
  params.order = static_cast<std::int32_t>(ai.IIRFilterOrder);
  params.type = static_cast<std::int32_t>(ai.IIRFilterType);
  params.enabled = true;
  params.bypass = false;
  decimation = n;
  double limit = clock / n * kCutoffShare;
  const std::int64_t marker = truncated(ai.IIRFilterVal);
  if (marker == kOff) {
    params.order = 8;
    params.type = kButterworth;
  } else if (marker == kAuto) {
    limit = std::min(limit, kCutoffShare * requested);
  } else {
    limit = std::min(limit, static_cast<double>(ai.IIRFilterVal));
  }
  params.freq.f_low = std::min(kCutoffShare * params.samplingrate, limit);
  return 0;
}

bool ChannelUpdateAI_43xx_Power::useZeroPadding(int channel, const korva_iir::IIRFilterParams& params) const {
  if (channel < 0 || channel >= 8) return false;
  const BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channel];
  switch (ai.ZeroPaddingMode) {
    case kOn:
      return true;
    case kAuto:
      return autoPadding(ai, params);
    default:
      return false;
  }
}

int ChannelUpdateAI_43xx_Power::updateAiKorvaIIR(int chn_no, korva_iir::IIRFilterParams& params, double decimation) {
  korva_trace::ChnNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                "paramupdateai::ChannelUpdateAI_43xx_Power::updateAiKorvaIIR", chn_no);
  const BOARD_PROP& board = record();
  if (chn_no < 0 || static_cast<std::uint32_t>(chn_no) >= board.FeatureInfo.Board.MaxChannelCountAI ||
      !validRecordChannel(chn_no))
    return ERR_INVALID_CHANNEL_NO;
  int result = 0;
  if (chn_no < 8) {
    result = writeIirStage(trace, chn_no, params, decimation);
  } else {
    result = logMerge(trace, result, ERR_AI_CHANNEL_NOT_VALID);
    // Beyond the padding bits the filter is still programmed.
    result = logMerge(trace, result, writeCoefficients(chn_no, params));
  }
  return logMerge(trace, result, updateLowPassFilter(m_boardno, chn_no, params));
}

int ChannelUpdateAI_43xx_Power::writeIirStage(korva_trace::ChnNoTrace& trace, int chn_no,
                                              korva_iir::IIRFilterParams& params, double decimation) {
  int result = 0;
  if (record().AiChnProp[chn_no].ZeroPaddingMode != kNotSupported) {
    const bool padding = useZeroPadding(chn_no, params);
    const std::uint32_t bit = 1u << chn_no;
    const int written = modifyRegister(kRegZeroPadding, bit, padding ? bit : 0);
    result = logMerge(trace, result, written);
    // The gain follows the padding only when the FPGA pads.
    if (padding && written == 0) params.gain *= decimation;
  }
  return logMerge(trace, result, writeCoefficients(chn_no, params));
}

int ChannelUpdateAI_43xx_Power::writeCoefficients(int chn_no, const korva_iir::IIRFilterParams& params) {
  if (m_iirCache.size() < static_cast<std::size_t>(chn_no) + 1) m_iirCache.resize(chn_no + 1);
  korva_iir::IIRRegisterSet copy = m_iirCache[chn_no];
  const int written =
      (params.enabled && !params.bypass)
          ? korva_iir::UpdateIIRFilter(m_boardno, chn_no, false, korva_iir::kLowPass, params, kIirLayout, &copy)
          : korva_iir::UpdateIIRFilter_Bypass(m_boardno, chn_no, false, kIirLayout, &copy);
  m_iirCache[chn_no] = std::move(copy);
  return written;
}

double ChannelUpdateAI_43xx_Power::getLowPassFilterDelayOffset(const korva_iir::IIRFilterParams& params,
                                                               const BOARD_AI_CHANNEL_PROP& /*ai*/) const {
  return activeBelowLowPassBound(params) ? 0.0 : kLowPassOffsetNs;
}

SampleDelayInfo ChannelUpdateAI_43xx_Power::calculateSampleDelay(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::calculateSampleDelay", channelno);
  SampleDelayInfo info;
  if (channelno < 0 || channelno >= 8) {
    info.result = korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
    return info;
  }
  const BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  const bool expander = isExpanderChannel(static_cast<unsigned>(channelno));
  if (!expander && truncated(ai.AdcPhaseCompensation) == kNotSupported) return info;
  return delayWithinBudget(trace, channelno, expander ? 0.0 : ai.AdcPhaseCompensation, expander);
}

SampleDelayInfo ChannelUpdateAI_43xx_Power::delayWithinBudget(korva_trace::ChannelnoTrace& trace, int channelno,
                                                              double phase, bool lowPassOffset) {
  SampleDelayInfo info;
  const BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  const double clock = adcClockRate();
  if (!(clock > 0.0)) {
    info.result = korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    return info;
  }

  korva_iir::IIRFilterParams params;
  double decimation = 1.0;
  const int filter = korva_trace::logResult(trace, calculateIIRFilterParams(channelno, params, decimation));
  double group = 0.0;
  if (filter > 0) {
    group = kDelayBudgetNs;
  } else if (!params.bypass && ai.IIRFilterDelayCompensation == 1) {
    if (params.type == kBessel) group = getBesselGroupDelayNs(params.order, params.freq.f_low);
    if (params.type == kButterworth) group = getButterworthGroupDelayNs(params.order, params.freq.f_low);
  }
  double padding = 0.0;
  double term = 0.0;
  if (useZeroPadding(channelno, params)) {
    padding = decimation * 0.5 / (clock * 1e-9);
    term = kZeroPaddingTermNs;
  }
  if (lowPassOffset) term -= getLowPassFilterDelayOffset(params, ai);

  double path = kDelayBudgetNs - phase - group - term + padding;
  double compensation = 0.0;
  if (path > 0.0) {
    const VALUEUNIT user = ai.DelayCompensation;
    if (isValidValueUnit(user)) compensation = convertValueUnit(user, kUnitNs).Val;
  } else {
    path = 0.0;
  }
  const double total = std::max(0.0, path + compensation);
  if (!std::isfinite(total) || !std::isfinite(path)) {
    info.result = korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    return info;
  }
  const auto samples = [clock](double ns) {
    const double rounded = std::round(ns * 1e-9 * clock);
    return static_cast<int>(std::clamp(rounded, 0.0, 255.0));
  };
  info.totalDelay = {static_cast<float>(total), kUnitNs};
  info.delaySamples = static_cast<std::uint8_t>(samples(total));
  const auto realised = static_cast<std::int16_t>(samples(total) - samples(path));
  info.effectiveCompensation = {static_cast<float>(realised / (clock * 1e-9)), kUnitNs};
  return info;
}

int ChannelUpdateAI_43xx_Power::updateSampleDelay(int channel) {
  const SampleDelayInfo info = calculateSampleDelay(channel);
  if (info.result > 0) return info.result;
  const std::uint32_t offset = channel < 4 ? kRegDelayLow : kRegDelayHigh;
  const int lane = channel < 4 ? channel : channel - 4;
  const int written =
      modifyRegister(offset, 0xFFu << (8 * lane), static_cast<std::uint32_t>(info.delaySamples) << (8 * lane));
  // The ADC clock the lane's samples count in may be known only since this
  // update: the compensation the channel reports is the one now written.
  if (written <= 0) keepEffectiveCompensation(info, record().AiChnProp[channel]);
  return written;
}

int ChannelUpdateAI_43xx_Power::updateEffectiveDelayCompensation(int channelno, BOARD_AI_CHANNEL_PROP& ai) {
  const SampleDelayInfo info = calculateSampleDelay(channelno);
  if (info.result > 0) return info.result;
  keepEffectiveCompensation(info, ai);
  return 0;
}

}  // namespace paramupdateai
