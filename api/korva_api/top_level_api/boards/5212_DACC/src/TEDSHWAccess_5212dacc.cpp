// The front-end switching of the 5212 dACC boards around a TEDS access.
#include "TEDSHWAccess_5212dacc.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TedsLines5212.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

using lines5212::kSettleMs;

// Switches one channel's front end and the shared 1-Wire routing bit to TEDS and back.
// prepareHardware saves the front-end word in the object, and restoreHardware writes it back only
// if it belongs to the same channel, so the two calls must be paired per channel on one object.
// Both directions change the front end in two writes with a settling time between them, and both
// then rewrite the common expander even if the front-end part failed.
constexpr std::uint32_t kFrontEnds = 8;
// Bits 10, 11, 14 and 15 are kept, 1, 4, 7 and 12 set (the TEDS position).
constexpr std::uint16_t kTedsKeep = 0xDC92;
// Bits 10, 11, 14 and 15 of the saved word survive the mask: 0x30C2 is reduced to 0x1082 and
// becomes 0x1092 with these bits set.
constexpr std::uint16_t kTedsSet = 0x1092;
// Bits 12 and 13 connect the channel's low or high half; the first step
// back connects the half the AI updater used last.
constexpr std::uint16_t kHalfBits = 0x3000;
constexpr std::uint16_t kLowHalf = 0x1000;
constexpr std::uint16_t kHighHalf = 0x2000;
constexpr std::uint8_t kTedsLineBit = 0x40;  // bit 6 of the common expander, low routes the line

}  // namespace

int TEDSHWAccess_5212dacc::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  const int boardno = static_cast<int>(board);
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_5212dacc::prepareHardware", boardno,
                                       static_cast<int>(channel));
  if (channel >= kFrontEnds) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  const int pins = static_cast<int>(channel);
  const std::uint32_t bus = static_cast<std::uint32_t>(getI2CBusMask(board, channel));
  // Dropped before the read, so that after a failed read restoreHardware refuses instead of
  // writing an older word.
  savedChannel_ = -1;
  std::uint16_t saved = 0;
  int result = korva_trace::logResult(trace, i2c_generic::PCA9535::GetPCA9535InputPort(boardno, pins, bus, &saved));
  if (result > 0) {
    // Without the word neither the switch nor the way back is known.
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  } else {
    saved_ = saved;
    // There is room for one word only: preparing another channel replaces it, and the first
    // channel can then no longer be restored.
    savedChannel_ = channel;
    const std::uint16_t teds = static_cast<std::uint16_t>((saved & kTedsKeep) | kTedsSet);
    result = mergeErrorCode(
        result, korva_trace::logResult(trace, i2c_generic::PCA9535::SetPCA9535OutputPort(boardno, pins, bus, teds)));
    korva::waitClock().sleepMs(kSettleMs);
    // Bit 12 is already set, so only bit 13 can be added here: a saved 0x30C2 now gives 0x3092. If
    // bit 13 was not set in the saved word, the same word is written again.
    result = mergeErrorCode(result, korva_trace::logResult(trace, i2c_generic::PCA9535::SetPCA9535OutputPort(
                                                                      boardno, pins, bus, teds | (saved & kHalfBits))));
  }
  bool read = false;
  // Clears only the routing bit; the expander's other bits are written back as they were read.
  result = mergeErrorCode(result, lines5212::rewriteCommonExpander(
                                      trace, boardno, read, [](std::uint8_t b) { return b & ~kTedsLineBit & 0xFF; }));
  if (!read) result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

int TEDSHWAccess_5212dacc::restoreHardware(std::uint32_t board, std::uint32_t channel) {
  const int boardno = static_cast<int>(board);
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_5212dacc::restoreHardware", boardno,
                                       static_cast<int>(channel));
  if (channel >= kFrontEnds) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  const int pins = static_cast<int>(channel);
  const std::uint32_t bus = static_cast<std::uint32_t>(getI2CBusMask(board, channel));
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(boardno)->getRawBoard();
  int result = 0;
  if (savedChannel_ != static_cast<std::int64_t>(channel) || !record) {
    // A word that was never read (or is another channel's) would switch
    // this front end to a setting nobody chose.
    result = korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  } else {
    // FamilyState comes from the AI updater and keeps bit 16 for its upper range group, so a value
    // above 0xFFFF means the high half was the one connected first.
    const std::uint32_t lastWord = record->UpdateState.AiChannel[channel].FamilyState;
    const std::uint16_t half = lastWord > 0xFFFF ? kHighHalf : kLowHalf;
    // With a saved 0x30C2 and bit 16 set in the last word, 0x20C2 goes out first and 0x30C2 after
    // the wait.
    const std::uint16_t first = static_cast<std::uint16_t>(half | (saved_ & ~kHalfBits));
    result = korva_trace::logResult(trace, i2c_generic::PCA9535::SetPCA9535OutputPort(boardno, pins, bus, first));
    korva::waitClock().sleepMs(kSettleMs);
    result = mergeErrorCode(
        result, korva_trace::logResult(trace, i2c_generic::PCA9535::SetPCA9535OutputPort(boardno, pins, bus, saved_)));
  }
  bool read = false;
  // Runs even when the front end was refused above, so the shared line is released in either case.
  result = mergeErrorCode(
      result, lines5212::rewriteCommonExpander(trace, boardno, read, [](std::uint8_t b) { return b | kTedsLineBit; }));
  if (!read) result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

// The board and channel do not matter, since the front ends sit on the base-board bus. The
// interface wants a signed mask, which the callers here cast back to unsigned.
std::int32_t TEDSHWAccess_5212dacc::getI2CBusMask(std::uint32_t, std::uint32_t) {
  return static_cast<std::int32_t>(I2C_GetBaseBoardBusMask());
}

}  // namespace teds
