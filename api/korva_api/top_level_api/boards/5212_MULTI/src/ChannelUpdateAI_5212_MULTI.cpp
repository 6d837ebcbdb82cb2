// The 5212 MULTI AI channel updaters: the switch word of each channel's
// TCA6424, its excitation DACs, the CAN mode of the standard variant and
// the board-wide reference switches.
#include "ChannelUpdateAI_5212_MULTI.h"

#include <cmath>
#include <memory>

#include "AiFilterItems.h"
#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "CalAccess.h"
#include "CalFacet.h"
#include "ErrorMerge.h"
#include "ExcitationLimits5212Multi.h"
#include "FrontEnd43xx.h"
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "Linearization.h"
#include "OnBoardChips.h"
#include "SpecialCorrections.h"
#include "TraceResultLog.h"
#include "Units5212Multi.h"
#include "WaitClock.h"

namespace paramupdateai {
namespace {

using namespace multi5212_units;

// Upper bound for a channel index into AiChnProp here; validChannel and anyInputType both use it.
constexpr int kRecordChannels = 32;
// The markers sit just below 2^31, where a float has steps of 128, so each has an exact float
// form: 0x7FFFFC00 is 2147482624, the same number as kNotSupportedValue, and 0x7FFFF200 is
// 2147480064, the same as kOffValue. That is why the float settings can be compared with == here.
constexpr std::int64_t kNotUsed = 0x7FFFFC00;
constexpr std::uint32_t kOffCode = 0x7FFFF200u;
constexpr float kAutoValue = 2147480576.0f;
constexpr float kOffValue = 2147480064.0f;
constexpr float kNotSupportedValue = 2147482624.0f;

// One address serves the expanders of all channels, and the DACs likewise share one. The clock
// source mask from I2C_GetChnClkSourceMask decides which channel is reached, so a transfer needs
// the right mask and not another address.
constexpr int kExpanderAddress = 0x44;
constexpr int kDacAddress = 0x1E;
constexpr int kDacA = 0;
constexpr int kDacB = 1;
// DAC A is loaded with the first command, which leaves the outputs alone, and DAC B with the
// second, which updates both. The pair therefore changes together; swapping the commands or the
// order would let one output move ahead of the other.
constexpr std::uint32_t kWriteInputRegister = 0;
constexpr std::uint32_t kWriteAndUpdateBoth = 2;
// Floor for the code of DAC B while the excitation handler returns tag 0 for it; dacStep raises
// smaller codes to this value.
constexpr std::uint32_t kSmallestCurrentCode = 18724;

// Bit 12 is set in the switch word before or while the excitation changes, and removed afterwards
// unless the handler returns tagB 1. Both updateChannel methods look for it in the last word
// written.
constexpr std::uint32_t kInitialWordBit = 1u << 12;
constexpr std::uint32_t kExcitationOn = 1u << 21;
// Complete switch word for CAN: bits 21 and 22, as the standard variant sets them for an
// excitation below 27 V, the input bits 0x8800 that DIFF uses, and 0xF in the bridge and shunt
// positions. Bit 12 is clear.
constexpr std::uint32_t kCanWord = 0x60880F;

// Modes and input types (low 16 bits of their value codes).
constexpr std::uint32_t kModeVoltage = 1;
constexpr std::uint32_t kModeBridge = 5;
constexpr std::uint32_t kModeCurrent = 6;
constexpr std::uint32_t kModeExcCurrentMonitor = 10;
constexpr std::uint32_t kModeExcVoltMonitor = 11;
constexpr std::uint32_t kModeCan = 12;
constexpr std::uint32_t kShort = 0;
constexpr std::uint32_t kCalSource = 1;
constexpr std::uint32_t kSE = 3;
constexpr std::uint32_t kBrQuarter3W = 9;
constexpr std::uint32_t kBrQuarter4W = 10;
constexpr std::uint32_t kExcCur = 31;
constexpr std::uint32_t kExcVolt = 32;
constexpr std::uint32_t kExtRef = 33;
constexpr std::uint32_t k3Wire = 35;
constexpr std::uint32_t k3WireType2 = 36;

// The AI0-bus PCA9554 of the standard variant.
constexpr int kBaseExpanderIndex = 0;
constexpr int kOutputRegister = 1;
constexpr std::uint8_t kTerminationOff = 0x08;

// Handed to the filter write and to the bypass write alike, so both work on the same registers.
const korva_iir::IIRRegisterMap kIirLayout{0x2F0, {0x200, 0x210, 0x220, 0x230}, 0x240};

// The upper half of the code is dropped before a comparison with the kMode constants. A marker
// such as 0x7FFFFC00 becomes 0xFC00 and matches none of them.
std::uint32_t modeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.Mode & 0xFFFF; }
std::uint32_t inputTypeOf(const BOARD_AI_CHANNEL_PROP& record) { return record.InputType & 0xFFFF; }

// A float setting holding the not-used marker.
bool notUsed(float value) { return std::isfinite(value) && static_cast<std::int64_t>(value) == kNotUsed; }

VALUEUNIT excitationOf(const BOARD_AI_CHANNEL_PROP& record) { return {record.Excitation, record.ExcitationUnit}; }

// Logs a step's code through the trace and folds it into the result so far. In this code a
// positive result is treated as a failure, while zero and negative ones let the work go on.
// Functions that have already logged their code are merged with plain mergeErrorCode instead,
// which avoids a second log entry.
template <class Trace>
int logMerge(Trace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

void setBits(int* word, std::uint32_t bits) { *word = static_cast<int>(static_cast<std::uint32_t>(*word) | bits); }
void clearBits(int* word, std::uint32_t bits) { *word = static_cast<int>(static_cast<std::uint32_t>(*word) & ~bits); }

bool validChannel(int channel) { return channel >= 0 && channel < kRecordChannels; }
// The upper bound is inclusive: 128 passes and 129 is refused. The check has to come before
// m_boardno is used as an index into g_boardProps.
bool validBoard(int board) { return board >= 0 && board <= 128; }

}  // namespace

// The two conversions are what makes the shared excitation handler specific to a variant: each
// gives the limit of one quantity for a value of the other. The name is the prefix of the trace
// names in the shared methods.
ChannelUpdateAI_5212_MULTI_variant::ChannelUpdateAI_5212_MULTI_variant(
    int board, DualDacExcitationHandler::Conversion voltageForCurrent,
    DualDacExcitationHandler::Conversion currentForVoltage, const char* name)
    : ChannelUpdateAI_5212_MULTI_common(board),
      m_excitationHandler(std::move(voltageForCurrent), std::move(currentForVoltage)),
      m_name(name) {}

// Prefers the record held by the board manager and falls back to the global table when that
// pointer is null. The fallback indexes with m_boardno unchecked, so the public update methods
// test the board number first.
BOARD_PROP& ChannelUpdateAI_5212_MULTI_variant::board() {
  // Throws "Singleton not instantiated" without a board manager.
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(m_boardno)->getRawBoard();
  return record ? *record : g_boardProps[m_boardno];
}

BOARD_AI_CHANNEL_PROP& ChannelUpdateAI_5212_MULTI_variant::channel(int channelno) {
  return board().AiChnProp[channelno];
}

// Returns a reference into the board record, not a copy. A caller that holds it sees the new word
// as soon as writeAndKeep or keepWord stores one, and both updateChannel methods rely on that. The
// value lives with the board record and is not touched by resetUpdater.
std::uint32_t& ChannelUpdateAI_5212_MULTI_variant::switchWordCache(int channelno) {
  return board().UpdateState.AiChannel[channelno].FamilyState;
}

namespace {
// Some described AI channel of the board has the input type.
bool anyInputType(const BOARD_PROP& record, std::uint32_t type) {
  // The declared count is capped at the size of the record array, so a description with 40
  // channels is scanned up to index 31. The Used flag is not looked at: an unused channel with the
  // input type counts too.
  const std::uint32_t count = std::min<std::uint32_t>(record.FeatureInfo.Declared.AI, kRecordChannels);
  for (std::uint32_t i = 0; i < count; ++i)
    if (inputTypeOf(record.AiChnProp[i]) == type) return true;
  return false;
}
}  // namespace

// The three queries scan the channel records anew on each call and keep no state, so their answer
// follows the settings at once.
bool ChannelUpdateAI_5212_MULTI_variant::isShortUsed() { return anyInputType(board(), kShort); }
bool ChannelUpdateAI_5212_MULTI_variant::isCalSourceUsed() { return anyInputType(board(), kCalSource); }
bool ChannelUpdateAI_5212_MULTI_variant::isExtRefUsed() { return anyInputType(board(), kExtRef); }

// Adds the three answers as 0 or 1, so "Short" on one channel and "ExtRef" on another gives 2 and
// an error. Several channels with the same reference input still count as one. The caller merges
// the code.
template <class Trace>
int ChannelUpdateAI_5212_MULTI_variant::referenceInputCheck(Trace& trace) {
  // One reference route at a time; the settings are still written.
  if (int{isShortUsed()} + int{isCalSourceUsed()} + int{isExtRefUsed()} > 1) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board {}: more than one of \"Short\", \"CalSource\" and \"ExtRef\" in use",
                    m_boardno);
    return korva_trace::logResult(trace, ERROR_AI_INPUTTYPE_NOT_VALID);
  }
  return 0;
}

