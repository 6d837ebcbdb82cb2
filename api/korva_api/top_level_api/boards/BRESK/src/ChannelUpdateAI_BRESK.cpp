// The AI channel updater of the Bresk I/O modules: the front-end byte, the
// duty words of excitation and sensor supply, the calibration short bit,
// the low-pass IIR stage, the module expander and the common-mode trims.
#include "ChannelUpdateAI_BRESK.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <type_traits>
#include <utility>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "CalAccess.h"
#include "ChannelBaseCalNode.h"
#include "ChannelPropSupport.h"
#include "ChannelUpdaterBresk.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "TrimNodeParsers.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

namespace chips = param_update::traits::bresk;
namespace fe = bresk_front_end;

// The size of the record's AI array, the upper limit for every index into AiChnProp here.
constexpr int kRecordChannels = static_cast<int>(std::extent_v<decltype(BOARD_PROP::AiChnProp)>);
// The IIR stages sit in the FPGA's filter channels 0..7.
constexpr int kFilterChannels = 8;
constexpr std::uint32_t kVolt = 0x10000;
constexpr int kBar1 = 1;
// Each table holds one 32-bit word per channel. They lie 0x20 apart, which leaves room for eight
// excitation words before the first supply word.
constexpr std::uint32_t kExcitationDuty = 0x700;
constexpr std::uint32_t kSensorSupplyDuty = 0x720;
constexpr int kCalControl = 0x740;
constexpr std::uint32_t kCalPwmBits = 0x000FFFFF;
constexpr int kCalShortBit = 20;
// The supply's DAC rests here while the supply is switched off.
constexpr float kSupplyRestVolts = 2.0f;

constexpr std::uint32_t kModeExcVoltMonitor = 11;
constexpr std::uint32_t kInputShort = 0;
constexpr std::uint32_t kInputCalSource = 1;
constexpr std::uint32_t kInputHalfBridge = 7;
constexpr std::uint32_t kInputExtRef = 33;

// Only the low 16 bits carry the mode, and likewise the input type, so both are masked before they
// are compared.
std::uint32_t modeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.Mode & 0xFFFF; }
std::uint32_t inputTypeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.InputType & 0xFFFF; }

template <class Trace>
int logMerge(Trace& trace, int merged, int step) {
  // The step is logged on its own before it is merged, so the log still shows results that the
  // merge does not return.
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

// The range bits of range IDs 0..5 (bits 7, 6, 4, 3, 2).
constexpr std::uint8_t kRangePatterns[] = {0x44, 0x84, 0x08, 0x48, 0x88, 0xC8};
constexpr std::uint8_t kExcVoltMonitorPattern = 0x10;
constexpr std::int32_t kExcVoltMonitorRange = 2;

// {pattern, result}: an ID without a row (-1, the failed lookup, among
// them) would leave bits that select no range at all; it takes the ID 0
// pattern and is refused.
std::pair<std::uint8_t, int> rangePattern(const BOARD_AI_CHANNEL_PROP& record) {
  const std::int32_t id = record.RangeDefNode.Index;
  // In this mode the pattern is fixed and the range ID decides only the result: ID 2 is accepted,
  // any other is refused with the same pattern.
  if (modeOf(record) == kModeExcVoltMonitor)
    return {kExcVoltMonitorPattern, id == kExcVoltMonitorRange ? 0 : ERROR_AI_RANGE_NOT_VALID};
  // ID 3 gives 0x48 with result 0; ID 6 has no row and gives 0x44 with the range error.
  if (id >= 0 && id < static_cast<std::int32_t>(std::size(kRangePatterns))) return {kRangePatterns[id], 0};
  return {kRangePatterns[0], ERROR_AI_RANGE_NOT_VALID};
}

// A supply that is supported and, in volts, not 0.
bool supplyOn(const VALUEUNIT& supply) {
  // The not-used marker is tested first, so that it is never converted as if it were a voltage.
  if (isNotUsedFloat(supply.Val)) return false;
  const VALUEUNIT volts = convertValueUnit(supply, kVolt);
  // A request whose unit does not convert to volts counts as off.
  return volts.Unit == kVolt && volts.Val != 0.0f;
}

}  // namespace

ChannelUpdateAI_BRESK::ChannelUpdateAI_BRESK(int board)
    : m_boardno(board),
      m_exccalc(kVolt, "AI_ExcVoltage", "ExcVoltage"),
      m_supplycalc(kVolt, "AI_SensorSupplyVoltage", "SensorSupplyVoltage") {}

