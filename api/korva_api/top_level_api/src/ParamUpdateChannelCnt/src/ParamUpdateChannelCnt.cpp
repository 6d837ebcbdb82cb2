// The counter update pass and the programming of one counter channel's
// input-select and mode registers.
#include "ParamUpdateChannelCnt.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateCntItf.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr int kCntAllChannels = 100000;
constexpr int kCntGroupChannels = 100001;
constexpr std::uint32_t kCntProgrammedChannels = 16;
constexpr int kCntBar = 1;
constexpr std::size_t kCntForceFlag = 2;  // the counter pass's forced update flag
constexpr std::int32_t kCntArchetypeQuelta = 18;
constexpr std::uint32_t kCntMarkerFilterOff = 0x7FFFF200u;

// Keyword values (low 16 bits of the counter keyword codes).
enum CntMode : std::uint32_t {
  kModeEvents = 1,
  kModeGatedEvents = 2,
  kModePeriod = 3,
  kModePulseWidth = 4,
  kModeTwoPulseEdgeSep = 5,
  kModeEncoder = 6,
  kModeUpDown = 7,
};
enum CntReset : std::uint32_t { kResetTrue = 1, kResetOnReStart = 2, kResetOnSignal = 3 };
constexpr std::uint32_t kModeSubTwoPulseEdgeSep = 1;

// The value is masked before it is shifted, so one that is too wide loses its upper bits and
// cannot spill into neighbouring fields.
constexpr std::uint32_t field(std::uint32_t value, int shift, std::uint32_t mask) { return (value & mask) << shift; }
// The mask is given unshifted. Replacing 4 bits at shift 8 of 0xFFFF with 5 gives 0xF5FF; bits
// outside the field stay as they were read.
constexpr std::uint32_t replaceField(std::uint32_t word, std::uint32_t value, int shift, std::uint32_t mask) {
  return (word & ~(mask << shift)) | field(value, shift, mask);
}
constexpr std::uint32_t setBit(std::uint32_t word, int bit, bool on) {
  return on ? word | (1u << bit) : word & ~(1u << bit);
}

bool cntChannelSelected(const BOARD_PROP& record, std::uint32_t channel, int selector) {
  if (selector == kCntAllChannels) return true;
  if (selector == kCntGroupChannels) {
    for (std::uint32_t member : record.ChannelGroups.CNT)
      if (member == channel) return true;
    return false;
  }
  // The sign is tested before the cast, because a negative selector would otherwise become a large
  // unsigned channel number.
  return selector >= 0 && static_cast<std::uint32_t>(selector) == channel;
}

// The code fills the four-bit field at bits 2 to 5 of the mode register. For the period, pulse
// width and edge separation modes, repeating the last value adds 1 to the code. Up/down counting
// shares code 15 with event counting; composeCntMode tells them apart through bit 1.
std::uint32_t cntModeCode(const BOARD_CNT_CHANNEL_PROP& r) {
  const bool repeat = r.RepeatLastVal == 1;
  switch (r.Mode) {
    case kModeEvents:
    case kModeGatedEvents:
      return r.Reset == kResetOnSignal ? 14 : 15;
    case kModePeriod:
      return repeat ? 7 : 6;
    case kModePulseWidth:
      return repeat ? 5 : 4;
    case kModeTwoPulseEdgeSep:
      return repeat ? 9 : 8;
    case kModeEncoder:
      // Encoder modes 0 to 2 are their own code, and larger values are taken as 3.
      return r.EncoderMode <= 2 ? r.EncoderMode : 3;
    case kModeUpDown:
      return 15;
    default:
      return 0;
  }
}

// Bits 9 (event input) and 10 (time input) of the sub-counter's input.
std::uint32_t cntSubInputBits(const BOARD_CNT_CHANNEL_PROP& r) {
  constexpr std::uint32_t event = 1u << 9, time = 1u << 10;
  switch (r.InputSub) {
    case 0:
      return event;
    case 1:
      return time;
    case 2:
      return event | time;
    case 3:
      // Selection 3 derives the input from the main counter's mode: time for the modes that
      // measure time, both for the encoder, and events otherwise.
      if (r.Mode == kModePeriod || r.Mode == kModePulseWidth || r.Mode == kModeTwoPulseEdgeSep) return time;
      if (r.Mode == kModeEncoder) return event | time;
      return event;
    default:
      return 0;
  }
}

}  // namespace

// Null is a normal answer for a board without back ends, and callers have to handle it.
std::shared_ptr<param_update_cnt::IfChannelUpdateCnt> boardCntStrategy(int board) {
  const auto backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getParamUpdateCnt() : nullptr;
}

CntRegisterAddresses cntRegisterAddresses(std::int32_t archetype, int channel) {
  // Channel 5 has an offset of 20, so its registers are 0x4014 and 0x4054. On archetype 18 the
  // offset is 36, giving 0x4024 and 0x4064.
  const std::uint32_t offset =
      4u * static_cast<std::uint32_t>(channel) + (archetype == kCntArchetypeQuelta && channel >= 4 ? 0x10u : 0u);
  return {0x4000u + offset, 0x4040u + offset};
}

