// The AI channel updaters of the 4312 dLV boards.
#include "ChannelUpdateAI_4312_dV.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "CalAccess.h"
#include "ErrorMerge.h"
#include "Expander4312dLV.h"
#include "FrontEnd43xx.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

constexpr int kRecordChannels = 32;
constexpr int kGainBar = 1;
constexpr int kGainRegister = 0xF4;

// Input type codes (low 16 bits of the "InputType" value codes).
constexpr std::uint32_t kInputShort = 0;
constexpr std::uint32_t kInputCalSource = 1;
constexpr std::uint32_t kInputSE = 3;
constexpr std::uint32_t kInputDiff = 4;

// Analog reference mode codes (low 16 bits).
constexpr std::uint32_t kRefPos = 11;
constexpr std::uint32_t kRefNeg = 12;
constexpr std::uint32_t kRefCmr = 13;
constexpr std::uint32_t kShortEvenRefPosOdd = 14;
constexpr std::uint32_t kShortOddRefPosEven = 15;

// The two IIR stages: control register, four sections, final register.
const korva_iir::IIRRegisterMap kLowPassLayout{0x2F0, {0x200, 0x210, 0x220, 0x230}, 0x240};
const korva_iir::IIRRegisterMap kHighPassLayout{0x2F4, {0x200, 0x210, 0x220, 0x230}, 0x240};
const korva_iir::IIRRegisterMap kNoLayout{0, {}, 0};

// Drops the high half of the value code so that it compares with the constants above: 0x10004
// gives 4, kInputDiff.
std::uint32_t inputType(const BOARD_AI_CHANNEL_PROP& prop) { return prop.InputType & 0xFFFF; }

// Limits the declared count to the size of the record, so loops up to it stay inside AiChnProp: 40
// declared channels would give 32.
int featureChannels(const BOARD_PROP& record) {
  return static_cast<int>(std::min<std::uint32_t>(record.FeatureInfo.Declared.AI, kRecordChannels));
}

// Logs the result of one step and merges it into the total so far, which lets a caller run all its
// steps and still report a failure.
template <typename Trace>
int logMerge(Trace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

// Indexes the board table unchecked, so board_ must be valid. composeImage asks for the select
// bits only after it has found the board's record.
std::uint32_t aRefMode(int board) { return g_boardProps[board].ARefChnProp.Mode & 0xFFFF; }

// Rewrites the low 16 bits of the word with the switch bits, or leaves it
// and answers 100010 for an input type the variant does not switch.
int setSwitchBits(std::uint32_t& word, std::uint32_t type, std::uint32_t openType, std::uint32_t switchBit) {
  // Both types close the switch towards the common source of the board; which source that is comes
  // from the source bits in composeImage. The old switch bits are cleared first, so the word never
  // holds two of them, while its higher bits stay as they are.
  if (type == kInputShort || type == kInputCalSource) {
    word = (word & ~expander_4312::kSwitchBits) | switchBit;
    return 0;
  }
  if (type == openType) {
    word &= ~expander_4312::kSwitchBits;
    return 0;
  }
  return ERR_INTERNAL_ERROR;
}

}  // namespace

ChannelUpdateAI_4312_dV_Common::ChannelUpdateAI_4312_dV_Common(int board) : board_(board) {}

ChannelUpdateAI_4312_dV_Common::~ChannelUpdateAI_4312_dV_Common() { iirRegisterCache.clear(); }

// The record is fetched anew on each call and can be null, so callers test it before use.
BOARD_PROP* ChannelUpdateAI_4312_dV_Common::boardRecord() const {
  return getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
}

int ChannelUpdateAI_4312_dV_Common::initFromBoard() { return 0; }
int ChannelUpdateAI_4312_dV_Common::updateDataPathDependencies(int) { return 0; }
int ChannelUpdateAI_4312_dV_Common::getBoardIndex() { return board_; }
bool ChannelUpdateAI_4312_dV_Common::needsUnusedChannelUpdate(int) { return false; }

