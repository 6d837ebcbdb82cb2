// The channel levels of the counters: the effective-level checks and the
// "threshold" and "retrigger" items of the counter kind.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BdCntKeywordTable.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "CntKeywordTable.h"
#include "CntThresHold.h"
#include "ConfigurationRead.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "ValueText.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// Stores and reads the threshold and retrigger levels for two kinds of counter, with a CounterKind
// table supplying the records, flags, codes and keywords. A text setter parses the text and passes
// a record to the matching record setter, which lets storeCntLevel check and store the value in
// g_boardProps. The record setter then compares the stored pair and, where their order is broken,
// calls the setter of the other level. The getters work out effective levels from the stored pair
// and leave the record as it is. Address checks come before record access, because the accessors
// index without one.
BOARD_CNT_CHANNEL_PROP& counterRecord(int board, int channel) { return g_boardProps[board].CntChnProp[channel]; }
// The flag is handed out by address because the limit and rounding helpers take it together with
// the stored field.
uint8_t* counterFlag(int board, int channel) { return &g_boardProps[board].UpdateState.CntChannel[channel]; }
// The board counter has the one channel 0.
BOARD_CNT_CHANNEL_PROP& boardCounterRecord(int board, int) { return g_boardProps[board].BdCntChnProp; }
// The channel is ignored here; the record count of 1 in kBoardCounter is what makes
// checkCounterAddress refuse other indices.
uint8_t* boardCounterFlag(int board, int) { return &g_boardProps[board].UpdateState.BdCntChannel[0]; }

// The initialisers follow the field order of CounterKind, so a field added there has to be added
// at the same place in both tables. The offset of 0 leaves the counter codes as they are.
const CounterKind kCounterChannels{Prop::kChannelCNT,
                                   16,
                                   ERR_CNT_CHANNEL_NOT_VALID,
                                   0,
                                   getCntKeywordTable,
                                   lookupCntKeywordCode,
                                   "Cnt",
                                   counterRecord,
                                   counterFlag,
                                   true};
// The offset is taken from the two channel errors, so the item codes shift by the same distance as
// the channel error does. The levels of this kind are stored and shown without regard to an AI
// range.
const CounterKind kBoardCounter{Prop::kChannelBoardCNT,
                                1,
                                ERR_BOARDCNT_CHANNEL_NOT_VALID,
                                ERR_BOARDCNT_CHANNEL_NOT_VALID - ERR_CNT_CHANNEL_NOT_VALID,
                                getBdCntKeywordTable,
                                lookupBdCntKeywordCode,
                                "BdCnt",
                                boardCounterRecord,
                                boardCounterFlag,
                                false};

// The input range of the analog input with the counter's index when the
// counter's "SignalSource" names an analog input first.
bool cntAiFedRange(int board, int channel, float& low, float& high) {
  // Holding the shared pointer keeps the model alive while the property found in it is read.
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!model) return false;
  const Prop::Property* source = model->findChannelProperty(channel, Prop::kChannelCNT, "SignalSource");
  if (!source || source->values.empty()) return false;
  const std::string text = source->values.front().value.toString();
  // Only the first two letters count, in either case. The number after them is not read: "AI3" on
  // counter 0 still leads to the range of AI channel 0.
  if (text.size() < 2 || strncasecmp(text.c_str(), "AI", 2) != 0) return false;
  // The counter index is used on the AI records, which have their own size, so an index beyond
  // them answers false and leaves low and high untouched.
  if (channel >= static_cast<int>(std::size(g_boardProps[board].AiChnProp))) return false;
  const BOARD_AI_CHANNEL_PROP& ai = g_boardProps[board].AiChnProp[channel];
  low = ai.RangeMin;
  high = ai.RangeMax;
  return true;
}