ChannelUpdateAI_BRESK::~ChannelUpdateAI_BRESK() = default;

// The record is looked up on each call and may be null, so callers have to check it.
BOARD_PROP* ChannelUpdateAI_BRESK::boardRecord() const {
  return getBoardMgr().part<BoardIdentity>(m_boardno)->getRawBoard();
}

// Without a record the count is 0, so loops over the channels simply do not run. Otherwise the
// declared count is capped to the record's array.
int ChannelUpdateAI_BRESK::aiChannelCount() const {
  const BOARD_PROP* record = boardRecord();
  if (!record) return 0;
  return static_cast<int>(std::min<std::uint32_t>(record->FeatureInfo.Board.MaxChannelCountAI, kRecordChannels));
}

// These modules use a fixed gain of 1. A missing record or a channel outside the array is ignored
// and still returns 0.
int ChannelUpdateAI_BRESK::updateSpecialGain(int channel) {
  BOARD_PROP* record = boardRecord();
  if (record && channel >= 0 && channel < kRecordChannels) record->AiChnProp[channel].SpecialGain = 1.0f;
  return 0;
}

// Forgets the register sets kept per channel and stage, so the next filter update hands over a
// fresh set instead of the one last used.
int ChannelUpdateAI_BRESK::resetUpdater() {
  iirCoefficientCache.clear();
  return 0;
}

// Brings one channel's hardware in line with its record. After the two checks no step ends the
// sequence: each result is merged, and the remaining steps still run.
int ChannelUpdateAI_BRESK::updateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_BRESK::updateChannel", channel);
  BOARD_PROP* board = boardRecord();
  if (!board) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (channel < 0 || channel >= kRecordChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = board->AiChnProp[channel];

  // The backends may be missing; the range lookup is then called with a null calibration access.
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(m_boardno)->getBackends();
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = hwRangeNodes(m_boardno, channel, access.get());
  // Has to be stored before fillTCA6408 runs, because the range pattern is chosen by the index in
  // RangeDefNode.
  record.RangeDefNode = nodes.rangeDef;
  record.BaseCalRangeNode = nodes.baseCal;

  std::uint8_t byte = 0;
  const int filled = korva_trace::logResult(trace, fillTCA6408(channel, record, byte));
  int result = mergeErrorCode(0, filled);
  // A refused range leaves the front end as it was rather than switching
  // it to a range nobody asked for.
  if (filled <= 0)
    result = logMerge(trace, result,
                      chips::ChannelUpdaterBresk::updateTCA6408(m_boardno, chips::channelMuxSelection(channel), byte));
  // The short bit serves the whole module, yet it depends on each channel's input type, so it is
  // worked out again whenever one channel is updated.
  result = logMerge(trace, result, updateCalShortInput());
  result = logMerge(trace, result, updateDigitalFilters(channel));
  // Both duty steps read this one snapshot, so they work from the same settings.
  const BOARD_AI_CHANNEL_PROP copy = record;
  result = logMerge(trace, result, updateExcitation(channel, copy));
  return logMerge(trace, result, updateSensorSupply(channel, copy));
}

// Builds the expander byte: bit 0 is the sensor supply, bit 1 the short, calibration source or
// external reference input, bit 5 the half bridge, and bits 2, 3, 4, 6 and 7 the range. From a
// byte of 0, range ID 3 (0x48) with a half bridge (0x20) and a 5 V supply (0x01) gives 0x69. A
// refused range still fills the byte; the positive result tells updateChannel not to write it.
int ChannelUpdateAI_BRESK::fillTCA6408(int channel, const BOARD_AI_CHANNEL_PROP& record, std::uint8_t& byte) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_BRESK::fillTCA6408", m_boardno, channel);
  // An unused channel takes a fixed byte and its range is not looked at, so a leftover range ID
  // raises no error.
  if (record.Used == 0) {
    byte = fe::kUnused;
    return 0;
  }
  const auto [pattern, result] = rangePattern(record);
  // Bits outside the range mask come from the caller's byte, which updateChannel starts at 0; bits
  // 0, 5 and 1 are then set or cleared explicitly below.
  std::bitset<8> bits((byte & ~fe::kRangeMask) | pattern);
  bits[0] = supplyOn(record.SensorSupply);
  const std::uint32_t type = inputTypeOf(record);
  bits[5] = type == kInputHalfBridge;
  bits[1] = type == kInputShort || type == kInputCalSource || type == kInputExtRef;
  byte = static_cast<std::uint8_t>(bits.to_ulong());
  return korva_trace::logResult(trace, result);
}