// Forgets the filter register sets of all channels; updateAiKorvaIIR grows the cache again with
// fresh entries when it next needs them.
int ChannelUpdateAI_4312_dV_Common::resetUpdater() {
  iirRegisterCache.clear();
  return 0;
}

int ChannelUpdateAI_4312_dV_Common::updateSpecialGain(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_Common::updateSpecialGain", channel);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  // This family applies no special gain: the neutral factor 1 is stored, just as
  // updateSpecialOffset stores 0.
  record->AiChnProp[channel].SpecialGain = 1.0f;
  return 0;
}

int ChannelUpdateAI_4312_dV_Common::updateSpecialOffset(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_Common::updateSpecialOffset", channel);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  record->AiChnProp[channel].SpecialOffset = 0.0f;
  return 0;
}

// NaN marks a filter value that is not set. One set value out of the two is enough, and a board or
// channel out of range counts as inactive.
bool ChannelUpdateAI_4312_dV_Common::isHighPassActive(int channel) {
  if (board_ < 0 || board_ >= kBoardPropCount || channel < 0 || channel >= kRecordChannels) return false;
  const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[board_].AiChnProp[channel];
  return !std::isnan(prop.HPFilterVal) || !std::isnan(prop.HPIIRFilterVal);
}

// All three steps run even when an earlier one fails, and their results are merged. The input type
// step only stores switch bits in the record; they reach the board with finalizeUpdate, which
// therefore has to come after the channels are updated.
int ChannelUpdateAI_4312_dV_Common::updateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_Common::updateChannel", channel);
  int result = logMerge(trace, 0, updateRange(channel));
  result = logMerge(trace, result, updateInputType(channel));
  return logMerge(trace, result, updateDigitalFilters(channel));
}

// Looks up the range nodes of the channel, keeps them in the record and turns the index of the
// range into the channel's gain bit: index 0 clears it, index 1 sets it. The nodes are stored
// before the register is touched, so they stay in the record even if the access fails.
int ChannelUpdateAI_4312_dV_Common::updateRange(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_Common::updateRange", channel);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];

  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_)->getBackends();
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = hwRangeNodes(board_, channel, access.get());
  prop.RangeDefNode = nodes.rangeDef;
  prop.BaseCalRangeNode = nodes.baseCal;

  // Every channel's gain bit shares the register: without the current
  // value nothing is written, so no other channel's bit is lost.
  std::uint32_t gains = 0;
  if (!RtReadRegisterChecked(board_, kGainBar, kGainRegister, gains))
    return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  int result = 0;
  // One bit per channel: channel 5 with range index 1 sets 0x20 and leaves the other 31 bits as
  // read. An index other than 0 or 1 reports an error and keeps the channel's old bit.
  const std::uint32_t bit = 1u << channel;
  if (prop.RangeDefNode.Index == 0)
    gains &= ~bit;
  else if (prop.RangeDefNode.Index == 1)
    gains |= bit;
  else
    result = logMerge(trace, result, ERROR_AI_RANGE_NOT_VALID);
  if (!RtWriteRegister(board_, kGainBar, kGainRegister, gains)) result = logMerge(trace, result, ERR_INTERNAL_ERROR);
  return result;
}

// The expander has one source selection for the whole board, so shorted inputs and inputs on the
// calibration source cannot be served together. Only declared channels count. The callers merge
// the error but still store the switch bits of their channel.
int ChannelUpdateAI_4312_dV_Common::checkShortAndCalSource(const BOARD_PROP& record) const {
  bool anyShort = false;
  bool anyCalSource = false;
  for (int i = 0; i < featureChannels(record); ++i) {
    anyShort = anyShort || inputType(record.AiChnProp[i]) == kInputShort;
    anyCalSource = anyCalSource || inputType(record.AiChnProp[i]) == kInputCalSource;
  }
  if (!(anyShort && anyCalSource)) return 0;
  KORVA_LOG(LogOnError, "Board {}: \"Short\" and \"CalSource\" inputs on one board", board_);
  return ERROR_AI_INPUTTYPE_NOT_VALID;
}

// Nothing is left to do for a single channel, since the expander is written once for all of them
// in finalizeUpdate.
int ChannelUpdateAI_4312_dV_Common::postUpdateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_Common::postUpdateChannel", channel);
  return 0;
}

