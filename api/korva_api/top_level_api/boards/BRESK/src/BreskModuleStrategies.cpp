// The discrete outputs, analog reference and ADC enable of the Bresk I/O
// modules.
#include "BreskModuleStrategies.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "ARefCalPwm.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "paramupdateai.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace discret {
namespace {

constexpr int kBar1 = 1;
constexpr int kOutputs = 0x40AC;
// As a channel number this addresses each channel of the record at once instead of a single index.
constexpr int kAllChannels = 100000;
constexpr std::uint32_t kFirstOutput = 8;
constexpr std::uint32_t kLastOutput = 11;
// The size of the record's channel array. It caps the declared channel count, so a larger
// declaration cannot make the loop in set() run past the record.
constexpr std::uint32_t kRecordChannels = std::extent_v<decltype(BOARD_PROP::DiChnProp)>;

// Two direction values count as an output. A channel with another value is left alone unless the
// caller forces the change.
bool isOutput(std::uint32_t direction) { return direction == 2 || direction == 3; }

}  // namespace

int DiscretBresk::set(int channel) { return set(channel, true, false); }

// Only clearing can be forced: a forced clear also reaches channels that are not configured as
// outputs, while the public set() keeps the direction check.
int DiscretBresk::clear(int channel, bool force) { return set(channel, false, force); }

// Writes nothing. Whatever the group and pattern, the call is logged and refused as not
// implemented.
int DiscretBresk::setGroup(int group, std::uint32_t pattern) {
  korva_trace::DiscretGroupTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretBresk::setGroup",
                                       m_board_id, group, static_cast<int>(pattern));
  return korva_trace::logResult(trace, ERR_FUNCTION_NOT_IMPLEMENTED);
}

// Set and clear share this read-modify-write: the output word is read once, its bits are changed
// in the loop, and it is written back once, so outputs that were not addressed keep their state.
// Setting channel 9 with 0x100 in the register ORs in 0x200 and writes 0x300; clearing it again
// writes 0x100.
int DiscretBresk::set(int channel, bool value, bool force) {
  korva_trace::DiscretChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretBresk::set",
                                         m_board_id, channel);
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(m_board_id)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  std::uint32_t word = 0;
  // Going on after a failed read would write a word built from 0 and so switch off the other
  // outputs.
  if (!RtReadRegisterChecked(m_board_id, kBar1, kOutputs, word))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  int result = 0;
  const std::uint32_t count = std::min(record->FeatureInfo.Declared.Discret, kRecordChannels);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The cast turns a negative channel into a huge unsigned number, which matches no index.
    if (channel != kAllChannels && static_cast<std::uint32_t>(channel) != i) continue;
    if (force || isOutput(record->DiChnProp[i].Direction)) {
      // Only DI8..DI11 have an output stage.
      if (i >= kFirstOutput && i <= kLastOutput) word = value ? word | (1u << i) : word & ~(1u << i);
    } else if (channel != kAllChannels) {
      // Only a request for a single channel reports a wrong direction. With kAllChannels the
      // inputs are passed over silently, since a mix of inputs and outputs is normal there.
      result = mergeErrorCode(result, korva_trace::logResult(trace, ERROR_DI_DIRECTION_NOT_VALID));
    }
  }
  if (!RtWriteRegister(m_board_id, kBar1, kOutputs, word))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

}  // namespace discret

namespace param_update_a_ref {
namespace {

constexpr int kBar1 = 1;
constexpr int kCalControl = 0x740;
// The calibration register is shared: the PWM code has bits 0..19, the calibration short has bit
// 20. Each writer must carry the other's field over.
constexpr std::uint32_t kCalPwmBits = 0x000FFFFF;
constexpr std::uint32_t kCalShortBit = 0x00100000;
constexpr std::uint32_t kModeDisable = 10;
constexpr std::uint32_t kModeRefPos = 11;

}  // namespace

int UpdateARef_BRESK::setCalPwm(int board, int code) {
  korva_trace::CalPwmTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                 "param_update_a_ref::UpdateARef_BRESK::setCalPwm", board, code);
  std::uint32_t value = 0;
  // Without the register's bit 20 the calibration short would be guessed.
  if (!RtReadRegisterChecked(board, kBar1, kCalControl, value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Bits 21 and up are written as 0. With 0x00112345 in the register, code 0x80 gives 0x00100080.
  const std::uint32_t word = (value & kCalShortBit) | (static_cast<std::uint32_t>(code) & kCalPwmBits);
  if (!RtWriteRegister(board, kBar1, kCalControl, word)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

int UpdateARef_BRESK::updateHardware(int board, int channel) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "param_update_a_ref::UpdateARef_BRESK::updateHardware", board, channel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  if (channel != 0) return korva_trace::logResult(trace, ERR_AREF_CHANNEL_NOT_VALID);
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const BOARD_AREF_CHANNEL_PROP& reference = g_boardProps[board].ARefChnProp;
  const std::uint32_t mode = reference.Mode & 0xFFFF;
  // Disabling needs no calibration data: code 0 is written and only the short bit survives.
  if (mode == kModeDisable) return setCalPwm(board, 0);
  if (mode != kModeRefPos) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  std::int64_t code = 0;
  const int points = referenceCalPwmCode(trace, board, reference, code);
  // A positive result is a failure and ends the update before the register is touched; a negative
  // one is carried along into the merged result.
  if (points > 0) return points;
  // A code beyond the 20 bits (or below 0) would wrap into another voltage.
  int limited = 0;
  const int result = mergeErrorCode(points, limitCalPwm(trace, code, limited));
  return mergeErrorCode(result, setCalPwm(board, limited));
}

}  // namespace param_update_a_ref

namespace paramupdateai {
namespace {

constexpr std::uint32_t kAdcEnableBar = 1;
constexpr std::uint32_t kAdcEnable = 0x8C;

}  // namespace

int UpdateAdcEnBreskUpdater::updateAdcEn() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::UpdateAdcEnBreskUpdater::updateAdcEn");
  const auto identity = getBoardMgr().part<BoardIdentity>(board_);
  const BOARD_PROP* record = identity->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  // The mask covers the whole module and replaces the register, so no read is needed first; only
  // its low 16 bits are used.
  const auto word = static_cast<std::uint32_t>(computeAdcEnableMask(*record) & 0xFFFFu);
  if (identity->writeRegister(kAdcEnableBar, kAdcEnable, word) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace paramupdateai