// Expects low not above high. A NaN fails both comparisons and comes back unchanged.
float clampTo(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// One of the two levels: its field, entry and codes (the counter's).
struct CntLevel {
  // Completes the traced setter name, as in "SetChannelPropCnt" plus "Threshold".
  const char* setterSuffix;
  // The name under which the item is looked up in the channel's mode.
  const char* entry;
  // A pointer to the member lets one store function and one text function serve both levels.
  float BOARD_CNT_CHANNEL_PROP::*field;
  // Kept as counter codes; codesOf shifts them for the kind before they are returned.
  ChannelItemCodes codes;
};

// The codes stand in the order too high, too low, not valid, not used, adjusted, the same order
// codesOf uses. A swap would compile and return the wrong code.
constexpr CntLevel kThresholdLevel{
    "Threshold",
    "Threshold",
    &BOARD_CNT_CHANNEL_PROP::Threshold,
    {ERROR_CNT_THRESHOLD_TO_HIGH, ERROR_CNT_THRESHOLD_TO_LOW, ERROR_CNT_THRESHOLD_NOT_VALID,
     WARNING_CNT_THRESHOLD_NOT_USED, WARNING_CNT_THRESHOLD_ADJUSTED}};
constexpr CntLevel kRetriggerLevel{
    "ReTrigger",
    "ReTrigger",
    &BOARD_CNT_CHANNEL_PROP::ReTrigger,
    {ERROR_CNT_RETRIGGER_TO_HIGH, ERROR_CNT_RETRIGGER_TO_LOW, ERROR_CNT_RETRIGGER_NOT_VALID,
     WARNING_CNT_RETRIGGER_NOT_USED, WARNING_CNT_RETRIGGER_ADJUSTED}};

// Shifts the five codes together, so that mapResultKind answers directly in the numbers of the
// kind.
ChannelItemCodes codesOf(const CounterKind& kind, const ChannelItemCodes& codes) {
  return {counterItemCode(kind, codes.tooHigh), counterItemCode(kind, codes.tooLow),
          counterItemCode(kind, codes.notValid), counterItemCode(kind, codes.notUsed),
          counterItemCode(kind, codes.adjusted)};
}

// Stores one level: the entry below the channel's mode with its limits
// (for the counter an "AI_Range" limit taken from the same-index AI
// range), else the rounding to the entry's values.
int storeCntLevel(const CounterKind& kind, const CntLevel& level, int board, int channel, float value) {
  const std::string name = std::string("SetChannelProp") + kind.namePrefix + level.setterSuffix;
  korva_trace::CntRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name.c_str(), board, channel, channel);
  // Has to come before the record and flag accessors below, which index with board and channel
  // directly.
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  const ChannelItemCodes codes = codesOf(kind, level.codes);
  const Prop::Property* node = findChannelItemNode(board, channel, kind.channelType, level.entry, true);
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return absentItemAnswer(codes.notUsed);
  }
  // A marker the entry does not list is refused before the stored field is handed on, so the old
  // level stays.
  if (const int marker = refuseUnlistedMarker(value, *node, codes.notValid); marker != ERR_NONE) return marker;
  float* stored = &(kind.record(board, channel).*level.field);
  uint8_t* flag = kind.updateFlag(board, channel);
  // The limits come from a copy in which "AI_Range" is already a number. The board counter uses
  // its entry unchanged.
  const Prop::Property limits = kind.aiDependentLevels ? substituteAiRangeLimits(board, channel, *node) : *node;
  // The helper receives the flag and the field by address and does the storing; nothing else in
  // this function writes the level. The setters rely on that when they read the record back
  // afterwards.
  int result = CheckProgMinMax(flag, stored, value, limits);
  // Rounding is tried only when the entry has no programmable limits. An entry with limits is
  // finished after the step above.
  if (result == kNoProgLimits) result = AdjustFloatToHigher(flag, stored, value, *node);
  return mapResultKind(result, codes);
}

using StringSetterTrace = korva_trace::StringSetterTrace;
using StringGetterTrace = korva_trace::StringGetterTrace;

// The record setter comes in as a parameter, so text input runs through the same storing and pair
// ordering as a call with a record.
int setCntLevelText(const CounterKind& kind, const CntLevel& level, int board, int channel, const char* text,
                    int (*recordSetter)(const CounterKind&, int, int, BOARD_CNT_CHANNEL_PROP)) {
  const std::string name = std::string("SetChannelProp") + kind.namePrefix + level.setterSuffix + "_Str";
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  // A stored level marked as not used refuses new text before it is parsed, so even unreadable
  // text gets the not-used code here.
  if (isNotUsedFloat(kind.record(board, channel).*level.field)) return counterItemCode(kind, level.codes.notUsed);
  // Only the field of this level is filled. The record setter reads that one and fills the other
  // itself if it has to move it.
  BOARD_CNT_CHANNEL_PROP requested{};
  const Prop::Property* property = findChannelItemNode(board, channel, kind.channelType, level.entry, true);
  if (!parseCounterFloat(kind, text, requested.*level.field, property))
    return counterItemCode(kind, level.codes.notValid);
  return recordSetter(kind, board, channel, requested);
}

}  // namespace