int ChannelUpdateAI_BRESK::updateCalShortInput() {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdateai::ChannelUpdateAI_BRESK::updateCalShortInput", m_boardno);
  const BOARD_PROP* board = boardRecord();
  if (!board) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  bool shortOrExtRef = false;
  bool calSource = false;
  // The whole module is scanned because one channel can veto another: a short or external
  // reference input on any channel keeps the flag at 0.
  for (int channel = 0; channel < aiChannelCount(); ++channel) {
    const std::uint32_t type = inputTypeOf(board->AiChnProp[channel]);
    shortOrExtRef = shortOrExtRef || type == kInputShort || type == kInputExtRef;
    calSource = calSource || type == kInputCalSource;
  }
  // With AI0 on the calibration source and no short or external reference elsewhere the flag is 1;
  // if AI3 is then set to short, it drops to 0.
  const std::uint32_t flag = (!shortOrExtRef && calSource) ? 1u : 0u;
  std::uint32_t value = 0;
  // Unknown contents would zero the calibration PWM of bits 0..19.
  if (!RtReadRegisterChecked(m_boardno, kBar1, kCalControl, value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Keeps the PWM code that UpdateARef_BRESK::setCalPwm wrote, replaces bit 20 and writes the bits
  // above as 0. With 0x00012345 in the register and flag 1 the new word is 0x00112345.
  if (!RtWriteRegister(m_boardno, kBar1, kCalControl, (value & kCalPwmBits) | (flag << kCalShortBit)))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

int ChannelUpdateAI_BRESK::writeDuty(std::uint32_t base, int channel, std::uint32_t dac) {
  // Channel 3 of the excitation table lands at 0x700 + 12 = 0x70C.
  const auto offset = static_cast<int>(base + 4u * static_cast<std::uint32_t>(channel));
  return RtWriteRegister(m_boardno, kBar1, offset, dac & 0xFFFFu) ? 0 : ERR_INTERNAL_ERROR;
}

int ChannelUpdateAI_BRESK::updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_BRESK::updateExcitation", channel);
  // An unused channel is driven to 0 V, whatever excitation its record still holds.
  const VALUEUNIT requested =
      record.Used != 0 ? VALUEUNIT{record.Excitation, record.ExcitationUnit} : VALUEUNIT{0.0f, kVolt};
  int result = 0;
  ExcVals excitation;
  // With the not-used marker nothing is calculated, and the initial DAC value of ExcVals is
  // written below.
  if (!isNotUsedFloat(requested.Val)) {
    int tag = 0;
    result = korva_trace::logResult(trace, m_exccalc.calculateDac(m_boardno, channel, requested, excitation, tag));
    // A positive result leaves the duty register as it was; a negative one is merged and the
    // calculated value is still written.
    if (result > 0) return result;
  }
  return logMerge(trace, result, writeDuty(kExcitationDuty, channel, excitation.dac));
}

int ChannelUpdateAI_BRESK::updateSensorSupply(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_BRESK::updateSensorSupply", channel);
  // Zero volts and the not-used marker are replaced by the rest voltage, matching the cases in
  // which supplyOn clears bit 0. A request that does not convert to volts is passed on unchanged,
  // so calculateDac judges it.
  VALUEUNIT requested = record.SensorSupply;
  const VALUEUNIT volts = convertValueUnit(requested, kVolt);
  // Bit 0 of the front-end byte has switched the supply off then.
  if (isNotUsedFloat(requested.Val) || (volts.Unit == kVolt && volts.Val == 0.0f))
    requested = VALUEUNIT{kSupplyRestVolts, kVolt};
  ExcVals supply;
  int tag = 0;
  const int result =
      korva_trace::logResult(trace, m_supplycalc.calculateDac(m_boardno, channel, requested, supply, tag));
  if (result > 0) return result;
  return logMerge(trace, result, writeDuty(kSensorSupplyDuty, channel, supply.dac));
}

int ChannelUpdateAI_BRESK::updateDigitalFilter(int channel, int stage) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_BRESK::updateDigitalFilter", channel, stage);
  // Bypass is the starting point. Only the low-pass stage takes settings from the record; any
  // other stage is written as bypassed.
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  int result = 0;
  const BOARD_PROP* board = boardRecord();
  if (stage == korva_iir::kLowPass && board && channel >= 0 && channel < kRecordChannels) {
    const BOARD_AI_CHANNEL_PROP& record = board->AiChnProp[channel];
    const korva_iir::IIRFilterSetting setting{record.IIRFilterVal, static_cast<std::int32_t>(record.IIRFilterOrder),
                                              static_cast<std::int32_t>(record.IIRFilterType)};
    result = korva_trace::logResult(trace, korva_iir::makeIIRFilterParams(m_boardno, setting, params));
  }
  return logMerge(trace, result, updateAiKorvaIIR(channel, params, stage));
}

int ChannelUpdateAI_BRESK::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage) {
  korva_trace::ChnNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                "paramupdateai::ChannelUpdateAI_BRESK::updateAiKorvaIIR", channel);
  // Two limits with different errors: the module's own channel count, then the eight filter
  // channels of the FPGA. Both must come before the cache is indexed, because a negative channel
  // would reach outside it.
  if (channel < 0 || channel >= aiChannelCount()) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  if (channel >= kFilterChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // The module's stages: control 0x2F0 (low-pass) or 0x2F4, four sections
  // of the decimating layout, the common register 0x240.
  const korva_iir::IIRRegisterMap layout = korva_iir::twoStageRegisterLayout(stage, false, 4);
  // The cache grows on demand: the first use of channel 5 on an empty cache makes six entries, and
  // existing entries keep their contents.
  if (iirCoefficientCache.size() < static_cast<std::size_t>(channel) + 1) iirCoefficientCache.resize(channel + 1);
  // The filter call works on a copy of the cached set, which is put back afterwards whatever the
  // result.
  korva_iir::IIRRegisterSet cached = iirCoefficientCache[channel][stage];
  const int result = (params.bypass || !params.enabled)
                         ? korva_iir::UpdateIIRFilter_Bypass(m_boardno, channel, false, layout, &cached)
                         : korva_iir::UpdateIIRFilter(m_boardno, channel, false, stage, params, layout, &cached);
  korva_trace::logResult(trace, result);
  iirCoefficientCache[channel][stage] = std::move(cached);
  return result;
}