// Turns the channel's three filter settings into parameters and writes them. A failed first step
// does not stop the second: updateAiKorvaIIR still runs with params as they are then, and both
// codes are merged.
template <class Trace>
int ChannelUpdateAI_5212_MULTI_variant::iirSteps(Trace& trace, int channelno) {
  korva_iir::IIRFilterParams params;
  const BOARD_AI_CHANNEL_PROP& ai = channel(channelno);
  const korva_iir::IIRFilterSetting setting{ai.IIRFilterVal, static_cast<std::int32_t>(ai.IIRFilterOrder),
                                            static_cast<std::int32_t>(ai.IIRFilterType)};
  const int result = logMerge(trace, 0, korva_iir::makeIIRFilterParams(m_boardno, setting, params));
  return logMerge(trace, result, updateAiKorvaIIR(channelno, params));
}

// Writes the word and records it as the channel's last one. The result is already logged here, so
// callers merge it without logging again.
template <class Trace>
int ChannelUpdateAI_5212_MULTI_variant::writeAndKeep(Trace& trace, int channelno, std::uint32_t word) {
  const int written = SetPortExpander(channelno, word);
  // The word is recorded unless the write failed. After a failure the cache still holds the
  // previous word, so the comparison at the end of a later updateChannel finds a difference and
  // writes again.
  if (written <= 0) switchWordCache(channelno) = word;
  return korva_trace::logResult(trace, written);
}

// Starts from 0 so that an offset of an earlier mode cannot survive a change of settings. The
// monitor modes are tested before the input type: in one of them, a 3WireType2 input does not
// bring in the line resistance.
int ChannelUpdateAI_5212_MULTI_variant::updateSpecialOffset(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    (std::string(m_name) + "::updateSpecialOffset").c_str(), channelno);
  if (!validBoard(m_boardno)) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (!validChannel(channelno)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& ai = g_boardProps[m_boardno].AiChnProp[channelno];
  ai.SpecialOffset = 0.0f;
  if (modeOf(ai) == kModeExcCurrentMonitor)
    ai.SpecialOffset = GetSpecialOffsetExcCurMon(m_boardno, channelno);
  else if (modeOf(ai) == kModeExcVoltMonitor)
    ai.SpecialOffset = GetSpecialOffsetExcVoltMon(m_boardno, channelno);
  else if (inputTypeOf(ai) == k3WireType2)
    ai.SpecialOffset = GetLineResValue(channelno);
  return 0;
}

// No work is left to do after a channel update on either variant; the call leaves a trace entry
// and reports success.
int ChannelUpdateAI_5212_MULTI_variant::postUpdateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    (std::string(m_name) + "::postUpdateChannel").c_str(), channelno);
  return 0;
}

// Forgets the filter register copies, so the next filter write of a channel starts from a default
// register set. The switch words stay, since they are kept in the board record.
int ChannelUpdateAI_5212_MULTI_variant::resetUpdater() {
  m_iirCache.clear();
  return 0;
}

