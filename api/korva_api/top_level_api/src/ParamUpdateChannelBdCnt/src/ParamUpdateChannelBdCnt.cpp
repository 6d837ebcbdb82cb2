// The board-counter update pass and the register composer the named
// families share.
#include "ParamUpdateChannelBdCnt.h"

#include <cstdint>
#include <memory>
#include <string>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateChannelCnt.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr int kBdCntAllChannels = 100000;
constexpr int kBdCntGroupChannels = 100001;
constexpr int kBdCntBar = 1;
constexpr int kBdCntSelRegister = 0x60;
constexpr int kBdCntModeRegister = 0x64;
constexpr std::size_t kBdCntForceFlag = 3;  // the board-counter pass's forced update flag
// Bit 26 enables the main counter and bit 27 the sub-counter. composeBdCntSel lets just these two
// through from its enables argument.
constexpr std::uint32_t kBdCntEnableBits = 0x0C000000u;
constexpr std::uint32_t kBdCntNotSupported = 0x7FFFFC00u;
constexpr std::uint32_t kBdCntTempSensor = 0x1F00, kBdCntFifo = 0x2000;

bool bdCntChannelSelected(const BOARD_PROP& record, std::uint32_t channel, int selector) {
  if (selector == kBdCntAllChannels) return true;
  if (selector == kBdCntGroupChannels) {
    for (std::uint32_t member : record.ChannelGroups.BoardCNT)
      if (member == channel) return true;
    return false;
  }
  // The sign is tested before the cast; otherwise a negative selector would turn into a large
  // channel number.
  return selector >= 0 && static_cast<std::uint32_t>(selector) == channel;
}

}  // namespace

// Builds the eight-bit field of one counter input: the input code in the low bits, 0x80 for a
// plain and 0xC0 for an inverted input. The constant levels, the temperature sensor and the FIFO
// return early and ignore the inversion. Example: 0x2300 inverted gives 0x23 - 0x21 = 2, then 2 |
// 0xC0 = 0xC2.
std::uint32_t bdCntSourceField(std::uint32_t source, std::uint32_t inverted) {
  std::uint32_t value = 0;
  switch (source) {
    case 0x000C:  // "High"
    case kBdCntNotSupported:
      return 0x40;
    case 0x00F0:  // "Low"
    case kBdCntTempSensor:
    case kBdCntFifo:
      return 0x00;
    // This source has its number in the low byte, so the shift used for the other trigger lines
    // cannot handle it.
    case 0x00FF:  // "TRIG0"
      value = 0x00;
      break;
    case 0x1E00:  // "CONV_CLK" shares the field of "MCLK"
      value = 0x0F;
      break;
    default:
      // The high byte is the input code for this range. The three excluded values keep code 0 and
      // so share the field of "TRIG0": 0x0C00 inverted gives 0xC0.
      if (source >= 0x0100 && source <= 0x1D00 && (source & 0xFF) == 0 && source != 0x0C00 && source != 0x1300 &&
          source != 0x1500) {
        value = source >> 8;  // "TRIG1" .. "PPS_REC"
      } else if (source >= 0x2100 && source <= 0x2800 && (source & 0xFF) == 0) {
        value = (source >> 8) - 0x21;  // "DI1" .. "DI8" share the fields of "TRIG0" .. "TRIG7"
      }
      break;
  }
  // An inversion value other than 0 and 1 sets neither of the upper bits and leaves the bare input
  // code.
  if (inverted == 0) return value | 0x80;
  if (inverted == 1) return value | 0xC0;
  return value;
}

// Input A goes to bits 23..16, Z to 15..8 and B to 7..0. The enables come from the caller, because
// during an acquisition they are taken from the hardware and not from the record.
std::uint32_t composeBdCntSel(const BOARD_CNT_CHANNEL_PROP& r, std::uint32_t enables) {
  std::uint32_t word = enables & kBdCntEnableBits;
  word |= bdCntSourceField(r.SourceA, r.InvertedA) << 16;
  word |= bdCntSourceField(r.SourceB, r.InvertedB);
  // In this sub-mode SourceZ counts only with a reset on signal (Reset 3). With SourceZ 0x0300,
  // not inverted, Reset 1 gives the fixed field 0x40 and Reset 3 gives 0x83.
  const bool zByMarker = r.ModeSub == 1 && r.Reset != 3;
  word |= (zByMarker ? bdCntSourceField(kBdCntNotSupported, 0) : bdCntSourceField(r.SourceZ, r.InvertedZ)) << 8;
  // The temperature sensor and the FIFO have the same field 0x00 as "Low", so bit 31 is what tells
  // them apart from it.
  if (r.SourceA == kBdCntTempSensor || r.SourceA == kBdCntFifo) word |= 1u << 31;
  return word;
}