// Sends the switch bits collected by updateInputType in one expander write, together with source
// and termination. The remembered LED bits are passed along because the write covers the whole
// image and would otherwise change the colour. The analog reference updater also calls this to
// bring a new mode to the board.
int ChannelUpdateAI_4312_dV_Common::finalizeUpdate() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_4312_dV_Common::finalizeUpdate");
  return mergeErrorCode(
      0, korva_trace::logResult(trace, expander_4312::writeImage(board_, expander_4312::lastLedBits(board_))));
}

// The high-pass stage is updated even when the low-pass stage failed, and both results are merged.
int ChannelUpdateAI_4312_dV_Common::updateDigitalFilters(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_Common::updateDigitalFilters", channel);
  const int lowPass = korva_trace::logResult(trace, updateDigitalFilter(channel, korva_iir::kLowPass));
  const int highPass = korva_trace::logResult(trace, updateDigitalFilter(channel, korva_iir::kHighPass));
  return mergeErrorCode(mergeErrorCode(0, lowPass), highPass);
}

int ChannelUpdateAI_4312_dV_Common::updateDigitalFilter(int channel, int stage) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_4312_dV_Common::updateDigitalFilter",
                                           channel, stage);
  // The parameters start as a bypass, so a board, channel or stage that fails the check below asks
  // for a bypass instead of using an undefined filter.
  korva_iir::IIRFilterParams params;
  params.enabled = false;
  params.bypass = true;
  params.order = 2;
  int result = 0;
  if (board_ >= 0 && board_ < kBoardPropCount && channel >= 0 && channel < kRecordChannels &&
      (stage == korva_iir::kLowPass || stage == korva_iir::kHighPass)) {
    const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[board_].AiChnProp[channel];
    const korva_iir::IIRFilterSetting setting =
        stage == korva_iir::kLowPass
            ? korva_iir::IIRFilterSetting{prop.IIRFilterVal, static_cast<std::int32_t>(prop.IIRFilterOrder),
                                          static_cast<std::int32_t>(prop.IIRFilterType)}
            : korva_iir::IIRFilterSetting{prop.HPIIRFilterVal, static_cast<std::int32_t>(prop.HPIIRFilterOrder),
                                          static_cast<std::int32_t>(prop.HPIIRFilterType)};
    // An error here is merged but does not end the update: the stage is still written with
    // whatever parameters are in params afterwards.
    result = logMerge(trace, result, korva_iir::makeIIRFilterParams(board_, setting, params));
  }
  return logMerge(trace, result, updateAiKorvaIIR(channel, params, stage));
}

// Programs one filter stage of a channel, working on a copy of the register set last kept for it.
// The channel is checked against the board's own channel count, not the record size, so a board
// with 16 channels refuses channel 16.
int ChannelUpdateAI_4312_dV_Common::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_4312_dV_Common::updateAiKorvaIIR", channel,
                                           stage);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || static_cast<std::uint32_t>(channel) >= record->FeatureInfo.Board.MaxChannelCountAI)
    return ERR_INVALID_CHANNEL_NO;
  const korva_iir::IIRRegisterMap& layout = stage == korva_iir::kLowPass    ? kLowPassLayout
                                            : stage == korva_iir::kHighPass ? kHighPassLayout
                                                                            : kNoLayout;
  // The cache grows on demand and must do so before it is indexed: channel 5 on an empty cache
  // creates six entries.
  if (iirRegisterCache.size() < static_cast<std::size_t>(channel) + 1) iirRegisterCache.resize(channel + 1);
  korva_iir::IIRRegisterSet copy = iirRegisterCache[channel][stage];
  // Stage 1 is the high-pass stage: designed with the high-pass
  // characteristic, not the low-pass one.
  const int characteristic = stage == korva_iir::kHighPass ? korva_iir::kHighPass : korva_iir::kLowPass;
  // Either flag alone leads to the bypass; a filter is designed only when it is enabled and not
  // bypassed.
  const int result = (params.bypass || !params.enabled)
                         ? korva_iir::UpdateIIRFilter_Bypass(board_, channel, false, layout, &copy)
                         : korva_iir::UpdateIIRFilter(board_, channel, false, characteristic, params, layout, &copy);
  korva_trace::logResult(trace, result);
  // The set is put back even after an error, so the cache holds what the call left in the copy.
  iirRegisterCache[channel][stage] = std::move(copy);
  return result;
}