// Zero, "off" and the not-supported marker mean no high pass; another value, the automatic marker
// included, counts as active. An invalid channel gives false instead of an error code.
bool ChannelUpdateAI_5212_MULTI_variant::isHighPassActive(int channelno) {
  if (!validChannel(channelno)) return false;
  const float value = channel(channelno).HPFilterVal;
  return value != kOffValue && value != kNotSupportedValue && value != 0.0f;
}

// Rewrites the filter alone, without the switch word or the DACs. The numbers are checked here
// because iirSteps reads the channel record before updateAiKorvaIIR makes its own check.
int ChannelUpdateAI_5212_MULTI_variant::updateDigitalFilters(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    (std::string(m_name) + "::updateDigitalFilters").c_str(), channelno);
  if (!validBoard(m_boardno) || !validChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  return iirSteps(trace, channelno);
}

// Writes the low pass, or the bypass, of one channel, using a register copy per channel that the
// filter functions receive and may change. The channel limit is the board's own AI count. The sign
// is tested before the cast, as a negative number would otherwise turn into a large unsigned one.
int ChannelUpdateAI_5212_MULTI_variant::updateAiKorvaIIR(int chn_no, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChnNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                "paramupdateai::ChannelUpdateAI_5212_MULTI_common::updateAiKorvaIIR", chn_no);
  const BOARD_PROP& record = board();
  if (chn_no < 0 || static_cast<std::uint32_t>(chn_no) >= record.FeatureInfo.Board.MaxChannelCountAI)
    return ERR_INVALID_CHANNEL_NO;
  // Grows the cache on demand: the first call for channel 5 on an empty cache creates entries 0 to
  // 5. Existing entries are kept.
  if (m_iirCache.size() < static_cast<std::size_t>(chn_no) + 1) m_iirCache.resize(chn_no + 1);
  korva_iir::IIRRegisterSet copy = m_iirCache[chn_no];
  // Bypass wins over the settings: the filter is written only if it is enabled and not bypassed.
  const int written =
      (params.bypass || !params.enabled)
          ? korva_iir::UpdateIIRFilter_Bypass(m_boardno, chn_no, false, kIirLayout, &copy)
          : korva_iir::UpdateIIRFilter(m_boardno, chn_no, false, korva_iir::kLowPass, params, kIirLayout, &copy);
  // The copy is stored back whatever the write returned, so the cache holds what the filter
  // function left in it.
  m_iirCache[chn_no] = std::move(copy);
  return mergeErrorCode(0, korva_trace::logResult(trace, written));
}

// Collects the channel's linearization table and the board's property document and hands both to
// the table updater together with the channel record. Without a document the root is a null
// pugixml node, which can be queried and simply has no children.
int ChannelUpdateAI_5212_MULTI_variant::updateLinearization(int channelno) {
  BOARD_PROP& record = board();
  const pugi::xml_document* properties = getBoardMgr().part<BoardDocuments>(m_boardno)->getPropertiesXML();
  const pugi::xml_node root = properties ? properties->document_element() : pugi::xml_node();
  const lintable_t table =
      getBoardMgr().part<BoardFacetAccess>(m_boardno)->facet<CalFacet>().channelLinTable(channelno);
  KorvaLinearization::TableBaseLinearization::DefaultUpdater updater;
  return updater.update(table, root, record.AiChnProp[channelno], m_boardno, channelno);
}

// Sends the 24 switch bits, one for each line of the TCA6424, to the expander picked by the
// channel's clock mask. It does not touch the cached word: whoever calls it directly must decide
// whether to keep the word, as dacStep does.
int ChannelUpdateAI_5212_MULTI_variant::SetPortExpander(int channelno, std::uint32_t i2c_val) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_common::SetPortExpander", channelno);
  const std::uint32_t mask = I2C_GetChnClkSourceMask(channelno);
  // A zero mask means that the channel has no clock source, so there is no expander to address.
  if (mask == 0) return ERR_INVALID_CHANNEL_NO;
  return logMerge(trace, 0, i2c_generic::Set_TCA6424_Data(m_boardno, kExpanderAddress, mask, i2c_val & 0xFFFFFFu));
}

// Chooses the analog low pass with bits 16 and 17: node 0 sets bit 17, node 1 sets bit 16 and node
// 2 leaves both clear. An unused filter is switched like node 0, and so is an unknown node, which
// also reports an error.
int ChannelUpdateAI_5212_MULTI_variant::GetLPFPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_common::GetLPFPortExpanderVal",
                                    channelno);
  clearBits(i2cval, 0x30000);
  BOARD_PROP& record = board();
  BOARD_AI_CHANNEL_PROP& ai = record.AiChnProp[channelno];
  if (notUsed(ai.LPFilterVal)) {
    setBits(i2cval, 1u << 17);
    return 0;
  }
  const bool automatic = ai.LPFilterVal == kAutoValue;
  if (automatic) {
    // The filter a little below six times the sample rate; the setter
    // stores the allowed value it accepts for it.
    BOARD_AI_CHANNEL_PROP choice{};
    // The factor is 5.8: at 50000 samples per second the request is 290000. The setter's result is
    // dropped on purpose; what counts is the value it leaves in the record for the node lookup
    // below, which gets just the board and channel number.
    choice.LPFilterVal = record.SampleRateInfo[0].SampleRate * 29.0f / 5.0f;
    (void)SetChannelPropAiLPFilterVal(m_boardno, channelno, choice);
  }
  XMLNodeMatch node;
  int result = logMerge(trace, 0, GetLPFFilterNode(m_boardno, channelno, &node));
  if (node.id == 0) {
    setBits(i2cval, 1u << 17);
  } else if (node.id == 1) {
    setBits(i2cval, 1u << 16);
  } else if (node.id != 2) {
    setBits(i2cval, 1u << 17);
    result = logMerge(trace, result, ERROR_AI_LPFILTER_VAL_NOT_VALID);
  }
  // Puts the automatic marker back after the lookup has used the concrete value. Without this the
  // first choice would stick, and a later change of the sample rate would no longer select another
  // filter.
  if (automatic) ai.LPFilterVal = kAutoValue;
  return result;
}