const CounterKind& counterChannelKind() { return kCounterChannels; }
const CounterKind& boardCounterKind() { return kBoardCounter; }

// The offset moves a code away from zero on its own side: with 30000, 131211 becomes 161211 and
// -131311 becomes -161311. Zero means success and must stay zero for both kinds.
int counterItemCode(const CounterKind& kind, int counterCode) {
  if (counterCode == 0) return 0;
  return counterCode > 0 ? counterCode + kind.codeOffset : counterCode - kind.codeOffset;
}

// With 16 records the counter takes channels 0 to 15, with 1 record the board counter takes only
// channel 0.
int checkCounterAddress(const CounterKind& kind, int board, int channel) {
  return checkChannelAddress(board, channel, kind.recordCount, kind.channelError);
}

std::string formatCounterFloat(const CounterKind& kind, float value) {
  return formatChannelFloat(kind.keywords(), value);
}

// The reason for a failed reading is reduced to false; setCntLevelText answers with the not-valid
// code of its level instead.
bool parseCounterFloat(const CounterKind& kind, const char* text, float& value, const Prop::Property* property) {
  return parseChannelFloat(kind.keywords(), text, 1, value, property) == ERR_NONE;
}

std::string formatCntFloat(float value) { return formatCounterFloat(kCounterChannels, value); }

bool parseCntFloat(const char* text, float& value) { return parseCounterFloat(kCounterChannels, text, value); }

// With threshold 0.5 and retrigger 1.0 the effective threshold is 2.0; equal levels of 1.0 also
// give 2.0, since the threshold has to be strictly above. If either level is a marker, the
// threshold passes through unchanged. The output pointer may be null.
int CheckThreshHold(float fThreshold, float fReTrigger, float* pEffThresHold) {
  float effective = fThreshold;
  if (!isPropertyMarkerValue(fThreshold) && !isPropertyMarkerValue(fReTrigger) && !(fThreshold > fReTrigger))
    effective = fReTrigger + fReTrigger;
  if (pEffThresHold) *pEffThresHold = effective;
  return 0;
}

bool savedEffectiveThreshold(int board, float requested, float retrigger, float& instead) {
  // The board is checked before it selects a document, and markers are ruled out before the
  // doubling below treats the levels as numbers.
  if (board < 0 || board >= kBoardPropCount || isPropertyMarkerValue(requested) || isPropertyMarkerValue(retrigger))
    return false;
  const std::shared_ptr<BoardDocuments> documents = getBoardMgr().part<BoardDocuments>(board);
  if (!documents || !documents->loadingConfiguration()) return false;
  // The document holds the level as the getter printed it.
  const float twice = retrigger + retrigger;
  // Printing rounds to seven significant digits, so equality would be too strict. The tolerance is
  // relative with a floor: for a retrigger level of 3 the target is 6 and the allowed distance
  // 0.00006, while for targets up to 1 it stays at 0.00001.
  if (std::fabs(requested - twice) > 1e-5f * std::max(1.0f, std::fabs(twice))) return false;
  KORVA_LOG(LogOnWarning, "the loaded threshold {} is the effective level of a threshold at the retrigger level {}",
            formatCntFloat(requested), formatCntFloat(retrigger));
  // Written only on the path that answers true; on the others the caller's value is untouched.
  instead = retrigger;
  return true;
}

// After the address check the output holds the plain level, and only an AI-fed counter replaces it
// with the clamped one. A bad address leaves the output alone. The level comes in by value, so a
// caller may pass the same variable as input and output.
int CheckThresholdExtDep(int nBoardNo, int nChannelNo, float fThreshold, float* pEffThreshold) {
  if (const int rc = checkCounterAddress(kCounterChannels, nBoardNo, nChannelNo)) return rc;
  if (pEffThreshold) *pEffThreshold = fThreshold;
  float low = 0.0f, high = 0.0f;
  if (!cntAiFedRange(nBoardNo, nChannelNo, low, high)) return 0;
  if (pEffThreshold) *pEffThreshold = clampTo(fThreshold, low, high);
  return WARNING_CNT_THRESHOLD_ADJUSTED;
}

