// The AI channel updater of the 41xx boards: the channel expander words,
// their post-update writes and the channels' IIR stages.
#include "ChannelUpdateAI_41xx_xxx.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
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
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LowVoltageTrims.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "WaitClock.h"

namespace paramupdateai {
namespace {

namespace x = expander_41xx;

// The 7-bit chip address 0x22 shifted left by one: 0x22 * 2 = 0x44.
constexpr int kChannelExpander = 0x44;  // 8-bit address of the TCA6424
constexpr std::uint32_t kPostUpdateWaitMs = 10;
constexpr int kRecordChannels = 32;

// Record markers, compared after truncation to an integer.
constexpr std::int64_t kNotSupported = 0x7FFFFC00;
constexpr std::int64_t kAutomatic = 0x7FFFF400;
constexpr std::int64_t kMarkerF200 = 0x7FFFF200;
// kAutomatic as a float: 0x7FFFF400 is 2147480576. Floats of this size are 128 apart and the three
// markers are multiples of 128, so they survive storage in a float exactly and can be compared
// after truncation.
constexpr float kAutomaticValue = 2147480576.0f;

// Input type and mode codes of the AI record.
constexpr std::uint32_t kInputShort = 0;
constexpr std::uint32_t kInputCalSource = 1;
constexpr std::uint32_t kInputSE = 3;
constexpr std::uint32_t kModeIEPE = 4;

constexpr std::uint32_t kUnitMilliAmpere = 0x21003;

// The IIR stage of a channel: control register, four sections, final
// register (BAR1).
const korva_iir::IIRRegisterMap kIirLayout{0x2F0, {0x200, 0x210, 0x220, 0x230}, 0x240};

// The float truncated to an integer; -1 for NaN and values beyond 64 bits,
// which are no marker.
std::int64_t truncated(float value) {
  // Casting NaN or a float outside the integer's range is undefined in C++, so both are caught
  // first; 9.0e18 lies just below 2^63 (about 9.22e18).
  if (std::isnan(value) || std::fabs(value) > 9.0e18f) return -1;
  return static_cast<std::int64_t>(value);
}

// Logs the step's own code before merging, so a warning that the merge drops in favour of an
// earlier error still shows in the trace.
int logMerge(korva_trace::ChannelnoTrace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

// Which input types the board's channels (below the board features' AI
// count) use.
struct BoardInputs {
  bool anyShort = false;
  bool anyCalSource = false;
};
BoardInputs boardInputs(const BOARD_PROP& record) {
  BoardInputs inputs;
  // The declared count is capped at the record's 32 entries, so a larger one cannot run the loop
  // past AiChnProp.
  const std::uint32_t count = std::min<std::uint32_t>(record.FeatureInfo.Declared.AI, kRecordChannels);
  for (std::uint32_t i = 0; i < count; ++i) {
    inputs.anyShort = inputs.anyShort || record.AiChnProp[i].InputType == kInputShort;
    inputs.anyCalSource = inputs.anyCalSource || record.AiChnProp[i].InputType == kInputCalSource;
  }
  return inputs;
}

// The analog low-pass bits of a node value in Hz (NaN: no node).
std::uint32_t lowPassBits(float hz) {
  // The limits are inclusive: a node of 30000 Hz gives 0x400, one of 30001 Hz gives 0x200. Without
  // a node the lowest low-pass is chosen.
  if (std::isnan(hz) || hz <= 10000.0f) return 0x600;
  if (hz <= 30000.0f) return 0x400;
  if (hz <= 100000.0f) return 0x200;
  if (hz <= 300000.0f) return 0;
  return x::kLowPassOff;
}

// The analog low-pass the automatic setting picks beside the IIR filter.
float automaticLowPass(const korva_iir::IIRFilterParams& params) {
  // Up to 100 kHz the analog corner stays at least three times above the IIR frequency, so the
  // digital filter sets the pass band: 3000 Hz picks 10 kHz, 5000 Hz picks 30 kHz. A bypassed
  // filter gets the widest setting.
  if (params.bypass) return 1000000.0f;
  const double fc = params.freq.f_low;
  if (fc > 100000.0) return 1000000.0f;
  if (fc > 30000.0) return 300000.0f;
  if (fc > 10000.0) return 100000.0f;
  if (fc > 3000.0) return 30000.0f;
  return 10000.0f;
}

bool nearCurrent(float milliAmpere, float wanted) { return std::fabs(milliAmpere - wanted) < 1e-4f; }

}  // namespace

namespace expander_41xx {
std::uint32_t rangeBits(std::int32_t rangeId, bool& valid) {
  // Indexed by the range id, 0 to 13, so the order of the entries must match the ids. An id
  // outside, such as -1 or 14, yields the first entry's bits with valid false; the caller reports
  // the error but still has a defined word to write.
  static constexpr std::uint32_t kBits[] = {0x84000, 0x82000, 0x81000, 0x81100, 0x81080, 0x44000, 0x42000,
                                            0x42100, 0x41100, 0x41080, 0x40080, 0x40040, 0x400C0, 0x430C0};
  valid = rangeId >= 0 && rangeId < static_cast<std::int32_t>(std::size(kBits));
  return valid ? kBits[rangeId] : kBits[0];
}
}  // namespace expander_41xx

ChannelUpdateAI_41xx_xxx::ChannelUpdateAI_41xx_xxx(int board) : board_(board) {}

ChannelUpdateAI_41xx_xxx::~ChannelUpdateAI_41xx_xxx() { iirRegisterCache.clear(); }

// The l1b variant overrides this, so the methods it inherits trace under its own class name. The
// entries are positional and must keep the order of the TraceNames fields.
const ChannelUpdateAI_41xx_xxx::TraceNames& ChannelUpdateAI_41xx_xxx::traceNames() const {
  static constexpr TraceNames kNames{
      "paramupdateai::ChannelUpdateAI_41xx_xxx::updateChannel",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::postUpdateChannel",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::finalizeUpdate",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::updateDigitalFilters",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::UpdateAiKorvaIIR",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::updateSpecialGain",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::updateSpecialOffset",
  };
  return kNames;
}

BOARD_PROP* ChannelUpdateAI_41xx_xxx::boardRecord() const {
  return getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
}

int ChannelUpdateAI_41xx_xxx::initFromBoard() { return 0; }
int ChannelUpdateAI_41xx_xxx::updateDataPathDependencies(int) { return 0; }
int ChannelUpdateAI_41xx_xxx::getBoardIndex() { return board_; }
// Unused channels need no update here; the l1b variant answers true because it drives their
// excitation voltage to 0 V.
bool ChannelUpdateAI_41xx_xxx::needsUnusedChannelUpdate(int) { return false; }

// Drops the cached IIR registers, so the next UpdateAiKorvaIIR of each channel starts from an
// empty list.
int ChannelUpdateAI_41xx_xxx::resetUpdater() {
  iirRegisterCache.clear();
  return 0;
}

int ChannelUpdateAI_41xx_xxx::checkSpecialChannel(int channel) const {
  // Guards the direct indexing of g_boardProps in the special gain and offset updates; on an error
  // they return before changing the record.
  if (board_ < 0 || board_ > 128) return ERR_BOARD_NOT_FOUND;
  if (channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  return 0;
}

int ChannelUpdateAI_41xx_xxx::updateSpecialGain(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceNames().updateSpecialGain, channel);
  if (const int rc = checkSpecialChannel(channel)) return rc;
  g_boardProps[board_].AiChnProp[channel].SpecialGain = 1.0f;
  return 0;
}

int ChannelUpdateAI_41xx_xxx::updateSpecialOffset(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceNames().updateSpecialOffset, channel);
  if (const int rc = checkSpecialChannel(channel)) return rc;
  g_boardProps[board_].AiChnProp[channel].SpecialOffset = 0.0f;
  return 0;
}

bool ChannelUpdateAI_41xx_xxx::isHighPassActive(int channel) {
  if (board_ < 0 || board_ > 128 || channel < 0 || channel >= kRecordChannels) return false;
  const float value = g_boardProps[board_].AiChnProp[channel].HPFilterVal;
  // NaN counts as active, as does the automatic marker. Zero and the two markers tested below
  // count as off, while 0.5 is active because the zero test uses the value before truncation.
  if (std::isnan(value)) return true;
  const std::int64_t whole = truncated(value);
  return value != 0.0f && whole != kNotSupported && whole != kMarkerF200;
}

// Turns an excitation into the word's current bits. A unit that does not convert to mA, or a
// current other than 4, 8 or 12 mA, is logged at debug level and yields no bits; the caller gets
// no error code for it.
std::uint32_t ChannelUpdateAI_41xx_xxx::excitationCurrentBits(korva_trace::ChannelnoTrace& trace,
                                                              const VALUEUNIT& excitation) {
  const VALUEUNIT current = convertValueUnit(excitation, kUnitMilliAmpere);
  if (!isValidValueUnit(current)) {
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Excitation Unit not convert able to mA?");
    return 0;
  }
  // The conversion of other powers of ten (12000 uA, 0.012 A) is not exact
  // in single precision: the supported currents are matched within 0.1 uA.
  if (nearCurrent(current.Val, 4.0f)) return x::kExcitation4mA;
  if (nearCurrent(current.Val, 8.0f)) return x::kExcitation8mA;
  if (nearCurrent(current.Val, 12.0f)) return x::kExcitation12mA;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unsupported Exitation:  float fExcitationCur = {:f},", current.Val);
  return 0;
}

int ChannelUpdateAI_41xx_xxx::updateExcitation(korva_trace::ChannelnoTrace& trace, int channel, std::uint32_t& word) {
  // The field is cleared first, so the early return for a shorted input or an unused excitation
  // leaves the current source off.
  word &= ~x::kExcitationMask;
  const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[board_].AiChnProp[channel];
  if (prop.InputType == kInputShort || prop.ExcitationNotUsed) return 0;
  word |= excitationCurrentBits(trace, VALUEUNIT{prop.Excitation, prop.ExcitationUnit});
  return 0;
}

// Hook for switches outside the channel word, called by updateChannel before the word is written.
// The l1b variant sets the shunt switch here.
int ChannelUpdateAI_41xx_xxx::updateChannelSwitches(korva_trace::ChannelnoTrace&, int, std::uint32_t&) { return 0; }

// Builds the channel's expander word from range, input type, filters and excitation, and writes
// it. Errors are merged while the work goes on, so a bad setting does not keep the other ones from
// the hardware; a missing record, a channel outside 0..31 or a channel without a bus ends it
// early. The word is left in the update state for postUpdateChannel.
int ChannelUpdateAI_41xx_xxx::updateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, traceNames().updateChannel, channel);
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
  // The record holds 32 channels; no bus serves any other.
  if (!record || channel < 0 || channel >= kRecordChannels)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];
  int result = 0;

  // Hardware range: the described range list, then the calibrated one.
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_)->getBackends();
  // Without backends the range lookup runs with a null calibration access.
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = hwRangeNodes(board_, channel, access.get());
  prop.RangeDefNode = nodes.rangeDef;
  prop.BaseCalRangeNode = nodes.baseCal;

  std::uint32_t word = 0;
  bool rangeValid = false;
  word |= x::rangeBits(prop.RangeDefNode.Index, rangeValid);
  // The word already holds the bits of range 0 at this point; the error is merged and the update
  // continues with them.
  if (!rangeValid) result = logMerge(trace, result, ERROR_AI_RANGE_NOT_VALID);

  // A shorted and a calibration input set the same bits. An unknown type sets none and is logged,
  // but does not show in the result.
  if (prop.InputType == kInputShort || prop.InputType == kInputCalSource)
    word |= x::kInputShortOrCal;
  else if (prop.InputType == kInputSE)
    word |= x::kInputSingleEnded;
  else
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Unknwon InputType");

  // Filled before the analog low-pass is chosen, since enabled, bypass and the IIR frequency
  // decide that choice; the same parameters then go to UpdateAiKorvaIIR.
  korva_iir::IIRFilterParams params;
  result = logMerge(trace, result, getIIRFilterParams(channel, params));

  // The analog low-pass sits in front of the IIR filter: without an enabled
  // IIR it stays off.
  const std::int64_t lowPass = truncated(prop.LPFilterVal);
  if (lowPass == kNotSupported || lowPass == kMarkerF200 || !params.enabled) {
    word |= x::kLowPassOff;
  } else {
    const bool automatic = lowPass == kAutomatic;
    // The choice has to be set before the node lookup below. With an IIR frequency of 5000 Hz it
    // is 30000 Hz, and a node of that value gives the bits 0x400.
    if (automatic) {
      BOARD_AI_CHANNEL_PROP choice{};
      choice.LPFilterVal = automaticLowPass(params);
      (void)SetChannelPropAiLPFilterVal(board_, channel, choice);
    }
    XMLNodeMatch node;
    result = logMerge(trace, result, GetLPFFilterNode(board_, channel, &node));
    word |= lowPassBits(node.value);
    // The marker goes back into the record, so the setting stays automatic and the next update
    // chooses again, for example after a change of the IIR frequency.
    if (automatic) prop.LPFilterVal = kAutomaticValue;
  }

  result = logMerge(trace, result, UpdateAiKorvaIIR(channel, params));

  if (truncated(prop.HPFilterVal) != kNotSupported) {
    XMLNodeMatch node;
    result = logMerge(trace, result, GetHPFFilterNode(board_, channel, &node));
    // Node 1 switches the high-pass on and node 0 leaves it off; any other id is an error and sets
    // no bit.
    if (node.id == 1)
      word |= x::kHighPassOn;
    else if (node.id != 0)
      result = logMerge(trace, result, ERROR_AI_HPFILTER_VAL_NOT_VALID);
  }

  // Merged without logging, because the l1b override logs its own steps; the same holds for
  // updateChannelSwitches below.
  result = mergeErrorCode(result, updateExcitation(trace, channel, word));
  word |= x::kAlwaysSet;

  const BoardInputs inputs = boardInputs(*record);
  // The two inputs share the board's reference route: the input-type
  // conflict is named as such (the words are still written).
  if (inputs.anyShort && inputs.anyCalSource) result = logMerge(trace, result, ERROR_AI_INPUTTYPE_NOT_VALID);

  // Channel 0's word also carries the board-wide bits, which depend on the input types of all
  // channels. It is first written without them and given 10 ms to settle; the write further down
  // then adds them.
  if (channel == 0) {
    result = logMerge(trace, result,
                      i2c_generic::Set_TCA6424_Data(board_, kChannelExpander, I2C_GetChnClkSourceMask(0), word));
    korva::waitClock().sleepMs(kPostUpdateWaitMs);
    word |= (inputs.anyShort || inputs.anyCalSource) ? x::kBoardWideShortOrCal : x::kBoardWideNone;
  }

  result = mergeErrorCode(result, updateChannelSwitches(trace, channel, word));
  // The word is passed by address, so this step may change it. It must stay ahead of the expander
  // write and of FamilyState, which take the word as it leaves here.
  result = logMerge(trace, result, ShiftReg_SetControlBits(board_, channel, 1, 1, &word));

  // A channel without a bus ends here, before the update state is touched, so no post-update is
  // requested for it.
  const std::uint32_t mask = I2C_GetChnClkSourceMask(channel);
  if (mask == 0) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  result = logMerge(trace, result, i2c_generic::Set_TCA6424_Data(board_, kChannelExpander, mask, word));
  // In IEPE mode the kAlwaysSet pins get direction 1, which is an input on this chip; otherwise
  // all pins are outputs. The data is written first, so a pin that becomes an output already has
  // its new level.
  const std::uint32_t direction = prop.Mode == kModeIEPE ? x::kAlwaysSet : 0;
  result = logMerge(trace, result, i2c_generic::Set_TCA6424_Direction(board_, kChannelExpander, mask, direction));

  // Recorded even if a write above failed, so the post-update still runs after such an error.
  BOARD_CHANNEL_UPDATE_ENTRY& entry = record->UpdateState.AiChannel[channel];
  entry.FamilyState = word;
  entry.PostUpdateNeeded = 1;
  entry.PostUpdateWaitMs = kPostUpdateWaitMs;
  return result;
}