std::uint32_t composeBdCntMode(const BOARD_CNT_CHANNEL_PROP& r) {
  // Any CountDown value other than 1 counts up. The direction is the lowest bit of the codes for
  // modes 1, 2 and 7; for example mode 1 with Reset 3 gives 0x38 + 1 = 0x39 counting up.
  const std::uint32_t k = r.CountDown == 1 ? 0 : 1;
  // Used by modes 3, 4 and 5 alone: mode 3 becomes 0x19 + 4 = 0x1D.
  const std::uint32_t repeat = r.RepeatLastVal == 1 ? 4 : 0;
  std::uint32_t word = 0;
  switch (r.Mode) {
    case 1:
      word = (r.Reset == 3 ? 0x38 : 0x3C) + k;
      break;
    case 2:
      word = 0x3C + k;
      break;
    case 3:
      word = 0x19 + repeat;
      break;
    case 4:
      word = 0x11 + repeat;
      break;
    case 5:
      word = 0x21 + repeat;
      break;
    case 6:
      // Encoder modes 0, 1 and 2 give 0x01, 0x05 and 0x09; every higher value gives 0x0D. All of
      // these stay below 0x40, so the additions for the reset on signal cannot carry: mode 2 with
      // EncoderReset 0x11 gives 0x09 + 0x40 + 0x80 + 0x100 = 0x1C9.
      word = r.EncoderMode <= 2 ? 0x01 + 4 * r.EncoderMode : 0x0D;
      if (r.Reset == 3) {
        word += 0x40;
        if (r.EncoderReset == 0x01 || r.EncoderReset == 0x11) word += 0x80;
        if (r.EncoderReset == 0x10 || r.EncoderReset == 0x11) word += 0x100;
      }
      break;
    case 7:
      word = 0x3E + k;
      break;
    default:
      word = 0x01;
      break;
  }
  // Resets 1 and 2 have bits of their own. Reset 3 is already part of the codes for modes 1 and 6.
  if (r.Reset == 1) word |= 1u << 14;
  if (r.Reset == 2) word |= 1u << 13;
  // The three filter codes lie three bits apart, in the order A, Z, B from the top, so a code
  // above 7 would run into its neighbour. Filters of 5, 10 and 100 give the codes 5, 6 and 7.
  word |= cntFilterCode(r.FilterA) << 22;
  word |= cntFilterCode(r.FilterZ) << 19;
  word |= cntFilterCode(r.FilterB) << 16;
  // Without a used sub-counter bits 12..9 stay 0, whatever ModeSub and InputSub hold.
  if (r.UsedSub == 1) {
    // A sub-counter mode outside the table would spill into bit 13 and up.
    word |= (r.ModeSub & 0x3) << 11;
    std::uint32_t input = 0;
    switch (r.InputSub) {
      case 0:
        input = 1;
        break;
      case 1:
        input = 2;
        break;
      case 2:
        input = 3;
        break;
      case 3:
        // InputSub 3 lets the main mode choose the input: 2 for modes 3 to 5, 3 for the encoder
        // mode 6 and 1 for the rest.
        input = (r.Mode == 3 || r.Mode == 4 || r.Mode == 5) ? 2 : r.Mode == 6 ? 3 : 1;
        break;
      default:
        break;
    }
    word |= input << 9;
  }
  return word;
}

int updateBdCntNone(int, int) { return 0; }

