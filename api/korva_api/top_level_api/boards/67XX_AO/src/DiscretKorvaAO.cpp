// The discrete outputs of the 67xx AO boards.
#include "DiscretKorvaAO.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace discret {
namespace {

constexpr int kOutputBar = 1;
constexpr int kOutputRegister = 0x40AC;
// Stands for all channels at once. It lies far outside 0..27, so it cannot be mistaken for a
// single channel.
constexpr int kAllChannels = 100000;
// Channels 0..27 have a bit; 12..15 of the word belong to none.
constexpr std::uint32_t kChannelsWithBit = 28;

// Channels from 12 on move up by four to pass the gap: 11 uses bit 11, 12 uses bit 16 and 27 uses
// bit 31. A channel of 28 would shift by 32, which is undefined, so callers must stay below
// kChannelsWithBit.
std::uint32_t channelBit(std::uint32_t channel) { return 1u << (channel < 12 ? channel : channel + 4); }

bool drivable(std::uint32_t direction) { return direction == 2 || direction == 3; }

}  // namespace

// Shared by set and clear: reads the output word, changes the bits of the chosen channels and
// writes the word back once. The trace type is a template parameter so that codes are logged in
// the caller's own scope.
template <class Scope>
int DiscretKorvaAO::switchOutputs(Scope& trace, int channel, bool on, bool force) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(m_board_id)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (channel != kAllChannels && (channel < 0 || static_cast<std::uint32_t>(channel) >= kChannelsWithBit))
    return korva_trace::logResult(trace, ERR_DI_CHANNEL_NOT_VALID);
  std::uint32_t word = 0;
  // Unknown register contents written back would switch every other line.
  if (!RtReadRegisterChecked(m_board_id, kOutputBar, kOutputRegister, word))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  int result = 0;
  const std::uint32_t count = record->FeatureInfo.Declared.Discret;
  // The second bound keeps the shift in channelBit valid even if the board declares more than 28
  // discrete channels.
  for (std::uint32_t i = 0; i < count && i < kChannelsWithBit; ++i) {
    if (channel != kAllChannels && static_cast<std::uint32_t>(channel) != i) continue;
    // With force the direction is ignored. Otherwise a channel that is not drivable keeps its bit;
    // this is an error when it was asked for by number and is passed over silently when all were
    // asked for.
    if (force || drivable(record->DiChnProp[i].Direction)) {
      word = on ? word | channelBit(i) : word & ~channelBit(i);
    } else if (channel != kAllChannels) {
      result = mergeErrorCode(result, korva_trace::logResult(trace, ERROR_DI_DIRECTION_NOT_VALID));
    }
  }
  if (!RtWriteRegister(m_board_id, kOutputBar, kOutputRegister, word))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

// Switching on never forces, so the direction always has to allow it.
int DiscretKorvaAO::set(int channel) {
  korva_trace::DiscretChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretKorvaAO::set",
                                         m_board_id, channel);
  return switchOutputs(trace, channel, true, false);
}

// Force lets a caller switch off an output whose direction is not, or no longer, drivable.
int DiscretKorvaAO::clear(int channel, bool force) {
  korva_trace::DiscretChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretKorvaAO::clear",
                                         m_board_id, channel);
  return switchOutputs(trace, channel, false, force);
}

// Only group 0 exists. The word is built from the pattern alone, so one write replaces the whole
// register and no read is needed.
int DiscretKorvaAO::setGroup(int group, std::uint32_t pattern) {
  korva_trace::DiscretGroupTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretKorvaAO::setGroup",
                                       m_board_id, group, static_cast<int>(pattern));
  if (group != 0) return korva_trace::logResult(trace, ERR_DI_CHANNEL_NOT_VALID);
  const std::uint32_t word = ((pattern & 0x3F000u) << 12) | (pattern & 0xFFFu);
  if (!RtWriteRegister(m_board_id, kOutputBar, kOutputRegister, word))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace discret