// Second half of updateChannel, to be called once the wait it recorded has passed. It reduces the
// stored word to the kPostUpdateKeep bits and writes it again, so it depends on the FamilyState
// that updateChannel left.
int ChannelUpdateAI_41xx_xxx::postUpdateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, traceNames().postUpdateChannel, channel);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_CHANNEL_UPDATE_ENTRY& entry = record->UpdateState.AiChannel[channel];
  int result = 0;
  std::uint32_t word = entry.FamilyState & x::kPostUpdateKeep;
  result = logMerge(trace, result, ShiftReg_SetControlBits(board_, channel, 1, 0, &word));
  // Set after the shift register step, which therefore does not see these bits. They stay on as
  // long as one counted channel uses the calibration source.
  if (channel == 0 && boardInputs(*record).anyCalSource) word |= x::kBoardWideMask;
  entry.FamilyState = word;
  const std::uint32_t mask = I2C_GetChnClkSourceMask(channel);
  if (mask == 0) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  return logMerge(trace, result, i2c_generic::Set_TCA6424_Data(board_, kChannelExpander, mask, word));
}

// Updates channel 0 once more at the end, because its board-wide bits follow from the input types
// of all channels and those may have changed since its own update. Its post-update then runs here
// directly, after the recorded wait; without a record the wait is 0 and it is skipped.
int ChannelUpdateAI_41xx_xxx::finalizeUpdate() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, traceNames().finalizeUpdate);
  int result = mergeErrorCode(0, korva_trace::logResult(trace, updateChannel(0)));
  BOARD_PROP* record = boardRecord();
  const std::int32_t wait = record ? record->UpdateState.AiChannel[0].PostUpdateWaitMs : 0;
  if (wait > 0) {
    korva::waitClock().sleepMs(static_cast<std::uint32_t>(wait));
    result = mergeErrorCode(result, korva_trace::logResult(trace, postUpdateChannel(0)));
  }
  return result;
}

