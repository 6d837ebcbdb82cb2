// The 5212 V channel update: the front-end word through the shift-register
// master, then the channel's IIR stage.
#include "ChannelUpdateAI_5212_V.h"

#include <memory>

#include "AiFilterItems.h"
#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "CalAccess.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "SerialMasters.h"
#include "TraceResultLog.h"

namespace paramupdateai {

namespace {

// These markers share a float field with real filter values. All three are multiples of 128, the
// float spacing just below 2^31, so they are held exactly and can be compared with ==.
constexpr float kOffValue = 2147480064.0f;
constexpr float kAutoValue = 2147480576.0f;
constexpr float kNotSupportedValue = 2147482624.0f;
constexpr int kRecordChannels = 32;
constexpr std::uint32_t kCarriedBits = 0xC0;
constexpr std::uint32_t kLowPassBits = 0x18;
// Eight ids fill bits 0..2 exactly; a larger index would spill into the low-pass bits.
constexpr int kRangeIds = 8;

const korva_iir::IIRRegisterMap kIirLayout{0x2F0, {0x20C, 0x21C, 0x22C, 0x23C}, 0x24C};

// Bits 4/3 of the "Variable/LPFlt" nodes ID0..ID3: 11, 10, 01, 00.
bool lowPassBits(std::int32_t id, std::uint32_t& bits) {
  // Any other id leaves bits untouched and reports false. Otherwise the order is reversed: ID0
  // gives 3 << 3 = 0x18, ID2 gives 0x08 and ID3 gives 0.
  if (id < 0 || id > 3) return false;
  bits = static_cast<std::uint32_t>(3 - id) << 3;
  return true;
}

bool validRecordChannel(int channel) { return channel >= 0 && channel < kRecordChannels; }

}  // namespace

// The board number is stored unchecked: 129 is accepted here and refused later, for instance by
// updateSpecialGain. The IIR cache starts empty and grows with the channels used.
ChannelUpdateAI_5212_V::ChannelUpdateAI_5212_V(int board) : m_boardno(board) {}

int ChannelUpdateAI_5212_V::updateSpecialGain(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_V::updateSpecialGain", channelno);
  if (m_boardno < 0 || m_boardno > 128) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // The neutral factor replaces whatever the record held, so a gain of 3 becomes 1.
  g_boardProps[m_boardno].AiChnProp[channelno].SpecialGain = 1.0f;
  return 0;
}

int ChannelUpdateAI_5212_V::updateSpecialOffset(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_V::updateSpecialOffset", channelno);
  if (m_boardno < 0 || m_boardno > 128) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  g_boardProps[m_boardno].AiChnProp[channelno].SpecialOffset = 0.0f;
  return 0;
}

// Does nothing beyond the trace and answers 0 for any channel number; updateChannel also clears
// PostUpdateNeeded.
int ChannelUpdateAI_5212_V::postUpdateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_V::postUpdateChannel", channelno);
  return 0;
}

int ChannelUpdateAI_5212_V::resetUpdater() {
  // Emptied sets match no register set, so each channel's next IIR update writes again. The
  // carried bits in FamilyState are not touched.
  for (korva_iir::IIRRegisterSet& set : m_iirCache) set.clear();
  return 0;
}

bool ChannelUpdateAI_5212_V::isHighPassActive(int channelno) {
  if (m_boardno < 0 || m_boardno > 128 || !validRecordChannel(channelno)) return false;
  const float value = g_boardProps[m_boardno].AiChnProp[channelno].HPFilterVal;
  // The automatic marker is not among the exceptions and counts as active. A bad board or channel
  // also answers false, so false alone does not prove that the channel exists.
  return value != kOffValue && value != kNotSupportedValue && value != 0.0f;
}