// Looks up the range nodes, stores them in the channel record and sets the range switches, bits 4,
// 10, 13 and 14. It has to run before the mode and input step, which reads RangeDefNode for
// "Short" and may override bits 4 and 10.
int ChannelUpdateAI_5212_MULTI_variant::GetRangePortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    (std::string(m_name) + "::GetRangePortExpanderVal").c_str(), channelno);
  clearBits(i2cval, 0x6410);
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(m_boardno)->getBackends();
  // Without a calibration access no range node is found: 121212 below.
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  BOARD_AI_CHANNEL_PROP& ai = channel(channelno);
  const HWRangeNodes nodes = hwRangeNodes(m_boardno, channelno, access.get());
  ai.RangeDefNode = nodes.rangeDef;
  ai.BaseCalRangeNode = nodes.baseCal;
  // The switches of the range IDs 0..13.
  static constexpr std::uint32_t kRangeBits[] = {0x2000, 0x2000, 0x4000, 0x0410, 0x0410, 0x2410, 0x2410,
                                                 0x4410, 0x4410, 0x6410, 0x6410, 0x6410, 0x6410, 0x6410};
  const std::int32_t id = ai.RangeDefNode.Index;
  // Range ID 5, for example, sets 0x2410. An ID outside the table, negative ones included, falls
  // through to the setting of IDs 0 and 1 and reports an error, so the word still has a defined
  // range.
  if (id >= 0 && id < static_cast<std::int32_t>(std::size(kRangeBits))) {
    setBits(i2cval, kRangeBits[id]);
    return 0;
  }
  setBits(i2cval, 0x2000);
  return korva_trace::logResult(trace, ERROR_AI_RANGE_NOT_VALID);
}

// Adds the board-wide reference switches, which sit in the word of one channel. Other channels
// return at once, and so does the reference channel while no channel uses a reference input.
int ChannelUpdateAI_5212_MULTI_variant::modeInputTail(int channelno, int* i2cval) {
  if (channelno != GetRefSourceChannel() || !(isShortUsed() || isCalSourceUsed() || isExtRefUsed())) return 0;
  return GetRefSourcePortExpanderVal(channelno, i2cval);
}

namespace {

// The input bits by input type; nothing for a type the variant does not
// wire. "Short" and "SE" depend on the record and are handled apart.
struct InputBits {
  // Low 16 bits of the input type code, compared with inputTypeOf.
  std::uint32_t type;
  std::uint32_t std;
  std::uint32_t s1;
};
// Zero cannot serve as the "not wired" mark because it is a valid entry: CalSource and ExtRef set
// no input bits. All ones cannot clash with a real entry, as a switch word has 24 bits.
constexpr std::uint32_t kNotWired = 0xFFFFFFFFu;
// Types 0, 3, 31 and 32 are missing because the switch in modeInputBits handles them. A type wired
// on one variant only, such as BRQUARTER3W with 0x8850 on the standard one, is refused on the
// other.
constexpr InputBits kInputBits[] = {
    {1, 0, 0},                // CalSource
    {33, 0, 0},               // ExtRef
    {4, 0x8800, 0x8800},      // DIFF
    {5, 0x8810, 0x8800},      // BRFULL
    {7, 0x8850, 0x8840},      // BRHALF
    {9, 0x8850, kNotWired},   // BRQUARTER3W
    {10, 0x8A50, kNotWired},  // BRQUARTER4W
    {34, kNotWired, 0x8100},  // CURRLOOP
    {35, 0x8820, 0x8A20},     // 3Wire
    {36, kNotWired, 0x8A28},  // 3WireType2
    {37, kNotWired, 0x8900},  // CURRLOOP2
};

// The input step of either variant.
template <class Trace>
int modeInputBits(Trace& trace, const BOARD_AI_CHANNEL_PROP& ai, bool standard, int* i2cval) {
  // Clears bits 5, 6, 7, 9, 11 and 15. Some table entries also use bits 3, 4 or 8, which are not
  // cleared here: bit 4 belongs to the range step as well, and the others depend on what the
  // caller put in the word.
  clearBits(i2cval, 0x8AE0);
  // Special modes get a fixed input setting, and the input type of the record is ignored.
  if (isSpecialAIMode(ai.Mode)) {
    setBits(i2cval, 0x8800);
    return 0;
  }
  const std::uint32_t type = inputTypeOf(ai);
  switch (type) {
    case kShort:
      // Uses the range that GetRangePortExpanderVal stored just before. Above 10 the input bits
      // stay clear.
      if (ai.RangeDefNode.Value <= 10.0f) setBits(i2cval, 0x8860);
      return 0;
    case kSE: {
      const VALUEUNIT excitation = excitationOf(ai);
      // A single-ended input together with a non-zero excitation is switched with the DIFF bits
      // 0x8800 instead of 0x8000, and the caller gets a warning. Not-used and zero excitation both
      // count as none.
      if (!notUsed(excitation.Val) && excitation.Val != 0.0f) {
        setBits(i2cval, 0x8800);
        return korva_trace::logResult(trace, WARNING_AI_INPUTTYPE_NOT_VALID);
      }
      setBits(i2cval, 0x8000);
      return 0;
    }
    case kExcCur:
      // Overrides part of the range setting. With range ID 5 the word holds 0x2410; clearing bit
      // 10 leaves 0x2010, and the input bits make it 0xA0B0. Running the range step afterwards
      // would undo this.
      clearBits(i2cval, 1u << 10);
      setBits(i2cval, 0x80B0);
      return 0;
    case kExcVolt:
      // Here it is bit 4 of the range setting that must go: 0x2410 becomes 0x2400 and then 0xAC60.
      clearBits(i2cval, 1u << 4);
      setBits(i2cval, 0x8860);
      return 0;
    default:
      break;
  }
  for (const InputBits& row : kInputBits) {
    if (row.type != type) continue;
    const std::uint32_t bits = standard ? row.std : row.s1;
    // Leaves the loop so that a type not wired on this variant ends in the same error as an
    // unknown type.
    if (bits == kNotWired) break;
    setBits(i2cval, bits);
    return 0;
  }
  KORVA_TRACE_LOG(trace, LogOnError, "Input type {} is not wired on this variant", type);
  return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
}

// The excitation step of either variant (see the header of the classes);
// the standard variant keeps the word it wrote as the channel's last word.
struct DacStep {
  // Selects the differences that the other fields cannot express: whether the sent word is
  // recorded, when bit 12 is forced and when it is removed.
  bool standard;
  // Bits removed from the word before the step decides on them anew.
  std::uint32_t clearedBits;
  std::uint32_t lowVoltageBit;  // DAC A below 27 V
  // Pause between the switch word and the first DAC access.
  std::uint32_t expanderSettleMs;
  // Pause between the writes to DAC A and DAC B.
  std::uint32_t dacGapMs;
};

}  // namespace