int CheckRetriggerExtDep(int nBoardNo, int nChannelNo, float fThreshold, float fReTrigger, float* pEffRetrigger) {
  if (const int rc = checkCounterAddress(kCounterChannels, nBoardNo, nChannelNo)) return rc;
  if (pEffRetrigger) *pEffRetrigger = fReTrigger;
  float low = 0.0f, high = 0.0f;
  if (!cntAiFedRange(nBoardNo, nChannelNo, low, high)) return 0;
  float effective = fReTrigger;
  // Keeps the ratio between the two levels: threshold 20 and retrigger 15 with an upper limit of
  // 10 give 15 / 20 * 10 = 7.5, while CheckThresholdExtDep brings the threshold itself to 10. A
  // threshold of zero has no ratio, so the limit is taken and the division avoided.
  if (fReTrigger > high) effective = fThreshold == 0.0f ? high : fReTrigger / fThreshold * high;
  // Tests the level as given, not the scaled one, so with low not above high at most one of the
  // two steps applies.
  if (fReTrigger < low) effective = fThreshold == 0.0f ? low : fReTrigger / fThreshold * low;
  // The scaled level can still lie outside the range (a retrigger level
  // above a threshold that lies above the range): it is kept inside too.
  if (pEffRetrigger) *pEffRetrigger = clampTo(effective, low, high);
  return WARNING_CNT_RETRIGGER_ADJUSTED;
}

Prop::Property substituteAiRangeLimits(int board, int channel, const Prop::Property& entry) {
  // The entry belongs to the board's model. Working on a copy keeps "AI_Range" in the model, so a
  // later change of the AI range takes effect at the next call.
  Prop::Property copy = entry;
  if (!HasProgMinMax(copy)) return copy;
  // A counter without an AI channel of the same index keeps its limit texts as they are.
  if (board < 0 || board >= kBoardPropCount || channel < 0 ||
      channel >= static_cast<int>(std::size(g_boardProps[board].AiChnProp)))
    return copy;
  const BOARD_AI_CHANNEL_PROP& ai = g_boardProps[board].AiChnProp[channel];
  const auto substitute = [&copy](const char* name, float limit) {
    // The attribute is dereferenced without a test, which relies on the HasProgMinMax check above
    // having sent entries without these limits back.
    if (strcasecmp(copy.findAttribute(name)->toString().c_str(), "AI_Range") == 0)
      copy.attributes.setText(name, formatCntFloat(limit));
  };
  substitute("ProgMin", ai.RangeMin);
  substitute("ProgMax", ai.RangeMax);
  return copy;
}

int setCounterThreshold(const CounterKind& kind, int board, int channel, BOARD_CNT_CHANNEL_PROP requested) {
  int result = storeCntLevel(kind, kThresholdLevel, board, channel, requested.Threshold);
  float instead = 0.0f;
  // A refused threshold gets a second try while a configuration loads. With a stored retrigger
  // level of 6 and an upper limit of 10, a saved threshold of 12 is too high, but it is twice 6,
  // so 6 is stored and reported as adjusted. The record is read only after one of these two codes,
  // which means the address has passed its check.
  if ((result == counterItemCode(kind, ERROR_CNT_THRESHOLD_TO_HIGH) ||
       result == counterItemCode(kind, ERROR_CNT_THRESHOLD_TO_LOW)) &&
      savedEffectiveThreshold(board, requested.Threshold, kind.record(board, channel).ReTrigger, instead)) {
    result = storeCntLevel(kind, kThresholdLevel, board, channel, instead);
    if (result == ERR_NONE) result = counterItemCode(kind, WARNING_CNT_THRESHOLD_ADJUSTED);
  }
  // An adjusted threshold has been stored as well, so it goes on to the comparison; other answers
  // end the call here.
  if (result != ERR_NONE && result != counterItemCode(kind, WARNING_CNT_THRESHOLD_ADJUSTED)) return result;
  const BOARD_CNT_CHANNEL_PROP& stored = kind.record(board, channel);
  // A copy, because stored is a reference to the live record, which the nested setter may change.
  const float t = stored.Threshold;
  // Equal levels are left alone; CheckThreshHold deals with them when the level is read. A
  // threshold of 4 asks for a retrigger level of 2, and -4 asks for -8. Stored as asked, that
  // level is below the threshold, so setCounterReTrigger does not call back.
  if (t < stored.ReTrigger) {
    // The retrigger level goes below the threshold, on its side of zero.
    requested.ReTrigger = t < 0.0f ? t * 2.0f : t * 0.5f;
    (void)setCounterReTrigger(kind, board, channel, requested);
    // The caller is told about the level it did not set, and this replaces an adjusted notice for
    // the threshold itself.
    result = counterItemCode(kind, WARNING_CNT_RETRIGGER_ADJUSTED);
  }
  return result;
}