std::uint32_t cntFilterCode(float value) {
  // NaN and very large values are kept away from the integer conversion, which would be undefined
  // for values that do not fit. The limit still admits the marker 0x7FFFF200, which a float holds
  // exactly.
  if (!std::isnan(value) && std::fabs(value) < 4.0e9f) {
    const auto whole = static_cast<std::int64_t>(value);
    if (whole == kCntMarkerFilterOff || whole == param_update_cnt::kCntNotSupported) return 0;
  }
  // The match is exact, with the code being the position plus one: 0.5 gives 3 and 100 gives 7,
  // while 0.3 is not in the table and gives 0. The literals must stay float, because a double 0.1
  // would not equal the record's float value.
  const float table[] = {0.1f, 0.2f, 0.5f, 1.0f, 5.0f, 10.0f, 100.0f};
  for (std::uint32_t i = 0; i < std::size(table); ++i)
    if (value == table[i]) return i + 1;
  return 0;
}

// Selector B occupies bits 0 to 7, Z bits 8 to 15 and A bits 16 to 23. With a = 0x12, b = 0x34 and
// z = 0x56, a register read as 0 becomes 0x00125634, or 0x04125634 with the main counter in use.
// Other bits keep the value read.
std::uint32_t composeCntSel(std::uint32_t read, const BOARD_CNT_CHANNEL_PROP& record, const CntInputSelectors& inputs,
                            bool acquisitionRunning) {
  std::uint32_t word = replaceField(read, inputs.a, 16, 0xFF);
  word = replaceField(word, inputs.b, 0, 0xFF);
  word = replaceField(word, inputs.z, 8, 0xFF);
  // The in-use bits stay as the hardware has them while it acquires.
  if (!acquisitionRunning) {
    word = setBit(word, 26, record.Used == 1);
    word = setBit(word, 27, record.UsedSub == 1);
  }
  return word;
}

std::uint32_t composeCntMode(std::uint32_t read, const BOARD_CNT_CHANNEL_PROP& r) {
  // Bit 0 counts up; count-down clears it.
  std::uint32_t word = setBit(read, 0, r.CountDown != 1);
  word = setBit(word, 1, r.Mode == kModeUpDown);
  word = replaceField(word, cntModeCode(r), 2, 0xF);
  // In the other modes bits 6 to 8 keep what the register held.
  if (r.Mode == kModeEncoder) {
    // Reset condition on signal: bit 6, then bit 7 for B high, bit 8 for A high.
    std::uint32_t condition = 0;
    // An EncoderReset of 0x11 gives condition 7 and sets bits 6 to 8 (0x1C0); 0x01 gives 3 and
    // sets bits 6 and 7. Without a reset on signal the field is cleared.
    if (r.Reset == kResetOnSignal) {
      condition = 1;
      if (r.EncoderReset == 0x01 || r.EncoderReset == 0x11) condition |= 2;
      if (r.EncoderReset == 0x10 || r.EncoderReset == 0x11) condition |= 4;
    }
    word = replaceField(word, condition, 6, 0x7);
  }
  // Bits 14 and 13 are decided by the same field, so at most one of them is set, and a change of
  // reset kind clears the old one.
  word = setBit(word, 14, r.Reset == kResetTrue);
  word = setBit(word, 13, r.Reset == kResetOnReStart);
  word = replaceField(word, cntFilterCode(r.FilterA), 22, 0x7);
  word = replaceField(word, cntFilterCode(r.FilterB), 16, 0x7);
  word = replaceField(word, cntFilterCode(r.FilterZ), 19, 0x7);
  if (r.UsedSub == 1) {
    word = replaceField(word, r.ModeSub, 11, 0x3);
    word &= ~((1u << 18) | (1u << 19));
    // cntSubInputBits returns the bits at their register positions, while replaceField expects a
    // value starting at bit 0, hence the shift down by 9. The time input alone, 1 << 10, becomes
    // 2.
    word = replaceField(word, cntSubInputBits(r) >> 9, 9, 0x3);
  } else {
    word = replaceField(word, 0, 11, 0x3);
  }
  return word;
}

std::uint8_t selectCntInput(int board, int channel, std::uint32_t source, std::uint32_t inverted) {
  const auto strategy = boardCntStrategy(board);
  if (!strategy) return 0;
  const param_update_cnt::SourceSelectMap sources = strategy->getSourceSelectMap(channel);
  const auto entry = sources.find(source);
  if (entry == sources.end()) return 0;
  const auto selector = static_cast<std::uint8_t>(entry->second & 0xFF);
  // A non-zero part above the low byte marks a selector that is complete by itself, and the
  // inversion is ignored. An entry of 0x0105 always gives 0x05, whereas 0x0005 is combined with
  // the inversion bits, so an inversion value of 0x80 would give 0x85.
  if ((entry->second >> 8) != 0) return selector;
  const param_update_cnt::InvertSelectMap inversions = strategy->getInvertSelectMap();
  const auto inversion = inversions.find(inverted);
  if (inversion == inversions.end()) return 0;
  return static_cast<std::uint8_t>(selector | inversion->second);
}

