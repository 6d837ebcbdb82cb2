// The 43xx SUB channel update: range bit, input-type word and SUB module,
// ADC mode and convert skip of all eight channels, and the POWER board's
// IIR and delay rules without the analog low-pass.
#include "ChannelUpdateAI_43xx_Sub.h"

#include <algorithm>
#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "PowerMarkers.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

using namespace power_markers;

namespace {

constexpr std::uint32_t kSubModeOff = 55;
constexpr std::uint32_t kSubRange = 0xF4;
constexpr std::uint32_t kSubConvertSkipLow = 0x300;
constexpr std::uint32_t kSubConvertSkipHigh = 0x304;
constexpr std::uint32_t kSubAdcModeLow = 0x310;
constexpr std::uint32_t kSubAdcModeHigh = 0x314;
constexpr std::uint32_t kInputShort = 0, kInputCalSource = 1, kInputInput = 2, kInputDiff = 4;
constexpr std::uint32_t kInputWordBit = 0x80000;
constexpr int kSubLaneChannels = 8;

bool handledInputType(std::uint32_t type) {
  return type == kInputShort || type == kInputCalSource || type == kInputInput || type == kInputDiff;
}

// The register of a channel's byte lane (channels 0..3 the first, 4..7 the
// second) and the lane's mask and shift.
struct Lane {
  std::uint32_t offset;
  std::uint32_t mask;
  unsigned shift;
};
Lane laneOf(int channel, std::uint32_t low, std::uint32_t high) {
  const unsigned shift = 8u * static_cast<unsigned>(channel % 4);
  return {channel < 4 ? low : high, 0xFFu << shift, shift};
}

}  // namespace

int ChannelUpdateAI_43xx_Sub::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::updateChannel", channelno);
  if (validRecordChannel(channelno) && record().AiChnProp[channelno].Mode == kSubModeOff) return 0;
  return channelSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Sub::updateDataPathDependencies(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::updateDataPathDependencies", channelno);
  if (validRecordChannel(channelno) && record().AiChnProp[channelno].Mode == kSubModeOff) return 0;
  return dataPathSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Sub::updateDigitalFilters(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::updateDigitalFilters", channelno);
  if (validRecordChannel(channelno) && record().AiChnProp[channelno].Mode == kSubModeOff) return 0;
  return digitalFilterSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Sub::updateRange(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::updateRange", channelno);
  // The range register has bits for the eight slots only.
  if (channelno < 0 || channelno >= kSubLaneChannels) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  const bool plainAdc = ai.AdcMode == 0 || ai.AdcMode == kNotSupported;
  const std::uint32_t bit = 1u << channelno;
  int result = logMerge(trace, 0, modifyRegister(kSubRange, bit, plainAdc && !(ai.AmplRange > 5.0f) ? bit : 0));
  if (!handledInputType(ai.InputType)) result = logMerge(trace, result, updateSubModule(channelno, ai));
  // The switches take no range node, the channel's calibration does.
  refreshRangeNodes(channelno);
  return result;
}

int ChannelUpdateAI_43xx_Sub::updateInputType(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::updateInputType", channelno);
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_PROP& board = record();
  BOARD_AI_CHANNEL_PROP& ai = board.AiChnProp[channelno];
  if (!handledInputType(ai.InputType)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  int result = 0;
  const std::uint32_t count = std::min<std::uint32_t>(board.FeatureInfo.Declared.AI, 32);
  bool shorted = false, calibrating = false;
  for (std::uint32_t c = 0; c < count; ++c) {
    shorted = shorted || board.AiChnProp[c].InputType == kInputShort;
    calibrating = calibrating || board.AiChnProp[c].InputType == kInputCalSource;
  }
  // The calibration source and the short share one line of the board.
  if (shorted && calibrating) result = logMerge(trace, result, ERROR_AI_INPUTTYPE_NOT_VALID);

  std::uint32_t& word = board.UpdateState.AiChannel[channelno].FamilyState;
  word = (word & 0xFFFF0000u) | kInputWordBit;
  if (ai.InputType == kInputShort || ai.InputType == kInputCalSource) word |= 1u << channelno;
  return logMerge(trace, result, updateSubModule(channelno, ai));
}

int ChannelUpdateAI_43xx_Sub::updateAdcMode(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::updateAdcMode", channelno);
  if (channelno < 0 || channelno >= kSubLaneChannels) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  const BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  if (ai.AdcMode == kNotSupported) return 0;
  const Lane lane = laneOf(channelno, kSubAdcModeLow, kSubAdcModeHigh);
  return korva_trace::logResult(trace, modifyRegister(lane.offset, lane.mask, (ai.AdcMode & 0xFFu) << lane.shift));
}

int ChannelUpdateAI_43xx_Sub::updateAdcConvertSkip(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::updateAdcConvertSkip", channelno);
  if (channelno < 0 || channelno >= kSubLaneChannels) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  const BOARD_PROP& board = record();
  const BOARD_AI_CHANNEL_PROP& ai = board.AiChnProp[channelno];
  if (ai.AdcMaxSampleRate == kNotSupported) return 0;
  const int n = calculateAdcDecimation(board.SampleRateInfo[0].SampleRate, ai.AdcMaxSampleRate, adcClockRate(),
                                       board.AcqProp.OverSampling == 1, ai.AdcMaxSampleRate == 1000000u);
  // The lane holds 0..255.
  if (n < 1 || n > 256) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const int skip = n - 1;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Setting convert skip int channelno = {}, int convert_skip = {}, uint32 "
                  "raw_board->AcqProp.Oversampling = {},",
                  channelno, skip, board.AcqProp.OverSampling);
  const Lane lane = laneOf(channelno, kSubConvertSkipLow, kSubConvertSkipHigh);
  return korva_trace::logResult(trace,
                                modifyRegister(lane.offset, lane.mask, static_cast<std::uint32_t>(skip) << lane.shift));
}

int ChannelUpdateAI_43xx_Sub::updateAiKorvaIIR(int chn_no, korva_iir::IIRFilterParams& params, double decimation) {
  korva_trace::ChnNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                "paramupdateai::ChannelUpdateAI_43xx_Sub::updateAiKorvaIIR", chn_no);
  const BOARD_PROP& board = record();
  if (chn_no < 0 || static_cast<std::uint32_t>(chn_no) >= board.FeatureInfo.Board.MaxChannelCountAI ||
      !validRecordChannel(chn_no))
    return ERR_INVALID_CHANNEL_NO;
  // A stage the board has no padding bit for is not programmed half.
  if (chn_no >= kSubLaneChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  return writeIirStage(trace, chn_no, params, decimation);
}

SampleDelayInfo ChannelUpdateAI_43xx_Sub::calculateSampleDelay(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Sub::calculateSampleDelay", channelno);
  SampleDelayInfo info;
  if (channelno < 0 || channelno >= kSubLaneChannels) {
    info.result = korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
    return info;
  }
  const BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  if (ai.Mode == kSubModeOff || truncated(ai.AdcPhaseCompensation) == kNotSupported) return info;
  return delayWithinBudget(trace, channelno, ai.AdcPhaseCompensation, false);
}

}  // namespace paramupdateai
