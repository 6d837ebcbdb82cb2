// The filters of the 43xx ACC AI channels: the two IIR stages of each
// channel in the FPGA (stage 0 the low-pass, stage 1 the high-pass), the
// analog low-pass of the front end (TCA6424 bits 5..4) and the delay the
// low-pass stage adds.
#include <bitset>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "AiFilterItems.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "ChannelUpdateAI_43XX_ACC.h"
#include "ChannelUpdateAI_43XX_ACC_Internal.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

using acc43xx::kRecordChannels;
using acc43xx::logMerge;

constexpr std::uint32_t kNoDelay = 0x7FFFFC00;

// The analog low-pass the IIR low-pass stage asks for, when the channel
// leaves the choice to the board.
float lowPassFor(const korva_iir::IIRFilterParams& params) {
  if (!params.enabled || params.bypass || params.freq.f_low > 167000.0) return 2000000.0f;
  if (params.freq.f_low > 30000.0) return 500000.0f;
  return 100000.0f;
}

// Bits 5..4 of the TCA6424: the analog low-pass entry's ID.
int fillLPFSelection(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::fillLPFSelection",
                                           board, channel);
  int result = 0;
  XMLNodeMatch entry;
  entry.id = 0;
  if (!acc43xx::isMarker(record.LPFilterVal, acc43xx::kMarkerNotSupported))
    result = korva_trace::logResult(trace, GetLPFFilterNode(board, channel, &entry));
  static constexpr std::pair<bool, bool> kBits[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  std::pair<bool, bool> bits{false, false};  // bit 5, bit 4
  if (entry.id >= 0 && entry.id < 4)
    bits = kBits[entry.id];
  else
    result = logMerge(trace, result, ERROR_AI_LPFILTER_VAL_NOT_VALID);
  image[5] = bits.first;
  image[4] = bits.second;
  return result;
}

}  // namespace

korva_iir::IIRRegisterMap makeIIRRegisterLayout(const IIRConfiguration& configuration, int stage,
                                                std::uint8_t layoutFlag) {
  const std::uint64_t sections = stage == 0 ? configuration.stage0Sections : configuration.stage1Sections;
  return korva_iir::twoStageRegisterLayout(stage, layoutFlag != 0, sections);
}

int ChannelUpdateAI_43XX_ACC::updateDigitalFilters(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateDigitalFilters", channel);
  const int lowPass = korva_trace::logResult(trace, updateDigitalFilter(channel, 0));
  const int highPass = korva_trace::logResult(trace, updateDigitalFilter(channel, 1));
  BOARD_PROP* record = boardRecord();
  if (record && channel >= 0 && channel < kRecordChannels)
    updateEffectiveDelayCompensation(channel, record->AiChnProp[channel]);
  return mergeErrorCode(mergeErrorCode(0, lowPass), highPass);
}

int ChannelUpdateAI_43XX_ACC::updateDigitalFilter(int channel, int stage) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_43XX_ACC::updateDigitalFilter", channel,
                                           stage);
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  int result = logMerge(trace, 0, getIIRFilterParams(channel, stage, params));
  const std::uint8_t flag = stage == 0   ? iirConfiguration_.stage0Flag
                            : stage == 1 ? iirConfiguration_.stage1Flag
                                         : std::uint8_t{0};
  return logMerge(trace, result, updateAiKorvaIIR(channel, params, stage, flag));
}

int ChannelUpdateAI_43XX_ACC::getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params) {
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  const BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];
  if (stage == 0)
    return korva_iir::makeIIRFilterParams(board_,
                                          {prop.IIRFilterVal, static_cast<std::int32_t>(prop.IIRFilterOrder),
                                           static_cast<std::int32_t>(prop.IIRFilterType)},
                                          params);
  if (stage != 1) return 0;
  // The IEPE supply's own coupling leaves no room for the high-pass stage.
  const std::uint32_t type = acc43xx::inputType(prop);
  if (type == acc43xx::kInputIEPEBias || type == acc43xx::kInputIEPECurrent) {
    params.bypass = true;
    return 0;
  }
  float cutOff = prop.HPIIRFilterVal;
  // Behind an automatic analog coupling of 0.16 or 3.5 Hz the stage only
  // flattens the response: its corner moves to 0.05 Hz.
  if (acc43xx::isMarker(prop.HPFilterVal, acc43xx::kMarkerAuto) && (cutOff == 0.16f || cutOff == 3.5f)) cutOff = 0.05f;
  return korva_iir::makeIIRFilterParams(
      board_,
      {cutOff, static_cast<std::int32_t>(prop.HPIIRFilterOrder), static_cast<std::int32_t>(prop.HPIIRFilterType)},
      params);
}