// Sets bit 0 of the module expander when at least one channel uses the external reference and
// clears it otherwise. The whole output byte is written, so the other seven outputs go to 0.
int ChannelUpdateAI_BRESK::finalizeUpdate() {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdateai::ChannelUpdateAI_BRESK::finalizeUpdate", m_boardno);
  const BOARD_PROP* board = boardRecord();
  if (!board) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  bool extRef = false;
  for (int channel = 0; channel < aiChannelCount(); ++channel)
    extRef = extRef || inputTypeOf(board->AiChnProp[channel]) == kInputExtRef;
  const int written =
      i2c_generic::Set_TCA6408_Data(m_boardno, chips::kModuleExpander, static_cast<std::uint32_t>(chips::kModuleBus),
                                    std::bitset<8>(extRef ? 1u : 0u));
  // The reference routing would silently stay as it was.
  return written != 0 ? korva_trace::logResult(trace, ERR_INTERNAL_ERROR) : 0;
}

// Writes the common-mode trim of one channel, or of each channel the selector expands to. Each
// trim comes from the channel's calibration node; an error on one channel is merged and the next
// is still handled.
int ChannelUpdateAI_BRESK::updateDividerCompResCMR(int selector) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_BRESK::updateDividerCompResCMR", selector);
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, m_boardno, selector);
  int result = 0;
  for (std::int32_t channel : channels) {
    const pugi::xml_node node = findChannelAINodeBase(m_boardno, channel).first_element_by_path("DividerResTuning/ID0");
    int status = 0;
    // The status is reported but does not hold back the write: the returned trim goes to the
    // potentiometer either way.
    const std::uint8_t trim = trim_nodes::tryParseNodeIntDividerRes(node, &status);
    result = logMerge(trace, result, status);
    result = logMerge(trace, result,
                      param_update::traits::bresk::ChannelUpdaterBresk::updateTPL0401(
                          m_boardno, param_update::traits::bresk::channelMuxSelection(channel), trim));
  }
  return result;
}

}  // namespace paramupdateai