// Rewrites the IIR stage alone and leaves the expander word as it is. The write is attempted even
// if filling the parameters failed, and both results are merged.
int ChannelUpdateAI_41xx_xxx::updateDigitalFilters(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, traceNames().updateDigitalFilters, channel);
  korva_iir::IIRFilterParams params;
  const int fill = korva_trace::logResult(trace, getIIRFilterParams(channel, params));
  const int write = korva_trace::logResult(trace, UpdateAiKorvaIIR(channel, params));
  return mergeErrorCode(mergeErrorCode(0, fill), write);
}

int ChannelUpdateAI_41xx_xxx::getIIRFilterParams(int channel, korva_iir::IIRFilterParams& params) {
  const int board = getBoardIndex();
  // An invalid board or channel returns before params is touched, so the caller keeps its default
  // values.
  if (board < 0 || board > 128 || channel < 0 || channel >= kRecordChannels) return ERR_INVALID_CHANNEL_NO;
  const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[board].AiChnProp[channel];
  const korva_iir::IIRFilterSetting setting{prop.IIRFilterVal, static_cast<std::int32_t>(prop.IIRFilterOrder),
                                            static_cast<std::int32_t>(prop.IIRFilterType)};
  return korva_iir::makeIIRFilterParams(board, setting, params);
}