int ChannelUpdateAI_43XX_ACC::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage,
                                               std::uint8_t layoutFlag) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_43XX_ACC::updateAiKorvaIIR", channel, stage);
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || static_cast<std::uint32_t>(channel) >= record->FeatureInfo.Board.MaxChannelCountAI)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  const korva_iir::IIRRegisterMap layout = makeIIRRegisterLayout(iirConfiguration_, stage, layoutFlag);
  if (iirRegisterCache.size() < static_cast<std::size_t>(channel) + 1) iirRegisterCache.resize(channel + 1);
  korva_iir::IIRRegisterSet copy = iirRegisterCache[channel][stage];
  if (channel >= kAcc43xxChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // A stage the board describes with more sections than it has registers
  // for cannot be written: nothing goes to register 0.
  if (layout.selectRegister == 0 || layout.stageRegisters.empty()) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board {}: IIR stage {} has no register layout", board_, stage);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const int location = getLocationInfo(channel).location;
  const bool fullRate = layoutFlag != 0;
  // Stage 1 is the high-pass stage whatever its layout.
  const int characteristic = stage == 1 ? korva_iir::kHighPass : korva_iir::kLowPass;
  int result = 0;
  if (params.bypass || !params.enabled)
    result = logMerge(trace, 0, korva_iir::UpdateIIRFilter_Bypass(board_, location, fullRate, layout, &copy));
  else
    result = logMerge(trace, 0,
                      korva_iir::UpdateIIRFilter(board_, location, fullRate, characteristic, params, layout, &copy));
  iirRegisterCache[channel][stage] = std::move(copy);
  if (stage == 0) result = logMerge(trace, result, updateLowPassFilter(channel, params));
  return result;
}

int ChannelUpdateAI_43XX_ACC::updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateLowPassFilter", channel);
  if (!addressable(channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[channel];
  const bool automatic = acc43xx::isMarker(record.LPFilterVal, acc43xx::kMarkerAuto);
  int result = 0;
  if (automatic) {
    BOARD_AI_CHANNEL_PROP chosen = record;
    chosen.LPFilterVal = lowPassFor(params);
    result = logMerge(trace, result, SetChannelPropAiLPFilterVal(board_, channel, chosen));
  }
  result =
      logMerge(trace, result,
               deviceUpdater_.updateTCA6424(
                   getDeviceLocation(channel),
                   [&](std::bitset<24>& image) { return fillLPFSelection(board_, channel, record, image); }, false));
  // The channel keeps asking for the board's choice.
  if (automatic) record.LPFilterVal = acc43xx::kAutoValue;
  return result;
}

int ChannelUpdateAI_43XX_ACC::updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateEffectiveDelayCompensation",
                                    channel);
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  if (const int result = getIIRFilterParams(channel, 0, params); result != 0)
    return korva_trace::logResult(trace, result);
  std::uint32_t delay = kNoDelay;
  if (params.enabled && !params.bypass) {
    double groupDelay = 0.0;
    if (params.type == 0)
      groupDelay = getBesselGroupDelayNs(params.order, params.freq.f_low);
    else if (params.type == 1)
      groupDelay = getButterworthGroupDelayNs(params.order, params.freq.f_low);
    delay = static_cast<std::uint32_t>(static_cast<std::int64_t>(groupDelay + 1000.0));
  }
  record.IIRFilterDelay = delay;
  return 0;
}

}  // namespace paramupdateai
