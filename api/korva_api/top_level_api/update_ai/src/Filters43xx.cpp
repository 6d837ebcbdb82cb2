// The shared filter steps of the 43xx ACC and 43XX_MULTI AI channel
// updaters.
#include "Filters43xx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Ai43xxUpdaterBase.h"
#include "AiFilterItems.h"
#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

constexpr std::uint32_t kNoDelay = 0x7FFFFC00;
constexpr std::int64_t kMarkerNotSupported = 0x7FFFFC00;
constexpr std::int64_t kMarkerAuto = 0x7FFFF400;
constexpr float kAutoValue = static_cast<float>(kMarkerAuto);
// Input types (low 16 bits of the "InputType" value codes) whose IEPE
// supply couples the channel itself.
constexpr std::uint32_t kInputIEPEBias = 38;
constexpr std::uint32_t kInputIEPECurrent = 39;
constexpr int kRecordChannels = static_cast<int>(std::extent_v<decltype(BOARD_PROP::AiChnProp)>);

// A float field holds the marker (compared after truncation).
bool isMarker(float value, std::int64_t marker) {
  return std::isfinite(value) && std::abs(value) < 9.0e18f && static_cast<std::int64_t>(value) == marker;
}

template <class Trace>
int logMerge(Trace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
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

float lowPassFor(const korva_iir::IIRFilterParams& params) {
  if (!params.enabled || params.bypass || params.freq.f_low > 167000.0) return 2000000.0f;
  if (params.freq.f_low > 30000.0) return 500000.0f;
  return 100000.0f;
}

std::uint32_t effectiveFilterDelay(const korva_iir::IIRFilterParams& params) {
  if (!params.enabled || params.bypass) return kNoDelay;
  double groupDelay = 0.0;
  if (params.type == 0)
    groupDelay = getBesselGroupDelayNs(params.order, params.freq.f_low);
  else if (params.type == 1)
    groupDelay = getButterworthGroupDelayNs(params.order, params.freq.f_low);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(groupDelay + 1000.0));
}

int Filters43xx::updateDigitalFilters(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, family_.updateDigitalFilters, channel);
  const int lowPass = korva_trace::logResult(trace, updateDigitalFilter(channel, 0));
  const int highPass = korva_trace::logResult(trace, updateDigitalFilter(channel, 1));
  BOARD_PROP* record = channels_.boardRecord();
  if (record && channel >= 0 && channel < kRecordChannels)
    updateEffectiveDelayCompensation(channel, record->AiChnProp[channel]);
  return mergeErrorCode(mergeErrorCode(0, lowPass), highPass);
}

int Filters43xx::updateDigitalFilter(int channel, int stage) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, family_.updateDigitalFilter, channel,
                                           stage);
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  const int result = logMerge(trace, 0, getIIRFilterParams(channel, stage, params));
  const Iir43xxConfiguration& configuration = channels_.iirConfiguration();
  const std::uint8_t base =
      stage == 0 ? configuration.stage0Table : (stage == 1 ? configuration.stage1Table : std::uint8_t{0});
  return logMerge(trace, result, updateAiKorvaIIR(channel, params, stage, base));
}

int Filters43xx::getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params) const {
  const BOARD_PROP* record = channels_.boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  const BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];
  const int board = channels_.board();
  if (stage == 0)
    return korva_iir::makeIIRFilterParams(board,
                                          {prop.IIRFilterVal, static_cast<std::int32_t>(prop.IIRFilterOrder),
                                           static_cast<std::int32_t>(prop.IIRFilterType)},
                                          params);
  if (stage != 1) return 0;
  // The IEPE supply's own coupling leaves no room for the high-pass stage.
  const std::uint32_t type = prop.InputType & 0xFFFF;
  if (type == kInputIEPEBias || type == kInputIEPECurrent) {
    params.bypass = true;
    return 0;
  }
  float cutOff = prop.HPIIRFilterVal;
  const std::span<const float> corners = family_.autoCouplingCorners;
  if (isMarker(prop.HPFilterVal, kMarkerAuto) && std::find(corners.begin(), corners.end(), cutOff) != corners.end())
    cutOff = 0.05f;
  return korva_iir::makeIIRFilterParams(
      board,
      {cutOff, static_cast<std::int32_t>(prop.HPIIRFilterOrder), static_cast<std::int32_t>(prop.HPIIRFilterType)},
      params);
}