// ---------------------------------------------------------------- standard

ChannelUpdateAI_5212_MULTI_STD::ChannelUpdateAI_5212_MULTI_STD(int board)
    : ChannelUpdateAI_5212_MULTI_variant(board, voltageLimitForCurrent_STD, currentLimitForVoltage_STD,
                                         "paramupdateai::ChannelUpdateAI_5212_MULTI_STD") {}

// Bit 8 switches the high pass in. It stays clear for an unused filter, for special modes and for
// node 0. Node 1 sets it, and an unknown node sets it too but reports an error.
int ChannelUpdateAI_5212_MULTI_STD::GetHPFPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::GetHPFPortExpanderVal", channelno);
  clearBits(i2cval, 1u << 8);
  const BOARD_AI_CHANNEL_PROP& ai = channel(channelno);
  if (notUsed(ai.HPFilterVal) || isSpecialAIMode(ai.Mode)) return 0;
  XMLNodeMatch node;
  int result = logMerge(trace, 0, GetHPFFilterNode(m_boardno, channelno, &node));
  if (node.id == 0) return result;
  setBits(i2cval, 1u << 8);
  if (node.id != 1) result = logMerge(trace, result, ERROR_AI_HPFILTER_VAL_NOT_VALID);
  return result;
}

// The standard column of the input table applies here, followed by the reference switches if this
// is the reference channel.
int ChannelUpdateAI_5212_MULTI_STD::GetModeInputPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::GetModeInputPortExpanderVal",
                                    channelno);
  const int result = modeInputBits(trace, channel(channelno), true, i2cval);
  return logMerge(trace, result, modeInputTail(channelno, i2cval));
}

// Bits 0 and 1 select the completion resistor of a quarter bridge: node 0 clears both, node 1 sets
// bit 1. Other input types return with the bits as updateChannel preset them, both set, which is
// also the setting for an unused resistance.
int ChannelUpdateAI_5212_MULTI_STD::GetQBridgePortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::GetQBridgePortExpanderVal",
                                    channelno);
  const BOARD_AI_CHANNEL_PROP& ai = channel(channelno);
  const std::uint32_t type = inputTypeOf(ai);
  if (type != kBrQuarter3W && type != kBrQuarter4W) return 0;
  clearBits(i2cval, 0x3);
  if (notUsed(ai.BridgeResistance)) {
    setBits(i2cval, 0x3);
    return 0;
  }
  XMLNodeMatch node;
  int result = logMerge(trace, 0, GetBridgeResNode(m_boardno, channelno, &node));
  if (node.id == 1)
    setBits(i2cval, 0x2);
  else if (node.id != 0)
    result = logMerge(trace, result, ERROR_AI_BRIDGERESISTANCE_NOT_VALID);
  return result;
}

// Outside bridge mode bits 2 and 3 keep the preset value of updateChannel, both set, which is the
// same as a shunt that is off.
int ChannelUpdateAI_5212_MULTI_STD::GetShuntPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::GetShuntPortExpanderVal",
                                    channelno);
  if (modeOf(channel(channelno)) != kModeBridge) return 0;
  return logMerge(trace, 0, GetBridgeShuntPortExpanderVal(channelno, i2cval));
}

// Bits 2 and 3 carry the shunt: both set for off, bit 3 for resistor node 0, bit 2 for node 1.
// Type 1 leaves both clear, and an unknown type does so too but returns an error.
int ChannelUpdateAI_5212_MULTI_STD::GetBridgeShuntPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::GetBridgeShuntPortExpanderVal",
                                    channelno);
  clearBits(i2cval, 0xC);
  const BOARD_AI_CHANNEL_PROP& ai = channel(channelno);
  // The markers are compared as whole 32-bit codes before the switch cuts the type to 16 bits. Cut
  // down, 0x7FFFF200 would be 0xF200 and end in the error branch.
  if (ai.ShuntType == kOffCode || ai.ShuntType == static_cast<std::uint32_t>(kNotUsed)) {
    setBits(i2cval, 0xC);
    return 0;
  }
  switch (ai.ShuntType & 0xFFFF) {
    case 0: {
      XMLNodeMatch node;
      int result = logMerge(trace, 0, GetShuntResNode(m_boardno, channelno, &node));
      if (node.id == 0)
        setBits(i2cval, 0x8);
      else if (node.id == 1)
        setBits(i2cval, 0x4);
      else
        result = logMerge(trace, result, ERROR_AI_SHUNTRESISTANCE_NOT_VALID);
      return result;
    }
    case 1:
      return 0;
    default:
      return korva_trace::logResult(trace, ERROR_AI_SHUNTTYPE_NOT_VALID);
  }
}