int ChannelUpdateAI_41xx_xxx::UpdateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChnNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, traceNames().updateAiKorvaIIR, channel);
  BOARD_PROP* record = boardRecord();
  // The limit is the board's own AI channel count, not the 32 entries of the record.
  if (!record || channel < 0 || static_cast<std::uint32_t>(channel) >= record->FeatureInfo.Board.MaxChannelCountAI)
    return ERR_INVALID_CHANNEL_NO;
  // The cache grows on demand, so the first use of channel 5 creates empty lists for the channels
  // below it as well.
  if (iirRegisterCache.size() < static_cast<std::size_t>(channel) + 1) iirRegisterCache.resize(channel + 1);
  RegisterList copy = iirRegisterCache[channel];
  // A disabled filter is written as a bypass, so the stage does not keep running with earlier
  // coefficients.
  const int result =
      (params.bypass || !params.enabled)
          ? korva_iir::UpdateIIRFilter_Bypass(board_, channel, false, kIirLayout, &copy)
          : korva_iir::UpdateIIRFilter(board_, channel, false, korva_iir::kLowPass, params, kIirLayout, &copy);
  korva_trace::logResult(trace, result);
  // Stored after a failure too, so the cache holds whatever the register update left in the copy.
  iirRegisterCache[channel] = std::move(copy);
  return result;
}

}  // namespace paramupdateai