// Mirrors setCounterThreshold, and the two call each other. The threshold is compared only after
// the retrigger level was stored without adjustment.
int setCounterReTrigger(const CounterKind& kind, int board, int channel, BOARD_CNT_CHANNEL_PROP requested) {
  const int result = storeCntLevel(kind, kRetriggerLevel, board, channel, requested.ReTrigger);
  if (result != ERR_NONE) return result;
  const BOARD_CNT_CHANNEL_PROP& stored = kind.record(board, channel);
  const float g = stored.ReTrigger;
  if (g > stored.Threshold) {
    // Moves the threshold upwards on either side of zero: a retrigger level of 3 asks for 6, and
    // -3 asks for -1.5.
    requested.Threshold = g < 0.0f ? g * 0.5f : g * 2.0f;
    (void)setCounterThreshold(kind, board, channel, requested);
    return counterItemCode(kind, WARNING_CNT_THRESHOLD_ADJUSTED);
  }
  return result;
}

int setCounterThresholdText(const CounterKind& kind, int board, int channel, const char* text) {
  return setCntLevelText(kind, kThresholdLevel, board, channel, text, &setCounterThreshold);
}

int setCounterReTriggerText(const CounterKind& kind, int board, int channel, const char* text) {
  return setCntLevelText(kind, kRetriggerLevel, board, channel, text, &setCounterReTrigger);
}

int getCounterThresholdText(const CounterKind& kind, int board, int channel, std::string& text) {
  const std::string name = std::string("GetChannelProp") + kind.namePrefix + "Threshold_Str";
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  const BOARD_CNT_CHANNEL_PROP& stored = kind.record(board, channel);
  float effective = stored.Threshold;
  // The configuration keeps the stored level: the effective one (twice a
  // retrigger level at or above the threshold) may lie beyond what the
  // setter takes.
  if (!isConfigurationRead()) {
    // The doubling has to come before the clamping: threshold 4 and retrigger 6 give 12, which an
    // AI range up to 10 then brings down to 10. In the other order the result could lie outside
    // the range.
    CheckThreshHold(stored.Threshold, stored.ReTrigger, &effective);
    if (kind.aiDependentLevels) (void)CheckThresholdExtDep(board, channel, effective, &effective);
  }
  text = formatCounterFloat(kind, effective);
  return ERR_NONE;
}

int getCounterReTriggerText(const CounterKind& kind, int board, int channel, std::string& text) {
  const std::string name = std::string("GetChannelProp") + kind.namePrefix + "ReTrigger_Str";
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  const BOARD_CNT_CHANNEL_PROP& stored = kind.record(board, channel);
  float effective = stored.ReTrigger;
  // The check gets the stored threshold, not the effective one, so the ratio is that of the levels
  // as they were set.
  if (kind.aiDependentLevels && !isConfigurationRead())
    (void)CheckRetriggerExtDep(board, channel, stored.Threshold, stored.ReTrigger, &effective);
  text = formatCounterFloat(kind, effective);
  return ERR_NONE;
}

// This and the five functions below fix the kind to the counter channels, whose code offset is 0,
// so their answers are the plain counter codes.
int SetChannelPropCntThreshold(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp) {
  return setCounterThreshold(kCounterChannels, nBoardNo, nChannelNo, CntChnProp);
}

int SetChannelPropCntReTrigger(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp) {
  return setCounterReTrigger(kCounterChannels, nBoardNo, nChannelNo, CntChnProp);
}

int SetChannelPropCntThreshold_Str(int nBoardNo, int nChannelNo, const char* text) {
  return setCounterThresholdText(kCounterChannels, nBoardNo, nChannelNo, text);
}

int SetChannelPropCntReTrigger_Str(int nBoardNo, int nChannelNo, const char* text) {
  return setCounterReTriggerText(kCounterChannels, nBoardNo, nChannelNo, text);
}

int GetChannelPropCntThreshold_Str(int nBoardNo, int nChannelNo, std::string& text) {
  return getCounterThresholdText(kCounterChannels, nBoardNo, nChannelNo, text);
}

int GetChannelPropCntReTrigger_Str(int nBoardNo, int nChannelNo, std::string& text) {
  return getCounterReTriggerText(kCounterChannels, nBoardNo, nChannelNo, text);
}