int updateBdCntKorvaGeneric(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "updateBdCntKorvaGeneric", nBoardNo,
                                       nChannelNo);
  if (nChannelNo != 0) return korva_trace::logResult(trace, ERR_BOARDCNT_CHANNEL_NOT_VALID);
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(nBoardNo)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const BOARD_CNT_CHANNEL_PROP& r = record->BdCntChnProp;
  std::uint32_t enables = 0;
  // When the read fails, the function returns before either register is written, since the enables
  // to preserve are unknown.
  if (record->AcqRunning) {
    // While the board acquires the enables stay as the hardware has them.
    if (!RtReadRegisterChecked(nBoardNo, kBdCntBar, kBdCntSelRegister, enables))
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  } else {
    enables = (r.Used == 1 ? 1u << 26 : 0u) | (r.UsedSub == 1 ? 1u << 27 : 0u);
  }
  const std::uint32_t dataSel = composeBdCntSel(r, enables);
  const std::uint32_t dataMode = composeBdCntMode(r);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 BoardCNT_SEL = 0x{:08X},", kBdCntSelRegister);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 DataSel = 0x{:08X},", dataSel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 BoardCNT_MODE = 0x{:08X},", kBdCntModeRegister);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 DataMode = 0x{:08X},", dataMode);
  int result = 0;
  if (!RtWriteRegister(nBoardNo, kBdCntBar, kBdCntSelRegister, dataSel))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  // The mode register is written even when the first write failed, and both results are merged.
  if (!RtWriteRegister(nBoardNo, kBdCntBar, kBdCntModeRegister, dataMode))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

BdCntUpdater selectBdCntUpdater(int board) {
  std::string name;
  // A missing key gives null, just like an unknown name, and the pass reports both as
  // ERR_BOARD_TYPE_NOT_VALID.
  if (!readBaseBoardKey(board, "Updater/BdCntUpdateType", name)) return nullptr;
  return bdCntUpdaterNamed(name);
}

BdCntUpdater bdCntUpdaterNamed(std::string_view name) {
  for (const char* generic : {"BdCntUpdate_41XX", "BdCntUpdate_DACC", "BdCntUpdate_4312_DLV", "BdCntUpdate_43xx_MULTI",
                              "BdCntUpdate_43xx_POWER", "BdCntUpdate_AVALON_DEV", "BdCntUpdate_Base", "BdCntUpdate_CNT",
                              "BdCntUpdate_DI", "BdCntUpdate_67xx_AO"})
    if (equalsIgnoreCase(name, generic)) return &updateBdCntKorvaGeneric;
  if (equalsIgnoreCase(name, "BdCntUpdate_None")) return &updateBdCntNone;
  return nullptr;
}

int ParamUpdateChannelBdCNT(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateChannelBdCNT", nBoardNo,
                                       nChannelNo);
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(nBoardNo)->getRawBoard();
  // Falls back to the global table when the board object has no record, so the flags and the
  // channel count can still be read.
  if (!record) record = &g_boardProps[nBoardNo];
  const std::uint32_t count = record->FeatureInfo.Board.MaxChannelCountBoardCNT;
  const bool forced = apiConfigState().forceUpdateChannel[kBdCntForceFlag];
  int result = 0;
  bool handled = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!bdCntChannelSelected(*record, i, nChannelNo)) continue;
    // Only channel 0 exists in the hardware.
    if (i == 0 && (forced || record->UpdateState.BdCntChannel[0] == 1)) {
      const BdCntUpdater updater = selectBdCntUpdater(nBoardNo);
      const int rc = updater ? updater(nBoardNo, 0) : ERR_BOARD_TYPE_NOT_VALID;
      result = mergeErrorCode(result, korva_trace::logResult(trace, rc));
      // A failed update is tried again by the next command.
      if (rc <= 0) record->UpdateState.BdCntChannel[0] = 0;
      handled = true;
    }
    // A plain channel number matches one index, so the loop can end after it.
    if (nChannelNo != kBdCntAllChannels && nChannelNo != kBdCntGroupChannels) break;
  }
  // If channel 0 was not updated, the stored channel configuration is left untouched.
  if (!handled) return result;
  BOARD_CHANNEL_CONFIG used{0, 4}, usedSub{0, 4};
  // The board holds the record of channel 0 only.
  if (count > 0) {
    // The comparison yields 1 or 0, which is the number of main counters in the scan; the
    // sub-counter gets an entry of its own, each with samples of 4 bytes.
    used.count = record->BdCntChnProp.Used == 1;
    usedSub.count = record->BdCntChnProp.UsedSub == 1;
  }
  // This also runs after a failed register update, because handled is set whatever the updater
  // returned.
  const int rc = updateChannelConfig(nBoardNo, 3, used, usedSub);
  return mergeErrorCode(result, korva_trace::logResult(trace, rc));
}