namespace {

// The excitation step shared by both variants.
template <class Updater>
int dacStep(Updater& self, korva_trace::ChannelnoTrace& trace, const DacStep& kind, int board, int channelno,
            BOARD_AI_CHANNEL_PROP& ai, const DualDacExcitationHandler& handler, int* i2cval) {
  // From here the step computes both DAC codes, sends the switch word, waits, and then loads the
  // DACs. It changes the hardware and also the caller's word, so the other switch bits must be
  // complete before it is called.
  clearBits(i2cval, kind.clearedBits);
  const bool used = ai.Used != 0;
  // An unused channel is driven to 0 V and goes through the same steps, so it does not keep an
  // excitation from earlier settings.
  VALUEUNIT excitation{0.0f, kVolt};
  if (used) {
    excitation = excitationOf(ai);
    if (!kind.standard && modeOf(ai) == kModeVoltage) setBits(i2cval, kExcitationOn);
    // A used channel with no excitation, or with a current of 0, leaves here before the word or
    // the DACs are written; updateChannel writes the word later. A voltage of 0 does not leave
    // here and is programmed.
    if (notUsed(excitation.Val) || (excitation.Val == 0.0f && isCurrent(excitation))) return 0;
  }
  ExcVals dacA;
  ExcVals dacB;
  int tagA = 0;
  int tagB = 0;
  int step = isVoltage(excitation)
                 ? handler.GetExcitationDACValues_Volt(board, channelno, excitation, false, dacA, dacB, tagA, tagB)
                 : handler.GetExcitationDACValues_Current(board, channelno, excitation, false, dacA, dacB, tagA, tagB);
  // Raises a code that is too small: 12000 becomes 18724. A used channel is told by a warning,
  // unless the computation has already failed; for an unused one the change goes unreported.
  if (tagB == 0 && dacB.dac < kSmallestCurrentCode) {
    dacB.dac = kSmallestCurrentCode;
    if (used && step <= 0) step = WARNING_AI_EXCITATION_ADJUSTED;
  }
  korva_trace::logResult(trace, step);
  // Warnings about an unused channel are dropped, as no setting of the user is affected. Errors
  // are kept.
  int result = (!used && step < 0) ? 0 : mergeErrorCode(0, step);
  if (used && !(excitation.Val == 0.0f && isVoltage(excitation))) setBits(i2cval, kExcitationOn);
  // Decided by the excitation the handler returned for DAC A, not by the requested one, and
  // compared in volts: 24 V sets the bit, exactly 27 V does not.
  if (isVoltage(dacA.excitation) && convertValueUnit(dacA.excitation, kVolt).Val < 27.0f)
    setBits(i2cval, kind.lowVoltageBit);
  const std::uint32_t word = static_cast<std::uint32_t>(*i2cval);
  // The S1 front end holds bit 12 while its excitation changes.
  const std::uint32_t sent = kind.standard ? word : word | kInitialWordBit;
  // Written directly and not through writeAndKeep, because the word sent to the S1 front end can
  // differ from the one being built. That variant leaves recording to the closing write of its
  // updateChannel.
  const int written = self.SetPortExpander(channelno, sent);
  if (kind.standard && written <= 0) self.keepWord(channelno, word);
  result = logMerge(trace, result, written);
  // The switches settle before the DAC outputs change: 20 ms on the standard variant, 10 ms on S1.
  korva::waitClock().sleepMs(kind.expanderSettleMs);
  // From here bit 12 changes only in the caller's word. The S1 step has already cleared it through
  // clearedBits. With tagB 1 the bit is set again; otherwise the closing write of updateChannel
  // takes it away once the DACs are loaded.
  if (kind.standard) clearBits(i2cval, kInitialWordBit);
  if (tagB == 1) setBits(i2cval, kInitialWordBit);
  // After an error the DACs keep their old codes, so a new excitation is not applied behind
  // switches that may not be set for it. Warnings go on.
  if (result > 0) return result;
  const std::uint32_t mask = I2C_GetChnClkSourceMask(channelno);
  if (mask == 0) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  // The DAC is reached through the channel's I2C clock source, so this selection must come before
  // both DAC writes.
  result = logMerge(trace, result, I2C_SetChnClkSource(board, static_cast<int>(mask)));
  // Loads the code of DAC A without changing the output. If this write fails, DAC B is still
  // written and the codes are merged.
  result = logMerge(
      trace, result,
      AD5XX7::I2C_SetAD5667R(board, kDacAddress, kDacA, static_cast<int>(dacA.dac), kWriteInputRegister, true));
  korva::waitClock().sleepMs(kind.dacGapMs);
  return logMerge(
      trace, result,
      AD5XX7::I2C_SetAD5667R(board, kDacAddress, kDacB, static_cast<int>(dacB.dac), kWriteAndUpdateBoth, true));
}

}  // namespace

// Gives the free function dacStep a way to record the word it sent.
void ChannelUpdateAI_5212_MULTI_variant::keepWord(int channelno, std::uint32_t word) {
  switchWordCache(channelno) = word;
}

// Standard values: bit 21 is decided anew, bit 22 marks a DAC A voltage below 27 V, and the waits
// are 20 ms and 2 ms. Bit 22 needs no clearing because updateChannel starts from a word without
// it.
int ChannelUpdateAI_5212_MULTI_STD::GetDACPortExpanderVal_SetDAC(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::GetDACPortExpanderVal_SetDAC",
                                    channelno);
  static constexpr DacStep kStd{true, kExcitationOn, 1u << 22, 20, 2};
  return dacStep(*this, trace, kStd, m_boardno, channelno, channel(channelno), m_excitationHandler, i2cval);
}

// Sets a channel up for CAN with a fixed switch word and a fixed excitation of 24 V and 200 mA,
// whatever excitation the record holds. Failed steps are merged and do not stop the sequence; a
// channel without a clock source does.
int ChannelUpdateAI_5212_MULTI_STD::updateChannelAsCAN(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::updateChannelAsCAN", channelno);
  int result = logMerge(trace, 0, setChannelControlBits(m_boardno, channelno, 1, 1));
  result = mergeErrorCode(result, writeAndKeep(trace, channelno, kCanWord));
  ExcVals dacA;
  ExcVals dacB;
  int tagA = 0;
  int tagB = 0;
  result = logMerge(trace, result,
                    m_excitationHandler.GetExcitationDACValues_Volt(m_boardno, channelno, {24.0f, kVolt}, true, dacA,
                                                                    dacB, tagA, tagB));
  // Both calls get the same dacA and dacB; the codes present after this second call are the ones
  // sent below.
  result = logMerge(trace, result,
                    m_excitationHandler.GetExcitationDACValues_Current(m_boardno, channelno, {200.0f, kMilliAmpere},
                                                                       true, dacA, dacB, tagA, tagB));
  const std::uint32_t mask = I2C_GetChnClkSourceMask(channelno);
  if (mask == 0) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  result = logMerge(trace, result, I2C_SetChnClkSource(m_boardno, static_cast<int>(mask)));
  result = logMerge(
      trace, result,
      AD5XX7::I2C_SetAD5667R(m_boardno, kDacAddress, kDacA, static_cast<int>(dacA.dac), kWriteInputRegister, true));
  korva::waitClock().sleepMs(2);
  return logMerge(
      trace, result,
      AD5XX7::I2C_SetAD5667R(m_boardno, kDacAddress, kDacB, static_cast<int>(dacB.dac), kWriteAndUpdateBoth, true));
}

