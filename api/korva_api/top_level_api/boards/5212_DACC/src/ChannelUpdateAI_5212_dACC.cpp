// The AI channel updater of the 5212 dACC boards: the channel's PCA9535
// switch word, its excitation-current DAC, its limit monitor and its
// trigger threshold.
#include "ChannelUpdateAI_5212_dACC.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "AiChannelAccess.h"
#include "AiFilterItems.h"
#include "AiPropertyNodes.h"
#include "AllowedFloats.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "CalAccess.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LowVoltageTrims.h"
#include "OnBoardChips.h"
#include "ParamUpdateChannelCnt.h"
#include "SerialMasters.h"
#include "SpecialCorrections.h"
#include "TraceResultLog.h"
#include "Updater5212Steps.h"
#include "ValueUnit.h"

namespace paramupdateai {
namespace {

// Translates a channel's record into one switch word and sends it to the channel's expander,
// together with the matching excitation DAC code, limit monitor thresholds and trigger threshold.
// updateChannel first stores the range nodes in the record, because the limit monitor reads them,
// then lets each step OR its bits into the word. The word is kept in the record's FamilyState,
// which the next update compares with its own to detect a change of range group. After such a
// change postUpdateChannel must follow, since it finishes the connection from that stored word.
constexpr int kRecordChannels = 32;

// Record markers, compared after truncation to an integer.
constexpr std::int64_t kNotSupported = 0x7FFFFC00;
constexpr std::int64_t kAutomatic = 0x7FFFF400;
constexpr std::int64_t kOff = 0x7FFFF200;
// kAutomatic as a float, 2^31 - 3072. Floats of this size are 128 apart, so the value is exact and
// truncates back to the same marker.
constexpr float kAutomaticValue = 2147480576.0f;

constexpr std::uint32_t kModeCalibration = 0;
constexpr std::uint32_t kModeResistance = 2;
constexpr std::uint32_t kModeRtd = 3;
constexpr std::uint32_t kModeIEPE = 4;
constexpr std::uint32_t kInputShort = 0;
constexpr std::uint32_t kInputCalSource = 1;
constexpr std::uint32_t kInputSE = 3;
constexpr std::uint32_t kInputDiff = 4;

constexpr std::uint32_t kUnitMilliAmpere = 0x21003;

// The word's bit groups.
constexpr std::uint32_t kExcitationOff = 0x10;
constexpr std::uint32_t kExcitationLowRange = 0x20;
constexpr std::uint32_t kConnectLow = 0x1000;
constexpr std::uint32_t kConnectHigh = 0x2000;
constexpr std::uint32_t kConnectBoth = kConnectLow | kConnectHigh;
// Of these bits the range table uses only bit 16, so comparing two words under this mask tells
// whether they belong to the same range group.
constexpr std::uint32_t kRangeGroupBits = 0x0FFF0000;  // bits 16..27
constexpr std::uint32_t kLowPassMask = 0xC000;
constexpr std::int32_t kRangeGroupWaitMs = 5;

// Range bits by the amplifier range node's ID; bit 16 marks ranges 0..2.
constexpr std::uint32_t kRangeBits[] = {0x100C2, 0x100C0, 0x101C2, 0x082, 0x080, 0x182, 0x180, 0x282, 0x280};
constexpr std::uint32_t kLowPassBits[] = {0, 0x4000, 0x8000, 0xC000};
// Indexed by the high-pass node's ID. Every filter sets bit 0, and bits 10 and 11 hold ID - 1: ID
// 3 gives 0x801.
constexpr std::uint32_t kHighPassBits[] = {0, 0x001, 0x401, 0x801, 0xC01};

using updater5212::boardRecord;
using updater5212::logMerge;
using updater5212::truncated;

// The input switches: bits 2, 3, 6 and 7.
int inputBits(std::uint32_t inputType, std::uint32_t& word) {
  // Must run after the range bits are in the word, because two cases change bits 6 and 7 that the
  // range has set. Range 0 (0x100C2) becomes 0x10002 for the short and 0x10042 for the calibration
  // source, while the single-ended and differential inputs keep the range's bits.
  switch (inputType) {
    case kInputShort:
      word &= ~0xC0u;
      return 0;
    case kInputCalSource:
      word = (word & ~0x80u) | 0x40u;
      return 0;
    case kInputSE:
      word |= 0x08u;
      return 0;
    case kInputDiff:
      word |= 0x0Cu;
      return 0;
    default:
      // An unknown input is switched like a differential one, so the word stays complete while the
      // error is reported.
      word |= 0x0Cu;
      return ERROR_AI_INPUTTYPE_NOT_VALID;
  }
}

// Z(i) of the table; 0, 100008 (no such point) or the read's error.
int readPoint(int board, const ExcitationTable& table, int i, double& z) {
  // The pattern is known only at run time, so fmt cannot check it when compiling; one that asks
  // for more arguments than it is given throws.
  return readCalValue(board, fmt::format(fmt::runtime(table.pointPath), i), kCalDocumentBaseE2Prom, z);
}

}  // namespace

int excitationDacCode(korva_trace::ChannelnoTrace& trace, int board, int channel, const ExcitationTable& table,
                      double request, std::optional<double> boundary, int& code) {
  // The search below finds the indices (p, q) of the two points whose line
  // gives the code.
  int p = -1, q = -1;
  // The last point read that was not below the request. It is set before the boundary test uses
  // it, because point 0 either ends the search or is stored here.
  double previous = 0.0;
  for (int i = 0; !table.lastPoint || i <= *table.lastPoint; ++i) {
    double z = 0.0;
    const int read = readPoint(board, table, i, z);
    if (read == ERR_TARGET_UNKNOWN) {  // the table has ended
      // i is the first missing point, so the last two are i - 2 and i - 1, and the request is
      // extrapolated below the table. With fewer than two points p is negative and the function
      // fails.
      p = i - 2;
      q = i - 1;
      break;
    }
    if (read != 0) {
      korva_trace::logResult(trace, read);
      break;
    }
    // At or above the highest point the first two points give the line.
    if (i == 0 && request >= z) {
      p = 0;
      q = 1;
      break;
    }
    // An equal point also continues, so it becomes the upper end of the pair and the line passes
    // through it.
    if (z >= request) {
      previous = z;
      continue;
    }
    // The first point below the request: a pair that spans the range
    // boundary would mix the two current ranges.
    if (boundary && *boundary > z && *boundary < previous) {
      // Moves the pair wholly to the request's side of the boundary. With points 20, 10, 4, 2 and
      // boundary 5, a request of 4.5 stops at i = 2 and uses points 2 and 3 (4 and 2), while a
      // request of 6 uses points 0 and 1 (20 and 10). At i = 1 an upper request has no pair above,
      // so p is -1 and the function fails.
      p = request <= *boundary ? i : i - 2;
    } else {
      p = i - 1;
    }
    q = p + 1;
    break;
  }
  if (p < 0) return ERR_INTERNAL_ERROR;  // fewer than two points, or none below
  double zp = 0.0, zq = 0.0, bp = 0.0, bq = 0.0;
  const auto codePath = [&](int i) { return fmt::format(fmt::runtime(table.codePath), channel, i); };
  // q, or p + 1 after a boundary shift, may lie past the table's end; the failed read then ends
  // the function before code is touched.
  if (readPoint(board, table, p, zp) != 0 || readPoint(board, table, q, zq) != 0 ||
      readCalValue(board, codePath(p), kCalDocumentBaseE2Prom, bp) != 0 ||
      readCalValue(board, codePath(q), kCalDocumentBaseE2Prom, bq) != 0)
    return ERR_INTERNAL_ERROR;
  const std::int64_t line = interpolateCalValue(zq, zp, bq, bp, request);
  // The unclamped 64-bit value is kept to detect limiting: a line value of 70000 gives code 65535,
  // one of -12 gives code 0, both with the warning.
  code = static_cast<int>(std::clamp<std::int64_t>(line, 0, 0xFFFF));
  return code != line ? WARNING_AI_EXCITATION_ADJUSTED : 0;
}

int lowPassFilterBits(korva_trace::ChannelnoTrace& trace, int board, int channel, std::uint32_t& word) {
  BOARD_AI_CHANNEL_PROP& prop = boardRecord(board).AiChnProp[channel];
  const std::int64_t marker = truncated(prop.LPFilterVal);
  if (marker == kNotSupported) return 0;
  const bool automatic = marker == kAutomatic;
  int result = 0;
  if (automatic) {
    BOARD_AI_CHANNEL_PROP choice{};
    // A sample rate of 10000 asks for a cut-off of 58000.
    choice.LPFilterVal = boardRecord(board).SampleRateInfo[0].SampleRate * 29.0f / 5.0f;
    // A rate whose cut-off lies beyond the channel's low-passes takes the
    // nearest one: the choice stays within what the channel lists.
    if (const Prop::Property* lowPass = findModeProperty(board, channel, "lpfilter_val"))
      choice.LPFilterVal = clampToAllowedFloats(choice.LPFilterVal, *lowPass);
    // The setter rounds the frequency to the channel's next low-pass (and
    // warns that it did): only a refusal matters here.
    const int applied = SetChannelPropAiLPFilterVal(board, channel, choice);
    if (applied > 0) result = logMerge(trace, result, applied);
  }
  // The lookup takes no frequency, only board and channel, which is why an automatic choice has to
  // be set on the channel first.
  XMLNodeMatch node;
  result = logMerge(trace, result, GetLPFFilterNode(board, channel, &node));
  if (node.id >= 0 && node.id < static_cast<std::int32_t>(std::size(kLowPassBits)))
    word |= kLowPassBits[node.id];
  else
    result = logMerge(trace, result, ERROR_AI_LPFILTER_VAL_NOT_VALID);
  // No path returns between the setter and this line, so the marker comes back after a failed
  // lookup too. Without it the next update would see a fixed frequency and no longer follow the
  // sample rate.
  if (automatic) prop.LPFilterVal = kAutomaticValue;
  return result;
}

int ChannelUpdateAI_5212_dACC::checkChannel(int channelno) const {
  if (m_boardno < 0 || m_boardno > 128) return ERR_BOARD_NOT_FOUND;
  if (channelno < 0 || channelno >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  return 0;
}

int ChannelUpdateAI_5212_dACC::updateSpecialGain(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dACC::updateSpecialGain", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  boardRecord(m_boardno).AiChnProp[channelno].SpecialGain = 1.0f;
  return 0;
}

int ChannelUpdateAI_5212_dACC::updateSpecialOffset(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dACC::updateSpecialOffset", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  boardRecord(m_boardno).AiChnProp[channelno].SpecialOffset = 0.0f;
  return 0;
}

bool ChannelUpdateAI_5212_dACC::isHighPassActive(int channelno) {
  if (checkChannel(channelno) != 0) return false;
  const float value = boardRecord(m_boardno).AiChnProp[channelno].HPFilterVal;
  const std::int64_t marker = truncated(value);
  // Zero is tested on the float itself: a cut-off of 0.1 truncates to 0 but is active. The
  // automatic marker counts as active too.
  return value != 0.0f && marker != kOff && marker != kNotSupported;
}

// The channel number must already have passed checkChannel and RangeDefNode must be current;
// updateChannel sees to both before it calls this.
int ChannelUpdateAI_5212_dACC::updateADCLimitMonitor(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dACC::updateADCLimitMonitor", channelno);
  const BOARD_AI_CHANNEL_PROP& prop = boardRecord(m_boardno).AiChnProp[channelno];
  const std::uint32_t bus = I2C_GetChnGroupBusMask(channelno);
  // A channel without a group bus is reported; the monitor call answers
  // for itself.
  const int busResult = bus == 0 ? korva_trace::logResult(trace, ERR_INTERNAL_ERROR) : 0;
  const bool wide = prop.RangeDefNode.Value > 10.0f;
  float pHigh = wide ? 130.0f : 12.5f, pLow = wide ? -40.0f : -12.5f;
  // Copied before the high-pass and mode steps, so those widen only the P limits while the N
  // limits keep following range and input.
  float nHigh = pHigh, nLow = pLow;
  if (prop.InputType == kInputSE) {
    nHigh = 0.8f;
    nLow = -0.8f;
  }
  if (prop.HPFilterVal > 0.0f) {
    pHigh = 130.0f;
    pLow = -40.0f;
  }
  if (prop.Mode == kModeResistance || prop.Mode == kModeRtd) {
    pHigh = 130.0f;
    pLow = -40.0f;
  } else if (prop.Mode == kModeIEPE) {
    const VALUEUNIT current = convertValueUnit(VALUEUNIT{prop.Excitation, prop.ExcitationUnit}, kUnitMilliAmpere);
    const float milliAmpere = isValidValueUnit(current) ? current.Val : 0.0f;
    // Runs last and so overrides the limits of the high-pass step. A single-ended input at 4 mA
    // ends with P limits 21 and 2 and N limits 1.12 and -0.8; a current that cannot be converted
    // counts as 0 and gives an upper N limit of 1.0.
    pHigh = 21.0f;
    pLow = 2.0f;
    nHigh = 1.0f + 0.03f * milliAmpere;
  }
  const int monitor =
      korva_trace::logResult(trace, SetLimitMonitor(m_boardno, channelno, bus, pHigh, pLow, nHigh, nLow));
  // A channel without a group bus answers that, whatever the monitor said.
  return bus == 0 ? busResult : monitor;
}

int ChannelUpdateAI_5212_dACC::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dACC::updateChannel", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  BOARD_PROP& record = boardRecord(m_boardno);
  BOARD_AI_CHANNEL_PROP& prop = record.AiChnProp[channelno];
  int result = 0;

  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(m_boardno)->getBackends();
  // Without backends the range lookup still runs, with a null calibration access.
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = hwRangeNodes(m_boardno, channelno, access.get());
  prop.RangeDefNode = nodes.rangeDef;
  prop.BaseCalRangeNode = nodes.baseCal;

  result = mergeErrorCode(result, updateADCLimitMonitor(channelno));

  // The first range's bits stand in for an index outside the table, so a defined word is still
  // written along with the error.
  std::uint32_t word = kRangeBits[0];
  const std::int32_t range = prop.RangeDefNode.Index;
  if (range >= 0 && range < static_cast<std::int32_t>(std::size(kRangeBits)))
    word = kRangeBits[range];
  else
    result = logMerge(trace, result, ERROR_AI_RANGE_NOT_VALID);

  result = mergeErrorCode(result, lowPassFilterBits(trace, m_boardno, channelno, word));

  if (truncated(prop.HPFilterVal) != kNotSupported) {
    XMLNodeMatch node;
    result = logMerge(trace, result, GetHPFFilterNode(m_boardno, channelno, &node));
    if (node.id >= 0 && node.id < static_cast<std::int32_t>(std::size(kHighPassBits)))
      word |= kHighPassBits[node.id];
    else
      result = logMerge(trace, result, ERROR_AI_HPFILTER_VAL_NOT_VALID);
  }

  result = logMerge(trace, result, inputBits(prop.InputType, word));
  result = mergeErrorCode(result, updateExcitation(trace, channelno, word));
  result = logMerge(trace, result, SetThresholdTrigger(m_boardno, channelno));

  BOARD_CHANNEL_UPDATE_ENTRY& entry = record.UpdateState.AiChannel[channelno];
  // Holds the full 32-bit word of the last update, including bit 16, which never reaches the
  // 16-bit chip. Zero means no word has been stored yet, which is handled like a change of group.
  const std::uint32_t stored = entry.FamilyState;
  if (stored == 0 || (stored & kRangeGroupBits) != (word & kRangeGroupBits)) {
    // A new range group: one side first, both after the wait.
    entry.FamilyState = word;
    entry.PostUpdateNeeded = 1;
    entry.PostUpdateWaitMs = kRangeGroupWaitMs;
    // Only the word sent now gets the connect bit; the stored one was saved without it. Going from
    // 0x100C2 to 0x082 stores 0x082 and writes 0x1082, and the post-update writes 0x3082.
    word |= word < 0x10000 ? kConnectLow : kConnectHigh;
  } else {
    if (prop.Mode != kModeCalibration && prop.Mode != kModeResistance) word |= kConnectBoth;
    // Here the connect bits are stored as well. That does no harm to the next comparison, which
    // masks them out, or to postUpdateChannel, which clears them first.
    entry.FamilyState = word;
  }
  result = logMerge(trace, result,
                    i2c_generic::PCA9535::SetPCA9535OutputPort(m_boardno, channelno, kI2CBaseBoardBusMask,
                                                               static_cast<int>(word & 0xFFFF)));
  return result;
}

int ChannelUpdateAI_5212_dACC::updateExcitation(korva_trace::ChannelnoTrace& trace, int channelno,
                                                std::uint32_t& word) {
  const BOARD_AI_CHANNEL_PROP& prop = boardRecord(m_boardno).AiChnProp[channelno];
  // An unused source is only switched off in the word; its DAC is not written.
  if (prop.ExcitationNotUsed || truncated(prop.Excitation) == kNotSupported) {
    word |= kExcitationOff;
    return 0;
  }
  const VALUEUNIT current = convertValueUnit(VALUEUNIT{prop.Excitation, prop.ExcitationUnit}, kUnitMilliAmpere);
  if (!isValidValueUnit(current)) {  // no current: the source stays off
    word |= kExcitationOff;
    return 0;
  }
  const double request = current.Val;
  double high = 0.0, low = 0.0;
  int result = 0;
  result =
      logMerge(trace, result, readCalValue(m_boardno, "CalMethod/AI_ExcCur/Range/ID0", kCalDocumentBaseE2Prom, high));
  result =
      logMerge(trace, result, readCalValue(m_boardno, "CalMethod/AI_ExcCur/Range/ID1", kCalDocumentBaseE2Prom, low));
  // Zero needs no table lookup: the source is switched off and its DAC is set to 0 as well.
  if (request == 0.0) {
    word |= kExcitationOff;
    return logMerge(trace, result, SPI_SetDAC8568(m_boardno, channelno, 0));
  }
  // A request above the upper limit returns before the DAC is written, so the DAC keeps its
  // previous code.
  if (request > high) return logMerge(trace, result, ERROR_AI_EXCITATION_NOT_VALID);
  // The limit itself belongs to the low range. excitationDacCode compares with the same <=, and
  // the two must agree, or the code would come from the points of the other current range.
  if (request <= low) word |= kExcitationLowRange;
  int code = 0;
  const int found = excitationDacCode(trace, m_boardno, channelno, kExcitationCurrentTable, request, low, code);
  result = logMerge(trace, result, found);
  // With an error there is no usable code, so the DAC is left alone; a code that was merely
  // limited is still written.
  if (found > 0) return result;
  return logMerge(trace, result, SPI_SetDAC8568(m_boardno, channelno, code));
}

int ChannelUpdateAI_5212_dACC::postUpdateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dACC::postUpdateChannel", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  BOARD_PROP& record = boardRecord(m_boardno);
  const std::uint32_t mode = record.AiChnProp[channelno].Mode;
  // Starts from the stored word, so the other switches stay as updateChannel chose them, while the
  // mode is read afresh. A stored 0x100D2 becomes 0x130D2, of which 0x30D2 is sent; in the two
  // excluded modes 0x00D2 is sent.
  std::uint32_t word = record.UpdateState.AiChannel[channelno].FamilyState & ~kConnectBoth;
  if (mode != kModeCalibration && mode != kModeResistance) word |= kConnectBoth;
  return korva_trace::logResult(trace,
                                i2c_generic::PCA9535::SetPCA9535OutputPort(m_boardno, channelno, kI2CBaseBoardBusMask,
                                                                           static_cast<int>(word & 0xFFFF)));
}

}  // namespace paramupdateai
