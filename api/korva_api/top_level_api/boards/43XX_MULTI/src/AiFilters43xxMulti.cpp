// The filters of the 43XX_MULTI AI channels: the two IIR stages of each
// channel in the FPGA (stage 0 the low-pass, stage 1 the high-pass), the
// analog low-pass of the front end (TCA6424 bits 5..4) and the delay the
// low-pass stage adds.
#include <bitset>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "AiFilterItems.h"
#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "ErrorMerge.h"
#include "HsMultiCodes.h"
#include "SpecialCorrections.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

using namespace hs_multi_codes;

constexpr std::uint32_t kNoDelay = 0x7FFFFC00;
constexpr float kAutoValue = static_cast<float>(kMarkerAuto);

// The analog low-pass that follows the IIR low-pass when the channel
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
  if (!isMarker(record.LPFilterVal, kMarkerNotSupported))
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

korva_iir::IIRRegisterMap makeHsMultiIIRRegisterLayout(const HsMultiIIRConfiguration& configuration, int stage,
                                                       std::uint8_t base) {
  const std::uint64_t sections = stage == 0 ? configuration.lowPassSections : configuration.highPassSections;
  return korva_iir::twoStageRegisterLayout(stage, base != 0, sections);
}

int ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilters(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilters", channel);
  const int lowPass = korva_trace::logResult(trace, updateDigitalFilter(channel, 0));
  const int highPass = korva_trace::logResult(trace, updateDigitalFilter(channel, 1));
  BOARD_PROP* record = boardRecord();
  if (record && channel >= 0 && channel < kRecordChannels)
    updateEffectiveDelayCompensation(channel, record->AiChnProp[channel]);
  return mergeErrorCode(mergeErrorCode(0, lowPass), highPass);
}

int ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilter(int channel, int stage) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilter",
                                           channel, stage);
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  const int result = logMerge(trace, 0, getIIRFilterParams(channel, stage, params));
  const std::uint8_t base = stage == 0   ? iirConfiguration_.lowPassBase
                            : stage == 1 ? iirConfiguration_.highPassBase
                                         : std::uint8_t{0};
  return logMerge(trace, result, updateAiKorvaIIR(channel, params, stage, base));
}

int ChannelUpdateAI_HighSpeed_Multi::getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params) {
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  const BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];
  if (stage == 0)
    return korva_iir::makeIIRFilterParams(board_,
                                          {prop.IIRFilterVal, static_cast<std::int32_t>(prop.IIRFilterOrder),
                                           static_cast<std::int32_t>(prop.IIRFilterType)},
                                          params);
  if (stage != 1) return 0;
  // No high-pass stage behind the IEPE supply.
  const std::uint32_t type = inputType(prop);
  if (type == kIepeBias || type == kIepeCurrent) {
    params.bypass = true;
    return 0;
  }
  float cutOff = prop.HPIIRFilterVal;
  // Behind the automatic analog coupling the stage only flattens the
  // response: its corner moves to 0.05 Hz.
  if (isMarker(prop.HPFilterVal, kMarkerAuto) && cutOff == 0.16f) cutOff = 0.05f;
  return korva_iir::makeIIRFilterParams(
      board_,
      {cutOff, static_cast<std::int32_t>(prop.HPIIRFilterOrder), static_cast<std::int32_t>(prop.HPIIRFilterType)},
      params);
}

int ChannelUpdateAI_HighSpeed_Multi::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage,
                                                      std::uint8_t base) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateAiKorvaIIR", channel,
                                           stage);
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || static_cast<std::uint32_t>(channel) >= record->FeatureInfo.Board.MaxChannelCountAI)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  const korva_iir::IIRRegisterMap layout = makeHsMultiIIRRegisterLayout(iirConfiguration_, stage, base);
  if (iirRegisterCache.size() < static_cast<std::size_t>(channel) + 1) iirRegisterCache.resize(channel + 1);
  korva_iir::IIRRegisterSet copy = iirRegisterCache[channel][stage];
  if (!hs_multi::hasRoute(eightChannel_, channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // A stage described with more sections than the board has registers for
  // cannot be written: nothing goes to register 0.
  if (layout.selectRegister == 0 || layout.stageRegisters.empty()) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board {}: IIR stage {} has no register layout", board_, stage);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const int location = hs_multi::getLocationInfo(eightChannel_, channel).location;
  const bool fullRate = base != 0;
  // Stage 1 is the high-pass stage whatever its section table.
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

int ChannelUpdateAI_HighSpeed_Multi::updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateLowPassFilter", channel);
  if (!addressable(channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[channel];
  const bool automatic = isMarker(record.LPFilterVal, kMarkerAuto);
  int result = 0;
  if (automatic) {
    BOARD_AI_CHANNEL_PROP chosen = record;
    chosen.LPFilterVal = lowPassFor(params);
    result = logMerge(trace, result, SetChannelPropAiLPFilterVal(board_, channel, chosen));
  }
  result =
      logMerge(trace, result,
               deviceUpdater_.updateTCA6424(
                   hs_multi::getChannelRoute(eightChannel_, channel),
                   [&](std::bitset<24>& image) { return fillLPFSelection(board_, channel, record, image); }, false));
  // The channel keeps asking for the board's choice.
  if (automatic) record.LPFilterVal = kAutoValue;
  return result;
}

int ChannelUpdateAI_HighSpeed_Multi::updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateEffectiveDelayCompensation",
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