// Builds the whole switch word from the channel record, then writes it together with the
// excitation. The order matters: the range comes before the input, the preset 0xF before bridge
// and shunt, and the DAC step last, since it sends the word built so far.
int ChannelUpdateAI_5212_MULTI_STD::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::updateChannel", channelno);
  if (!validBoard(m_boardno) || !validChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_AI_CHANNEL_PROP& ai = channel(channelno);
  int result = referenceInputCheck(trace);
  const int used = ai.Used != 0 ? 1 : 0;
  // Both control bits follow the Used flag during the update. For a used channel the second one is
  // taken back at the very end.
  const int control = korva_trace::logResult(trace, setChannelControlBits(m_boardno, channelno, used, used));
  // CAN replaces the rest of the update: filters, linearization and the switch steps below are
  // skipped.
  if (modeOf(ai) == kModeCan) return mergeErrorCode(control, updateChannelAsCAN(channelno));
  result = mergeErrorCode(result, control);
  result = mergeErrorCode(result, iirSteps(trace, channelno));
  result = logMerge(trace, result, updateLinearization(channelno));

  std::uint32_t& cache = switchWordCache(channelno);
  // For an excitation that is not a voltage, bit 12 is set on top of the old word first and given
  // 20 ms, so the other switches change after it. This is skipped if the last word already has the
  // bit.
  if ((cache & kInitialWordBit) == 0 && !isVoltage(excitationOf(ai))) {
    result = mergeErrorCode(result, writeAndKeep(trace, channelno, cache | kInitialWordBit));
    if (result > 0) return result;
    korva::waitClock().sleepMs(20);
  }
  // Carries over bits 12, 18 and 19 of the last word, sets bit 20 and starts the rest at zero:
  // 0x0C1234 gives 0x1C1000. The cache is read after the write above, so a bit 12 set there is
  // included.
  int word = static_cast<int>((cache & 0xC1000u) | 0x100000u);
  result = logMerge(trace, result, GetLPFPortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetHPFPortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetRangePortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetModeInputPortExpanderVal(channelno, &word));
  // Preset for bridge completion and shunt, bits 0 to 3. The next two steps change it only for
  // quarter bridges and for bridge mode, so this line must stand before them.
  setBits(&word, 0xF);
  result = logMerge(trace, result, GetQBridgePortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetShuntPortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetDACPortExpanderVal_SetDAC(channelno, &word));
  // The DAC step may already have sent this word. A further write is needed if it returned early,
  // if its write failed or if bit 12 changed afterwards. The cache tells these cases from an
  // unchanged word.
  if (static_cast<std::uint32_t>(word) != switchWordCache(channelno))
    result = mergeErrorCode(result, writeAndKeep(trace, channelno, static_cast<std::uint32_t>(word)));
  // Ends the state set at the start, after the switches and DACs have been handled. An early
  // return above leaves the second control bit set.
  if (used) result = logMerge(trace, result, setChannelControlBits(m_boardno, channelno, 1, 0));
  return result;
}

// The factors multiply: a 3Wire input with a high pass of some positive cutoff, outside the
// monitor modes, gets 1 * 2 * 1.0013 = 2.0026. The gain is rebuilt from 1 on each call, so
// repeated calls do not accumulate.
int ChannelUpdateAI_5212_MULTI_STD::updateSpecialGain(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::updateSpecialGain", channelno);
  if (!validBoard(m_boardno)) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (!validChannel(channelno)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& ai = g_boardProps[m_boardno].AiChnProp[channelno];
  float gain = 1.0f;
  if (modeOf(ai) == kModeExcCurrentMonitor)
    gain = GetSpecialGainExcCurMon(m_boardno, channelno);
  else if (modeOf(ai) == kModeExcVoltMonitor)
    gain = GetSpecialGainExcVoltMon(m_boardno, channelno);
  if (inputTypeOf(ai) == k3Wire) gain *= 2.0f;
  // The coupling capacitor's divider of the AC path.
  if (ai.HPFilterVal != 0.0f && !notUsed(ai.HPFilterVal)) gain *= 1.0013f;
  ai.SpecialGain = gain;
  return 0;
}

// Sets the board-wide switches by reading the output byte, keeping one bit of it and writing it
// back. The rest is derived from the channel records, so these must hold their final settings
// before the call.
int ChannelUpdateAI_5212_MULTI_STD::finalizeUpdate() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_5212_MULTI_STD::finalizeUpdate");
  int result = referenceInputCheck(trace);
  // The board-wide chip is reached through the clock mask of channel 0.
  const std::uint32_t mask = I2C_GetChnClkSourceMask(0);
  std::uint8_t byte = 0;
  const int read = korva_trace::logResult(
      trace, i2c_generic::PCA9554::GetPCA9554(m_boardno, kBaseExpanderIndex, mask, kOutputRegister, &byte));
  result = mergeErrorCode(result, read);
  // Without the byte the termination is not known; a guessed 0 would
  // terminate the bus.
  if (read > 0) return result;
  // Keeps the termination bit as it was read and drops the others, which are decided below. If
  // 0x0B is read, ExtRef is in use and channel 0 is in CAN mode, the byte becomes 0x08, then 0x0A,
  // then 0x0E.
  byte &= kTerminationOff;
  // If several references are in use, "Short" wins over CalSource and CalSource over ExtRef.
  // "Short" itself leaves both reference bits clear.
  if (!isShortUsed()) {
    if (isCalSourceUsed())
      byte |= 0x01;
    else if (isExtRefUsed())
      byte |= 0x02;
  }
  // Channel 0 alone decides this bit; a CAN mode in another record has no effect on it.
  if (modeOf(board().AiChnProp[0]) == kModeCan) byte |= 0x04;
  return logMerge(trace, result,
                  i2c_generic::PCA9554::SetPCA9554(m_boardno, kBaseExpanderIndex, mask, kOutputRegister, byte));
}

// ---------------------------------------------------------------------- S1

ChannelUpdateAI_5212_MULTI_S1::ChannelUpdateAI_5212_MULTI_S1(int board)
    : ChannelUpdateAI_5212_MULTI_variant(board, voltageLimitForCurrent_S1, currentLimitForVoltage_S1,
                                         "paramupdateai::ChannelUpdateAI_5212_MULTI_S1") {}