int Filters43xx::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage, std::uint8_t base) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, family_.updateAiKorvaIIR, channel,
                                           stage);
  const BOARD_PROP* record = channels_.boardRecord();
  if (!record || channel < 0 || static_cast<std::uint32_t>(channel) >= record->FeatureInfo.Board.MaxChannelCountAI)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  const korva_iir::IIRRegisterMap layout = iir43xxRegisterLayout(channels_.iirConfiguration(), stage, base);
  std::vector<std::map<int, korva_iir::IIRRegisterSet>>& cache = channels_.registerCache();
  if (cache.size() < static_cast<std::size_t>(channel) + 1) cache.resize(channel + 1);
  korva_iir::IIRRegisterSet copy = cache[channel][stage];
  if (!channels_.hasFilterChannel(channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // A stage described with more sections than the board has registers for
  // cannot be written: nothing goes to register 0.
  const int board = channels_.board();
  if (layout.selectRegister == 0 || layout.stageRegisters.empty()) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board {}: IIR stage {} has no register layout", board, stage);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const int location = channels_.filterLocation(channel);
  const bool fullRate = base != 0;
  // Stage 1 is the high-pass stage whatever its section table.
  const int characteristic = stage == 1 ? korva_iir::kHighPass : korva_iir::kLowPass;
  int result = 0;
  if (params.bypass || !params.enabled)
    result = logMerge(trace, 0, korva_iir::UpdateIIRFilter_Bypass(board, location, fullRate, layout, &copy));
  else
    result = logMerge(trace, 0,
                      korva_iir::UpdateIIRFilter(board, location, fullRate, characteristic, params, layout, &copy));
  cache[channel][stage] = std::move(copy);
  if (stage == 0) result = logMerge(trace, result, updateLowPassFilter(channel, params));
  return result;
}

int Filters43xx::updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, family_.updateLowPassFilter, channel);
  if (!channels_.addressable(channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  const int board = channels_.board();
  BOARD_AI_CHANNEL_PROP& record = channels_.boardRecord()->AiChnProp[channel];
  const bool automatic = isMarker(record.LPFilterVal, kMarkerAuto);
  int result = 0;
  if (automatic) {
    BOARD_AI_CHANNEL_PROP chosen = record;
    chosen.LPFilterVal = lowPassFor(params);
    result = logMerge(trace, result, SetChannelPropAiLPFilterVal(board, channel, chosen));
  }
  result = logMerge(trace, result, channels_.updateFrontEnd(channel, [&](std::bitset<24>& image) {
    return fillLPFSelection(board, channel, record, image);
  }));
  // The channel keeps asking for the board's choice.
  if (automatic) record.LPFilterVal = kAutoValue;
  return result;
}

int Filters43xx::updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) const {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, family_.updateEffectiveDelayCompensation,
                                    channel);
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  if (const int result = getIIRFilterParams(channel, 0, params); result != 0)
    return korva_trace::logResult(trace, result);
  record.IIRFilterDelay = effectiveFilterDelay(params);
  return 0;
}

Iir43xxConfiguration decodeIir43xxConfiguration(std::uint32_t word) {
  Iir43xxConfiguration configuration;
  configuration.stage0Sections = word & 0xFu;
  configuration.stage1Sections = (word >> 16) & 0xFu;
  configuration.stage0Table = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
  configuration.stage1Table = static_cast<std::uint8_t>((word >> 24) & 0xFFu);
  return configuration;
}

korva_iir::IIRRegisterMap iir43xxRegisterLayout(const Iir43xxConfiguration& configuration, int stage,
                                                std::uint8_t table) {
  const std::uint64_t sections = stage == 0 ? configuration.stage0Sections : configuration.stage1Sections;
  return korva_iir::twoStageRegisterLayout(stage, table != 0, sections);
}

int Ai43xxUpdaterBase::readIirConfiguration() {
  constexpr int kIirConfigurationRegister = 0x248;
  std::uint32_t value = 0;
  // Without the register the stages stay as they were described before.
  if (!RtReadRegisterChecked(board_, 1, kIirConfigurationRegister, value)) {
    KORVA_LOG(LogOnWarning, "Board {}: the IIR configuration (0x248) cannot be read; the previous one stays", board_);
    return 0;
  }
  iirConfiguration_ = decodeIir43xxConfiguration(value);
  return 0;
}

}  // namespace paramupdateai