// Errors in the range or low-pass step do not stop the update: the word is sent with the bits
// found so far and the IIR stage follows. Only a missing board or a bad channel ends it early,
// before anything is changed.
int ChannelUpdateAI_5212_V::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_V::updateChannel", channelno);
  BOARD_PROP* board = getBoardMgr().part<BoardIdentity>(m_boardno)->getRawBoard();
  if (!board || !validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_AI_CHANNEL_PROP& ai = board->AiChnProp[channelno];
  BOARD_CHANNEL_UPDATE_ENTRY& state = board->UpdateState.AiChannel[channelno];
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(m_boardno)->getBackends();
  // Without a calibration access no range node is found: 121212 below.
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;

  int result = 0;
  // Only bits 6 and 7 survive from the last word; range and low-pass are built anew. From 0xFF the
  // word starts as 0xC0, and with neither node found 0xE0 goes out while 0xC0 is kept.
  std::uint32_t word = state.FamilyState & kCarriedBits;
  state.PostUpdateNeeded = 0;

  const HWRangeNodes nodes = hwRangeNodes(m_boardno, channelno, access.get());
  // Both nodes are stored before the index is checked, so after a failed search the record shows
  // that result and not the previous range.
  ai.RangeDefNode = nodes.rangeDef;
  ai.BaseCalRangeNode = nodes.baseCal;
  // With an index outside 0..7 the range bits stay 0, the same pattern as index 0; the error code
  // is the only sign of the difference.
  if (ai.RangeDefNode.Index >= 0 && ai.RangeDefNode.Index < kRangeIds)
    word |= static_cast<std::uint32_t>(ai.RangeDefNode.Index);
  else
    result = korva_trace::logResult(trace, ERROR_AI_RANGE_NOT_VALID);

  if (ai.LPFilterVal == kNotSupportedValue) {
    word |= kLowPassBits;
  } else {
    int lowPass = 0;
    // Remembered before the setter replaces the marker in the record with a real value.
    const bool automatic = ai.LPFilterVal == kAutoValue;
    if (automatic) {
      // The filter a little below six times the sample rate; the setter
      // stores the allowed value it accepts for it.
      BOARD_AI_CHANNEL_PROP choice{};
      // 29/5 is 5.8, so a sample rate of 20000 asks for 116000.
      choice.LPFilterVal = board->SampleRateInfo[0].SampleRate * 29.0f / 5.0f;
      (void)SetChannelPropAiLPFilterVal(m_boardno, channelno, choice);
    }
    XMLNodeMatch node;
    // A failed search does not end the step: the id left in node is still tried below, and if it
    // has no bits the low-pass error replaces the code from the search.
    if (const int found = GetLPFFilterNode(m_boardno, channelno, &node); found != 0) {
      lowPass = korva_trace::logResult(trace, found);
      if (result == 0) result = lowPass;
    }
    std::uint32_t bits = 0;
    if (lowPassBits(node.id, bits))
      word |= bits;
    else
      lowPass = ERROR_AI_LPFILTER_VAL_NOT_VALID;
    // Puts the marker back so that the next update chooses again from the sample rate of that
    // time; otherwise the first choice would stay fixed.
    if (automatic) ai.LPFilterVal = kAutoValue;
    // A positive low-pass code replaces a range error noted earlier: with both nodes missing the
    // caller gets ERROR_AI_LPFILTER_VAL_NOT_VALID.
    if (lowPass > 0) result = korva_trace::logResult(trace, lowPass);
  }

  const int sent = ShiftReg_Write(m_boardno, channelno, static_cast<int>(word), true);
  // Only a positive answer counts as failure. It replaces earlier codes, and the IIR stage is
  // updated all the same.
  if (sent > 0) result = korva_trace::logResult(trace, sent);
  result = iirSteps(trace, channelno, result);
  // A word that did not go out is no last word: the next update sends it
  // again from what the channel really holds.
  if (sent <= 0) state.FamilyState = word;
  return result;
}

// Shared by updateChannel and updateDigitalFilters; result is the code gathered so far, and both
// steps merge theirs into it. The record is indexed without a check, so callers must have
// validated the channel.
int ChannelUpdateAI_5212_V::iirSteps(korva_trace::ChannelnoTrace& trace, int channelno, int result) {
  korva_iir::IIRFilterParams params;
  const BOARD_AI_CHANNEL_PROP& ai = g_boardProps[m_boardno].AiChnProp[channelno];
  const korva_iir::IIRFilterSetting setting{ai.IIRFilterVal, static_cast<std::int32_t>(ai.IIRFilterOrder),
                                            static_cast<std::int32_t>(ai.IIRFilterType)};
  result =
      mergeErrorCode(result, korva_trace::logResult(trace, korva_iir::makeIIRFilterParams(m_boardno, setting, params)));
  return mergeErrorCode(result, korva_trace::logResult(trace, updateAiKorvaIIR(channelno, params)));
}

// Refreshes the IIR stage alone, without sending a front-end word.
int ChannelUpdateAI_5212_V::updateDigitalFilters(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_V::updateDigitalFilters", channelno);
  if (m_boardno < 0 || m_boardno > 128 || !validRecordChannel(channelno))
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  return iirSteps(trace, channelno, 0);
}

int ChannelUpdateAI_5212_V::updateAiKorvaIIR(int chn_no, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChnNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                "paramupdateai::ChannelUpdateAI_5212_V::updateAiKorvaIIR", chn_no);
  // The limit is the board's own channel count, not the 32 of the record: on a board with eight
  // channels, channel 8 is refused before the cache grows or a register is written.
  if (m_boardno < 0 || m_boardno > 128 || chn_no < 0 ||
      static_cast<std::uint32_t>(chn_no) >= g_boardProps[m_boardno].FeatureInfo.Board.MaxChannelCountAI)
    return ERR_INVALID_CHANNEL_NO;
  // New entries are empty, so a channel's first update finds nothing to match and writes its
  // registers.
  if (m_iirCache.size() < static_cast<std::size_t>(chn_no) + 1) m_iirCache.resize(chn_no + 1);
  korva_iir::IIRRegisterSet copy = m_iirCache[chn_no];
  // A filter that is bypassed or not enabled takes the bypass path. Both paths use the same layout
  // and cached set, so a change between filter and bypass shows up as a difference, while a
  // repeated bypass writes nothing.
  const int written =
      (params.bypass || !params.enabled)
          ? korva_iir::UpdateIIRFilter_Bypass(m_boardno, chn_no, false, kIirLayout, &copy)
          : korva_iir::UpdateIIRFilter(m_boardno, chn_no, false, korva_iir::kLowPass, params, kIirLayout, &copy);
  m_iirCache[chn_no] = std::move(copy);
  return korva_trace::logResult(trace, written);
}

}  // namespace paramupdateai