// On S1 the reference route is part of a channel's switch word: bit 22 for CalSource, bit 23 for
// ExtRef, neither for "Short". The precedence matches finalizeUpdate of the standard variant. The
// channel number is not needed because the answer is the same for the whole board.
int ChannelUpdateAI_5212_MULTI_S1::GetRefSourcePortExpanderVal(int, int* i2cval) {
  clearBits(i2cval, 0xC00000);
  if (isShortUsed()) return 0;
  if (isCalSourceUsed())
    setBits(i2cval, 1u << 22);
  else if (isExtRefUsed())
    setBits(i2cval, 1u << 23);
  return 0;
}

// Uses the S1 column of the input table. On the reference channel bits 22 and 23 are added to the
// same word.
int ChannelUpdateAI_5212_MULTI_S1::GetModeInputPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_S1::GetModeInputPortExpanderVal",
                                    channelno);
  const int result = modeInputBits(trace, channel(channelno), false, i2cval);
  return logMerge(trace, result, modeInputTail(channelno, i2cval));
}

// Only current mode has a shunt switch here; in other modes bit 2 stays clear, as updateChannel
// starts without it.
int ChannelUpdateAI_5212_MULTI_S1::GetShuntPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_S1::GetShuntPortExpanderVal", channelno);
  if (modeOf(channel(channelno)) == kModeCurrent) return GetCurrentShuntPortExpanderVal(channelno, i2cval);
  return 0;
}

int ChannelUpdateAI_5212_MULTI_S1::GetCurrentShuntPortExpanderVal(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_S1::GetCurrentShuntPortExpanderVal",
                                    channelno);
  clearBits(i2cval, 0x4);
  // The whole code is compared, so the off and not-used markers leave the switch clear, as does a
  // type other than 0.
  if (channel(channelno).ShuntType == 0) setBits(i2cval, 0x4);
  return 0;
}

int ChannelUpdateAI_5212_MULTI_S1::GetDACPortExpanderVal_SetDAC(int channelno, int* i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_S1::GetDACPortExpanderVal_SetDAC",
                                    channelno);
  // The cleared mask 0x201002 is bits 1, 12 and 21. Bit 1 is the low-voltage bit on this variant,
  // because bit 22 carries CalSource. The waits are 10 ms and 1 ms.
  static constexpr DacStep kS1{false, 0x201002, 1u << 1, 10, 1};
  return dacStep(*this, trace, kS1, m_boardno, channelno, channel(channelno), m_excitationHandler, i2cval);
}

// Follows the same plan as the standard variant, but with no control bits, CAN branch, high-pass
// switch or bridge step. The range still has to come before the input, and the DAC step last.
int ChannelUpdateAI_5212_MULTI_S1::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_S1::updateChannel", channelno);
  if (!validBoard(m_boardno) || !validChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  int result = referenceInputCheck(trace);
  result = mergeErrorCode(result, iirSteps(trace, channelno));
  result = logMerge(trace, result, updateLinearization(channelno));
  std::uint32_t& cache = switchWordCache(channelno);
  // Unlike on the standard variant, bit 12 is set here whatever the excitation unit is, and
  // without a wait of its own. If this fails, the update stops before other switches are changed.
  if ((cache & kInitialWordBit) == 0) {
    result = mergeErrorCode(result, writeAndKeep(trace, channelno, cache | kInitialWordBit));
    if (result > 0) return result;
  }
  // Bits 18 and 19 of the last word are kept and bit 20 is set. Bit 12 is left out on purpose:
  // 0x0C1234 gives 0x1C0000, and the DAC step adds the bit to what it sends.
  int word = static_cast<int>((cache & 0xC0000u) | 0x100000u);
  result = logMerge(trace, result, GetLPFPortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetRangePortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetModeInputPortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetShuntPortExpanderVal(channelno, &word));
  result = logMerge(trace, result, GetDACPortExpanderVal_SetDAC(channelno, &word));
  // The cached word has bit 12 set at this point, so a finished word without it always differs and
  // is written, which ends the hold of that bit. With tagB 1 the words can be equal and the write
  // is saved.
  if (static_cast<std::uint32_t>(word) != switchWordCache(channelno))
    result = mergeErrorCode(result, writeAndKeep(trace, channelno, static_cast<std::uint32_t>(word)));
  return result;
}

// The mode picks at most one correction, and a 3-wire input of either type then doubles it. In
// current mode the gain comes from the shunt.
int ChannelUpdateAI_5212_MULTI_S1::updateSpecialGain(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_MULTI_S1::updateSpecialGain", channelno);
  if (!validBoard(m_boardno)) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (!validChannel(channelno)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& ai = g_boardProps[m_boardno].AiChnProp[channelno];
  float gain = 1.0f;
  if (modeOf(ai) == kModeCurrent)
    gain = GetSpecialGainCurrentShunt(m_boardno, channelno);
  else if (modeOf(ai) == kModeExcCurrentMonitor)
    gain = GetSpecialGainExcCurMon(m_boardno, channelno);
  else if (modeOf(ai) == kModeExcVoltMonitor)
    gain = GetSpecialGainExcVoltMon(m_boardno, channelno);
  if (inputTypeOf(ai) == k3Wire || inputTypeOf(ai) == k3WireType2) gain *= 2.0f;
  ai.SpecialGain = gain;
  return 0;
}

// The reference switches sit in the word of the reference channel but depend on the input types of
// all channels. That channel is therefore updated in full once more, after the others have their
// settings.
int ChannelUpdateAI_5212_MULTI_S1::finalizeUpdate() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_5212_MULTI_S1::finalizeUpdate");
  const int reference = GetRefSourceChannel();
  // A description without the reference channel has no front end there.
  if (static_cast<std::uint32_t>(reference) >= board().FeatureInfo.Declared.AI) return 0;
  const int result = korva_trace::logResult(trace, updateChannel(reference));
  // Waits 8 ms after the reference switches may have changed, even if the update reported an
  // error.
  korva::waitClock().sleepMs(8);
  return mergeErrorCode(0, result);
}

}  // namespace paramupdateai