// Each channel has a switch of its own, whose bit number is the channel number: channel 3 as
// "Short" stores 0x8, and as a differential input stores 0. The limit of 16 keeps the bit inside
// the switch bits. Types other than short, calibration source and differential leave the word
// alone and report an error.
int ChannelUpdateAI_4312_dV_16chn::updateInputType(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_16chn::updateInputType", channel);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= 16) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  int result = checkShortAndCalSource(*record);
  // Only the record changes here. composeImage later combines these words of all declared channels
  // into the expander image.
  std::uint32_t& word = record->UpdateState.AiChannel[channel].FamilyState;
  return mergeErrorCode(result, setSwitchBits(word, inputType(record->AiChnProp[channel]), kInputDiff, 1u << channel));
}

// Two neighbouring channels share one switch, so 32 channels need 16 bits: AI6 and AI7 both use
// bit 3 (0x8). The type that opens the switch is single-ended here, where the 16-channel variant
// takes differential.
int ChannelUpdateAI_4312_dV_32chn::updateInputType(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_4312_dV_32chn::updateInputType", channel);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  int result = checkShortAndCalSource(*record);
  const std::uint32_t type = inputType(record->AiChnProp[channel]);
  // The other channel of the pair: 6 gives 7 and 7 gives 6. With the channel limited to 0..31 the
  // partner also stays in that range.
  const int partner = (channel % 2 == 0) ? channel + 1 : channel - 1;
  if (inputType(record->AiChnProp[partner]) != type) {
    KORVA_LOG(LogOnError, "Board {}: AI{} and AI{} of one switch differ in their input type", board_, channel, partner);
    // A mismatch is reported, yet the channel still stores its own bits. As composeImage ORs the
    // words of both channels, the shared switch closes as soon as one of them asks for it.
    result = mergeErrorCode(result, ERROR_AI_INPUTTYPE_NOT_VALID);
  }
  std::uint32_t& word = record->UpdateState.AiChannel[channel].FamilyState;
  return mergeErrorCode(result, setSwitchBits(word, type, kInputSE, 1u << (channel >> 1)));
}

// The source bits for the reference mode, used by composeImage only while no declared channel is
// "Short". RefPos, RefNeg and RefCmr include bit 19, the bit getShortSelectBits returns alone; the
// two modes that short half of the channels use bit 17 or 18 without it. Other modes select 0.
std::uint32_t ChannelUpdateAI_4312_dV_16chn::getARefSelectBits() {
  switch (aRefMode(board_)) {
    case kRefPos:
      return 0xA0000;
    case kRefNeg:
      return 0xC0000;
    case kRefCmr:
      return 0xE0000;
    case kShortEvenRefPosOdd:
      return 0x20000;
    case kShortOddRefPosEven:
      return 0x40000;
    default:
      return 0;
  }
}

// This variant uses bits 17 and 18 only. RefPos sets both (0x60000), each of the two mixed modes
// sets one, and all other modes, RefNeg and RefCmr among them, give 0.
std::uint32_t ChannelUpdateAI_4312_dV_32chn::getARefSelectBits() {
  switch (aRefMode(board_)) {
    case kRefPos:
      return 0x60000;
    case kShortEvenRefPosOdd:
      return 0x20000;
    case kShortOddRefPosEven:
      return 0x40000;
    default:
      return 0;
  }
}

std::uint32_t ChannelUpdateAI_4312_dV_16chn::getShortSelectBits() { return 0x80000; }
// Without a select bit for the short, a "Short" input on this variant leaves all source bits at 0,
// the same as a mode that is not in the list above.
std::uint32_t ChannelUpdateAI_4312_dV_32chn::getShortSelectBits() { return 0; }

}  // namespace paramupdateai