int updateCntRegister(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "updateCntRegister", nBoardNo,
                                       nChannelNo);
  const auto board = getBoardMgr().part<BoardIdentity>(nBoardNo);
  const BOARD_PROP* record = board->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (nChannelNo < 0 || nChannelNo >= static_cast<int>(kCntProgrammedChannels))
    return korva_trace::logResult(trace, ERR_CNT_CHANNEL_NOT_VALID);
  // A family result other than 0 ends the call before any register is read or written, and the
  // thresholds are left alone too.
  if (const auto strategy = boardCntStrategy(nBoardNo); strategy && strategy->familyResult() != 0)
    return korva_trace::logResult(trace, strategy->familyResult());

  const CntRegisterAddresses addresses = cntRegisterAddresses(board->getArchetype(), nChannelNo);
  std::uint32_t readSel = 0, readMode = 0;
  // Without the register's present contents the fields it keeps are
  // unknown: nothing is written.
  if (!RtReadRegisterChecked(nBoardNo, kCntBar, static_cast<int>(addresses.sel), readSel) ||
      !RtReadRegisterChecked(nBoardNo, kCntBar, static_cast<int>(addresses.mode), readMode))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  const BOARD_CNT_CHANNEL_PROP& r = record->CntChnProp[nChannelNo];
  CntInputSelectors inputs;
  inputs.a = selectCntInput(nBoardNo, nChannelNo, r.SourceA, r.InvertedA);
  inputs.b = selectCntInput(nBoardNo, nChannelNo, r.SourceB, r.InvertedB);
  // A sub-counter measuring two-pulse edge separation does not use the configured Z source unless
  // Z is needed for the reset on signal. The selector is then looked up under the "not supported"
  // key with inversion 0.
  inputs.z = r.ModeSub == kModeSubTwoPulseEdgeSep && r.Reset != kResetOnSignal
                 ? selectCntInput(nBoardNo, nChannelNo, param_update_cnt::kCntNotSupported, 0)
                 : selectCntInput(nBoardNo, nChannelNo, r.SourceZ, r.InvertedZ);
  const std::uint32_t dataSel = composeCntSel(readSel, r, inputs, record->AcqRunning);
  const std::uint32_t dataMode = composeCntMode(readMode, r);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 CNT_SEL = 0x{:08X},", addresses.sel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 data_sel = 0x{:08X},", dataSel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 CNT_MODE = 0x{:08X},", addresses.mode);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 data_mode = 0x{:08X},", dataMode);

  int result = 0;
  // Each register is compared and written on its own, so a failed select write does not hold back
  // the mode write.
  if (dataSel != readSel && !RtWriteRegister(nBoardNo, kCntBar, static_cast<int>(addresses.sel), dataSel))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  if (dataMode != readMode && !RtWriteRegister(nBoardNo, kCntBar, static_cast<int>(addresses.mode), dataMode))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  // The thresholds are set even when both registers were unchanged or a write failed; the merged
  // result carries the earlier error.
  return mergeErrorCode(result, korva_trace::logResult(trace, SetThresholdTrigger(nBoardNo, nChannelNo)));
}

int ParamUpdateChannelCNT(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateChannelCNT", nBoardNo,
                                       nChannelNo);
  const auto board = getBoardMgr().part<BoardIdentity>(nBoardNo);
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  BOARD_PROP* record = board->getRawBoard();
  // The fallback record only serves the channel selection and the counting in this function.
  // updateCntRegister fetches the board's raw record itself and refuses a board without one.
  if (!record) record = &g_boardProps[nBoardNo];

  const std::uint32_t count = record->FeatureInfo.Board.MaxChannelCountCNT;
  // The forced flag replaces the per-channel update flag only. The channel selection and the limit
  // of 16 channels still apply.
  const bool forced = apiConfigState().forceUpdateChannel[kCntForceFlag];
  int result = 0;
  bool programmed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!cntChannelSelected(*record, i, nChannelNo) || i >= kCntProgrammedChannels) continue;
    if (!forced && record->UpdateState.CntChannel[i] != 1) continue;
    // The flag stays: every later update command programs the channel again.
    result = mergeErrorCode(result, korva_trace::logResult(trace, updateCntRegister(nBoardNo, static_cast<int>(i))));
    // This records that a channel was attempted, whatever its result.
    programmed = true;
  }
  // With no channel attempted, the scan layout stays as it is.
  if (!programmed) return result;

  BOARD_CHANNEL_CONFIG used{0, 4}, usedSub{0, 4};
  // The counts cover all programmable channels, not just those updated in this pass, because the
  // scan layout describes the whole board. If channels 0, 1 and 5 are in use, used.count is 3 even
  // when only channel 5 was requested.
  for (std::uint32_t i = 0; i < count && i < kCntProgrammedChannels; ++i) {
    used.count += record->CntChnProp[i].Used == 1;
    usedSub.count += record->CntChnProp[i].UsedSub == 1;
  }
  const int rc = updateChannelConfig(nBoardNo, 1, used, usedSub);
  if (rc != 0) return korva_trace::logResult(trace, rc);
  return result;
}
