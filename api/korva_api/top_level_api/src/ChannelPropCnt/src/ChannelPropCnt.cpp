// The counter channel items, and the steps the counter channels and the
// board counter share: rows, getters, setters, mode defaults and the scan
// descriptors.
#include "ChannelPropCnt.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "CntKeywordTable.h"
#include "CntThresHold.h"
#include "CounterItemEngine.h"
#include "KorvaBoardMgr.h"
#include "MakeTargetString.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "ScanDescriptors.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

using Record = BOARD_CNT_CHANNEL_PROP;
using korva_trace::CntRecordSetterTrace;
using korva_trace::StringGetterTrace;
using korva_trace::StringSetterTrace;

// Moves a keyword kind into bits 31..16, where the table codes carry it: keywordKind(0x16) is
// 0x00160000. The low 16 bits stay zero, because they belong to the value.
constexpr uint32_t keywordKind(uint32_t k) { return k << 16; }

// Builds the part of a trace name that follows "SetChannelProp" or "GetChannelProp". With a prefix
// "Cnt", the suffix "SourceA" and the tail "_Str" give "CntSourceA_Str". Record setters pass no
// tail, so their trace differs from that of the text handler calling them.
std::string handlerName(const CounterKind& kind, const char* suffix, const char* tail = "") {
  return std::string(kind.namePrefix) + suffix + tail;
}

}  // namespace

// The item descriptions, in the counter's codes.
// clang-format off
const CntCodeItem kCntUsed{"Used",
    "Used", keywordKind(0x16), &BOARD_CNT_CHANNEL_PROP::Used, true, true, false, false, true,
    WARNING_CNT_USED_NOT_USED, ERROR_CNT_USED_NOT_VALID};
// Has the same keyword kind and the same two codes as kCntUsed, so a result code alone does not
// tell which of the two items was refused. Both take their entry from the channel itself, not from
// its mode, and refuse a change while the board acquires.
const CntCodeItem kCntUsedSub{"UsedSub", "UsedSub", keywordKind(0x16), &BOARD_CNT_CHANNEL_PROP::UsedSub, true, true, false, false, true,
    WARNING_CNT_USED_NOT_USED, ERROR_CNT_USED_NOT_VALID};
// The five flags are positional: handler refuses marker, setter refuses marker, unchanged first,
// by mode, locked while acquiring. Source A has "unchanged first" off, so even writing the stored
// value again needs an entry in the current mode that lists it.
const CntCodeItem kCntSourceA{"SourceA", "Source_A", keywordKind(2), &BOARD_CNT_CHANNEL_PROP::SourceA, true, true, false, true, false,
    WARNING_CNT_SOURCEA_NOT_USED, ERROR_CNT_SOURCEA_NOT_VALID};
// Unlike source A, an unchanged value is answered before the entry is looked up. Writing the
// stored source again therefore gives 0 even in a mode that has no Source_B entry, unless the
// stored value is the not-used marker, which is tested earlier.
const CntCodeItem kCntSourceB{"SourceB", "Source_B", keywordKind(2), &BOARD_CNT_CHANNEL_PROP::SourceB, true, true, true, true, false,
    WARNING_CNT_SOURCEB_NOT_USED, ERROR_CNT_SOURCEB_NOT_VALID};
const CntCodeItem kCntSourceZ{"SourceZ", "Source_Z", keywordKind(2), &BOARD_CNT_CHANNEL_PROP::SourceZ, true, true, true, true, false,
    WARNING_CNT_SOURCEZ_NOT_USED, ERROR_CNT_SOURCEZ_NOT_VALID};
// The three inverted items share keyword kind 3 and the same flags, and differ only in field,
// entry name and codes.
const CntCodeItem kCntInvertedA{"InvertedA", "Inverted_A", keywordKind(3), &BOARD_CNT_CHANNEL_PROP::InvertedA, true, true, true, true, false,
    WARNING_CNT_INVERTEDA_NOT_USED, ERROR_CNT_INVERTEDA_NOT_VALID};
const CntCodeItem kCntInvertedB{"InvertedB", "Inverted_B", keywordKind(3), &BOARD_CNT_CHANNEL_PROP::InvertedB, true, true, true, true, false,
    WARNING_CNT_INVERTEDB_NOT_USED, ERROR_CNT_INVERTEDB_NOT_VALID};
const CntCodeItem kCntInvertedZ{"InvertedZ", "Inverted_Z", keywordKind(3), &BOARD_CNT_CHANNEL_PROP::InvertedZ, true, true, true, true, false,
    WARNING_CNT_INVERTEDZ_NOT_USED, ERROR_CNT_INVERTEDZ_NOT_VALID};
// Only the text handler refuses a stored "PARAM_NOT_USED" here. A direct call of the record setter
// goes on to the entry lookup and can replace the marker with a listed value.
const CntCodeItem kCntCountDown{"CountDown", "CountDown", keywordKind(6), &BOARD_CNT_CHANNEL_PROP::CountDown, true, false, false, true, false,
    WARNING_CNT_COUNTDOWN_NOT_USED, ERROR_CNT_COUNTDOWN_NOT_VALID};
const CntCodeItem kCntReset{"Reset",
    "Reset", keywordKind(7), &BOARD_CNT_CHANNEL_PROP::Reset, true, true, false, true, false,
    WARNING_CNT_RESET_NOT_USED, ERROR_CNT_RESET_NOT_VALID};
// The suffix only shapes the trace names, while the entry string is what the board description is
// searched for, so "RepeatLastVal" and "RepeatLastValue" must not be swapped.
const CntCodeItem kCntRepeatLastVal{"RepeatLastVal", "RepeatLastValue", keywordKind(0x10), &BOARD_CNT_CHANNEL_PROP::RepeatLastVal, true, true, true, true,
    false, WARNING_CNT_REPEATLASTVALUE_NOT_USED, ERROR_CNT_REPEATLASTVALUE_NOT_VALID};
// The handler flag is off and the setter flag on: text for a field holding the marker is first
// translated, then refused by setCounterCodeItem with the same not-used code the handler would
// have given.
const CntCodeItem kCntEncoderMode{"EncoderMode", "EncoderMode", keywordKind(0x11), &BOARD_CNT_CHANNEL_PROP::EncoderMode, false, true, true, true, false,
    WARNING_CNT_ENCODERMODE_NOT_USED, ERROR_CNT_ENCODERMODE_NOT_VALID};
const CntCodeItem kCntEncoderReset{"EncoderReset", "EncoderReset", keywordKind(0x12), &BOARD_CNT_CHANNEL_PROP::EncoderReset, false, true, true, true, false,
    WARNING_CNT_ENCODERRESET_NOT_USED, ERROR_CNT_ENCODERRESET_NOT_VALID};
// Looked up among the channel's own entries because the sub-channel's mode does not depend on the
// main mode. loadSubChannelDefaults reads its default from the same place.
const CntCodeItem kCntModeSub{"ModeSub", "Mode_Sub", keywordKind(0x13), &BOARD_CNT_CHANNEL_PROP::ModeSub, false, true, false, false, false,
    WARNING_CNT_MODESUB_NOT_USED, ERROR_CNT_MODESUB_NOT_VALID};
// Uses its own keyword kind 0x14, not kind 2 of the A, B and Z sources, so the same word can stand
// for another value here.
const CntCodeItem kCntInputSub{"InputSub", "Source_Sub", keywordKind(0x14), &BOARD_CNT_CHANNEL_PROP::InputSub, false, true, false, false, false,
    WARNING_CNT_INPUTSUB_NOT_USED, ERROR_CNT_INPUTSUB_NOT_VALID};
// clang-format on

// clang-format off
const CntFloatItem kCntFilterA{"FilterA", "Filter_A", &BOARD_CNT_CHANNEL_PROP::FilterA, CntRounding::kHigher,
    {ERROR_CNT_FILTERA_TO_HIGH, ERROR_CNT_FILTERA_TO_LOW, ERROR_CNT_FILTERA_NOT_VALID, WARNING_CNT_FILTERA_NOT_USED,
     WARNING_CNT_FILTERA_ADJUSTED}};
// The five codes are positional, in the order too high, too low, not valid, not used, adjusted.
// setCounterFloatItem copies them one by one into the codes of the kind.
const CntFloatItem kCntFilterB{"FilterB", "Filter_B", &BOARD_CNT_CHANNEL_PROP::FilterB, CntRounding::kHigher,
    {ERROR_CNT_FILTERB_TO_HIGH, ERROR_CNT_FILTERB_TO_LOW, ERROR_CNT_FILTERB_NOT_VALID, WARNING_CNT_FILTERB_NOT_USED,
     WARNING_CNT_FILTERB_ADJUSTED}};
const CntFloatItem kCntFilterZ{"FilterZ", "Filter_Z", &BOARD_CNT_CHANNEL_PROP::FilterZ, CntRounding::kHigher,
    {ERROR_CNT_FILTERZ_TO_HIGH, ERROR_CNT_FILTERZ_TO_LOW, ERROR_CNT_FILTERZ_NOT_VALID, WARNING_CNT_FILTERZ_NOT_USED,
     WARNING_CNT_FILTERZ_ADJUSTED}};
// The one float item with kLower: a value without programmable limits goes to AdjustFloatToLower,
// whereas the three Filter items go to AdjustFloatToHigher.
const CntFloatItem kCntHPFilterA{"HPFilterA", "HPFilter_Val_A", &BOARD_CNT_CHANNEL_PROP::HPFilterA, CntRounding::kLower,
    {ERROR_CNT_HPFILTERA_TO_HIGH, ERROR_CNT_HPFILTERA_TO_LOW, ERROR_CNT_HPFILTERA_NOT_VALID,
     WARNING_CNT_HPFILTERA_NOT_USED, WARNING_CNT_HPFILTERA_ADJUSTED}};
// Parsed, not taken: 100011.
const CntFloatItem kCntThresholdA{"ThresholdA",
    nullptr, &BOARD_CNT_CHANNEL_PROP::ThresholdA, CntRounding::kNone,
    {0, 0, ERROR_CNT_THRESHOLDA_NOT_VALID, WARNING_CNT_THRESHOLDA_NOT_USED, 0}};
// With kNone the text setter ends before setCounterFloatItem, so the codes for too high, too low
// and adjusted are not reached from there and stay 0. The other two are needed: not used for a
// stored marker, not valid for text that does not parse.
const CntFloatItem kCntThresholdB{"ThresholdB",
    nullptr, &BOARD_CNT_CHANNEL_PROP::ThresholdB, CntRounding::kNone,
    {0, 0, ERROR_CNT_THRESHOLDB_NOT_VALID, WARNING_CNT_THRESHOLDB_NOT_USED, 0}};
const CntFloatItem kCntThresholdZ{"ThresholdZ",
    nullptr, &BOARD_CNT_CHANNEL_PROP::ThresholdZ, CntRounding::kNone,
    {0, 0, ERROR_CNT_THRESHOLDZ_NOT_VALID, WARNING_CNT_THRESHOLDZ_NOT_USED, 0}};
const CntFloatItem kCntRetriggerA{"ReTriggerA",
    nullptr, &BOARD_CNT_CHANNEL_PROP::ReTriggerA, CntRounding::kNone,
    {0, 0, ERROR_CNT_RETRIGGERA_NOT_VALID, WARNING_CNT_RETRIGGERA_NOT_USED, 0}};
const CntFloatItem kCntRetriggerB{"ReTriggerB",
    nullptr, &BOARD_CNT_CHANNEL_PROP::ReTriggerB, CntRounding::kNone,
    {0, 0, ERROR_CNT_RETRIGGERB_NOT_VALID, WARNING_CNT_RETRIGGERB_NOT_USED, 0}};
const CntFloatItem kCntRetriggerZ{"ReTriggerZ",
    nullptr, &BOARD_CNT_CHANNEL_PROP::ReTriggerZ, CntRounding::kNone,
    {0, 0, ERROR_CNT_RETRIGGERZ_NOT_VALID, WARNING_CNT_RETRIGGERZ_NOT_USED, 0}};
// Input B has no high-pass entry to validate against, in contrast to kCntHPFilterA. Its getter
// still works, since reading takes the value from the record and needs no entry.
const CntFloatItem kCntHPFilterB{"HPFilterB",
    nullptr, &BOARD_CNT_CHANNEL_PROP::HPFilterB, CntRounding::kNone,
    {0, 0, ERROR_CNT_HPFILTERB_NOT_VALID, WARNING_CNT_HPFILTERB_NOT_USED, 0}};
const CntFloatItem kCntHPFilterZ{"HPFilterZ",
    nullptr, &BOARD_CNT_CHANNEL_PROP::HPFilterZ, CntRounding::kNone,
    {0, 0, ERROR_CNT_HPFILTERZ_NOT_VALID, WARNING_CNT_HPFILTERZ_NOT_USED, 0}};
// clang-format on

namespace {

// A counter whose mode defines no such item: the item's warning that it
// is not used.
template <class Trace>
int modeNotFound(Trace& trace, int notUsed) {
  // The caller passes a code already translated for its kind, because this helper does not know
  // the kind. absentItemAnswer then decides what the caller finally gets.
  KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
  return absentItemAnswer(notUsed);
}

// The smaller of the count the board declares and the number of records the kind holds, so that no
// expanded channel lies beyond the record array: 8 declared channels with 4 records give 4. The
// board index is not checked here; expandCounterChannels does that first.
int counterChannelCount(const CounterKind& kind, int board) {
  const BOARD_DECLARED_COUNTS& declared = g_boardProps[board].FeatureInfo.Declared;
  const uint32_t count = kind.channelType == Prop::kChannelBoardCNT ? declared.BoardCNT : declared.CNT;
  return std::min<int>(static_cast<int>(count), kind.recordCount);
}

// Returns a reference into the board's global properties, so the board index must be checked
// before the call. The caller copies the list and never changes it through this reference.
const std::vector<uint32_t>& counterGroup(const CounterKind& kind, int board) {
  const BOARD_CHANNEL_GROUPS& groups = g_boardProps[board].ChannelGroups;
  return kind.channelType == Prop::kChannelBoardCNT ? groups.BoardCNT : groups.CNT;
}

}  // namespace

// Validates one code and stores it. The order of the checks decides which code wins: address,
// stored marker, unchanged value, missing entry, unlisted value, running acquisition. Every
// refusal leaves both record and update flag as they were.
int setCounterCodeItem(const CounterKind& kind, const CntCodeItem& item, int board, int channel,
                       const Record& requested) {
  // The string is a named local declared before the trace, so the pointer from c_str() stays valid
  // for as long as the trace object lives.
  const std::string name = "SetChannelProp" + handlerName(kind, item.suffix);
  CntRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name.c_str(), board, channel, channel);
  // Must come before the record is touched, since the next line already binds a reference into the
  // kind's records by board and channel.
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  // A reference to the live field, chosen by the item's member pointer. The assignment at the end
  // therefore writes straight into the record.
  uint32_t& stored = kind.record(board, channel).*item.field;
  // Tests the stored value, not the requested one: a field marked as not used keeps its marker
  // whatever is asked for.
  if (item.setterRefusesMarker && stored == kMarkerParamNotUsed) return counterItemCode(kind, item.notUsed);
  const uint32_t value = requested.*item.field;
  if (item.unchangedFirst && value == stored) return ERR_NONE;
  // byMode picks the search place: the entry below the channel's current mode, or the channel's
  // own entry. The same value can thus be accepted in one mode and refused in another.
  const Prop::Property* node = findChannelItemNode(board, channel, kind.channelType, item.entry, item.byMode);
  if (!node) return modeNotFound(trace, counterItemCode(kind, item.notUsed));
  // The value must be one the entry lists. With a list of 0 and 1, a request of 2 gives the
  // not-valid code. Markers get no exception: one passes only if the entry lists it.
  if (Prop::indexOf(node->values, Prop::ValueVariant(value)) < 0) return counterItemCode(kind, item.notValid);
  // Comes after the list check but before the acquisition lock. While acquisition runs, setting
  // kCntUsed to the 1 it already holds gives 0, but setting it to 0 gives ERR_DAQ_ALREADY_STARTED.
  if (value == stored) return ERR_NONE;
  if (item.lockedWhileAcquiring && g_boardProps[board].AcqRunning) return ERR_DAQ_ALREADY_STARTED;
  *kind.updateFlag(board, channel) = 1;
  // Reached only for a real change, so the update flag raised above always goes with a new value
  // in the record.
  stored = value;
  return ERR_NONE;
}

// Turns a keyword into its code and hands it to setCounterCodeItem, which does the validation. The
// handler itself only checks the address and, for items that ask for it, the stored marker.
int setCounterCodeText(const CounterKind& kind, const CntCodeItem& item, int board, int channel, const char* text) {
  const std::string name = "SetChannelProp" + handlerName(kind, item.suffix, "_Str");
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  // Answers before the text is looked at, so even a misspelt word gives the not-used warning
  // rather than the not-valid error.
  if (item.handlerRefusesMarker && kind.record(board, channel).*item.field == kMarkerParamNotUsed)
    return counterItemCode(kind, item.notUsed);
  // Names only: an unknown word arrives as "PARAM_NOT_KNOWN", which no
  // entry lists.
  Record requested{};
  // Only this one field of the scratch record is filled and the rest stay zero. That is enough,
  // because the setter reads just the field the item names.
  requested.*item.field = kind.lookup(text, item.kindCode);
  return setCounterCodeItem(kind, item, board, channel, requested);
}

// Reads the stored code and names it, without consulting the board description. It thus also
// answers for an item the current mode does not have.
int getCounterCodeText(const CounterKind& kind, const CntCodeItem& item, int board, int channel, std::string& text) {
  const std::string name = "GetChannelProp" + handlerName(kind, item.suffix, "_Str");
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  // The record holds the bare value without its kind, so the item's kindCode has to be supplied: a
  // stored 1 is one word in kind 2 and another in kind 3.
  text = lookupChannelKeywordName(kind.keywords(), kind.record(board, channel).*item.field, item.kindCode);
  return ERR_NONE;
}

// Checks a float against the entry of the current mode and stores it through the limit or rounding
// helpers. It does not test whether the stored value is the not-used marker; setCounterFloatText
// does that before calling here.
int setCounterFloatItem(const CounterKind& kind, const CntFloatItem& item, int board, int channel,
                        const Record& requested) {
  const std::string name = "SetChannelProp" + handlerName(kind, item.suffix);
  CntRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name.c_str(), board, channel, channel);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  // The last argument is fixed to true, so float items are always searched below the mode.
  // CntFloatItem has no flag for this.
  const Prop::Property* node = findChannelItemNode(board, channel, kind.channelType, item.entry, true);
  if (!node) return modeNotFound(trace, counterItemCode(kind, item.codes.notUsed));
  // The item carries the counter's codes. They are all translated for the kind here, so that both
  // returns below already speak the caller's codes.
  const ChannelItemCodes codes{counterItemCode(kind, item.codes.tooHigh), counterItemCode(kind, item.codes.tooLow),
                               counterItemCode(kind, item.codes.notValid), counterItemCode(kind, item.codes.notUsed),
                               counterItemCode(kind, item.codes.adjusted)};
  const float value = requested.*item.field;
  // Runs before the limit check, so that a marker the entry does not list is refused as not valid
  // and is never weighed as an ordinary number.
  if (const int marker = refuseUnlistedMarker(value, *node, codes.notValid); marker != ERR_NONE) return marker;
  // The helpers below write the value and raise the flag themselves, so they are given pointers to
  // the live field and flag instead of copies.
  float* stored = &(kind.record(board, channel).*item.field);
  uint8_t* flag = kind.updateFlag(board, channel);
  // An entry with programmable limits is settled by this call alone. Only kNoProgLimits leads on
  // to the choice between the two rounding helpers.
  int result = CheckProgMinMax(flag, stored, value, *node);
  // Everything but kLower rounds upwards, which includes kNone. Items with kNone do not get this
  // far from the text setter, which returns before calling this function.
  if (result == kNoProgLimits) {
    result = item.rounding == CntRounding::kLower ? AdjustFloatToLower(flag, stored, value, *node, 0)
                                                  : AdjustFloatToHigher(flag, stored, value, *node);
  }
  // The helpers answer with a neutral result kind, which is turned here into one of the five codes
  // of this item.
  return mapResultKind(result, codes);
}

// Parses text into a float for setCounterFloatItem. The answers come in a fixed order: bad
// address, stored not-used value, text that does not parse, item not built, and then whatever the
// record setter says.
int setCounterFloatText(const CounterKind& kind, const CntFloatItem& item, int board, int channel, const char* text) {
  const std::string name = "SetChannelProp" + handlerName(kind, item.suffix, "_Str");
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  if (isNotUsedFloat(kind.record(board, channel).*item.field)) return counterItemCode(kind, item.codes.notUsed);
  Record requested{};
  // The entry is passed on to help the parsing. A null result is not answered here: for items with
  // rounding, setCounterFloatItem searches again and reports the missing entry.
  const Prop::Property* property = findChannelItemNode(board, channel, kind.channelType, item.entry, true);
  if (!parseCounterFloat(kind, text, requested.*item.field, property))
    return counterItemCode(kind, item.codes.notValid);
  // Stands after the parse on purpose: for ThresholdA, text the parser refuses gives the not-valid
  // error, and text it accepts gives ERR_FUNCTION_NOT_IMPLEMENTED. The record stays unchanged in
  // both cases.
  if (item.rounding == CntRounding::kNone) return ERR_FUNCTION_NOT_IMPLEMENTED;
  return setCounterFloatItem(kind, item, board, channel, requested);
}

// Formats the stored float in the manner of the kind. The item's rounding and entry play no part,
// so the kNone items can be read too.
int getCounterFloatText(const CounterKind& kind, const CntFloatItem& item, int board, int channel, std::string& text) {
  const std::string name = "GetChannelProp" + handlerName(kind, item.suffix, "_Str");
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  text = formatCounterFloat(kind, kind.record(board, channel).*item.field);
  return ERR_NONE;
}

namespace {

// Finds the entries of the mode the channel has now, or null without a board model, a mode name or
// a matching mode. The result is a plain pointer that owns nothing, so use it at once and do not
// keep it.
const Prop::PropertyMap* currentModeMap(const CounterKind& kind, int board, int channel) {
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  const char* mode = GetChannelModeName(g_boardProps[board], channel, kind.channelType);
  return model && mode && *mode ? model->findModePropertyMap(channel, kind.channelType, mode) : nullptr;
}

// The thresholds of inputs B and Z under their descriptions' old spelling
// "Treshold_", else under the right one.
const char* inputThresholdName(const Prop::PropertyMap* mode, const char* misspelt, const char* spelt) {
  // The right spelling is taken only if the mode has it and lacks the old one. A null mode, a mode
  // with both names and a mode with neither all give the old spelling.
  return mode && !mode->contains(misspelt) && mode->contains(spelt) ? spelt : misspelt;
}

// Ties record fields to the entries that hold their defaults, for the shared default setter. Each
// row sets one pointer, the first for a code or the second for a float, and the third stays null.
template <const CounterKind& (*Kind)()>
std::vector<ChannelDefaultField> counterDefaultFields(int board, int channel) {
  // Must be a reference: the rows carry addresses of its fields, and addresses in a local copy
  // would dangle once the list is returned.
  Record& r = Kind().record(board, channel);
  // Uses the mode stored at the moment of the call. The threshold spelling picked from it
  // therefore fits a new mode only if that mode is already in the record.
  const Prop::PropertyMap* mode = currentModeMap(Kind(), board, channel);
  // ModeSub and InputSub are left out because their defaults come from the channel's own entries,
  // which loadSubChannelDefaults reads. A new mode-dependent field needs a row here to get its
  // default.
  return {{&r.SourceA, nullptr, nullptr, "Source_A"},
          {&r.InvertedA, nullptr, nullptr, "Inverted_A"},
          {nullptr, &r.FilterA, nullptr, "Filter_A"},
          {nullptr, &r.ThresholdA, nullptr, "Threshold_A"},
          {nullptr, &r.ReTriggerA, nullptr, "Retrigger_A"},
          {nullptr, &r.HPFilterA, nullptr, "HPFilter_Val_A"},
          {&r.SourceZ, nullptr, nullptr, "Source_Z"},
          {&r.InvertedZ, nullptr, nullptr, "Inverted_Z"},
          {nullptr, &r.FilterZ, nullptr, "Filter_Z"},
          {nullptr, &r.ThresholdZ, nullptr, inputThresholdName(mode, "Treshold_Z", "Threshold_Z")},
          {nullptr, &r.ReTriggerZ, nullptr, "Retrigger_Z"},
          {&r.SourceB, nullptr, nullptr, "Source_B"},
          {&r.InvertedB, nullptr, nullptr, "Inverted_B"},
          {nullptr, &r.FilterB, nullptr, "Filter_B"},
          {nullptr, &r.ThresholdB, nullptr, inputThresholdName(mode, "Treshold_B", "Threshold_B")},
          {nullptr, &r.ReTriggerB, nullptr, "Retrigger_B"},
          {&r.CountDown, nullptr, nullptr, "CountDown"},
          {&r.Reset, nullptr, nullptr, "Reset"},
          {&r.RepeatLastVal, nullptr, nullptr, "RepeatLastValue"},
          {nullptr, &r.Threshold, nullptr, "Threshold"},
          {nullptr, &r.ReTrigger, nullptr, "ReTrigger"},
          {&r.EncoderMode, nullptr, nullptr, "EncoderMode"},
          {&r.EncoderReset, nullptr, nullptr, "EncoderReset"},
          {&r.SampleRateDivider, nullptr, nullptr, "SampleRateDivider"}};
}

// The sub-channel's mode and input from the channel's own entries; an
// entry without default leaves its field.
template <const CounterKind& (*Kind)()>
void loadSubChannelDefaults(int board, int channel) {
  // Keeping the shared pointer in a local holds the model alive while the raw map pointer taken
  // from it is in use.
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  const Prop::PropertyMap* own = model ? model->findChannelPropertyMap(channel, Kind().channelType) : nullptr;
  // Without a model or a channel entry both sub-channel fields keep their values.
  if (!own) return;
  // The writes below go straight into the record and raise no update flag here.
  Record& r = Kind().record(board, channel);
  // The tag has to be tested before asUInt, since an absent default arrives as a variant of type
  // None and not as a number.
  if (const Prop::ValueVariant v = own->defaultValueOf("Mode_Sub"); v.tag() != Prop::ValueVariant::None)
    r.ModeSub = v.asUInt();
  if (const Prop::ValueVariant v = own->defaultValueOf("Source_Sub"); v.tag() != Prop::ValueVariant::None)
    r.InputSub = v.asUInt();
}

// A template on the kind, because ChannelDefaultKind stores plain function pointers that take only
// board and channel and leave no room for a kind argument.
template <const CounterKind& (*Kind)()>
uint32_t* counterModeField(int board, int channel) {
  return &Kind().record(board, channel).Mode;
}

// Bundles what runChannelDefaultSetter needs for one kind. Each kind gets its own instantiation
// and thus its own static object, built once on the first call and shared afterwards.
template <const CounterKind& (*Kind)()>
const ChannelDefaultKind& counterDefaultKind() {
  static const ChannelDefaultKind defaults{Kind().channelType,      Kind().recordCount,
                                           Kind().channelError,     Kind().keywords(),
                                           keywordKind(1),          false,
                                           &counterModeField<Kind>, &counterDefaultFields<Kind>,
                                           Kind().updateFlag,       &loadSubChannelDefaults<Kind>};
  return defaults;
}

}  // namespace

// Goes from the kind known at run time to the matching template instance. Anything but the board
// counter uses the counter channel description, so a third kind would need its own branch. Only
// the Mode field of the request is read.
int setCounterDefaults(const CounterKind& kind, int board, int channel, Record requested) {
  const ChannelDefaultKind& defaults = kind.channelType == Prop::kChannelBoardCNT
                                           ? counterDefaultKind<boardCounterKind>()
                                           : counterDefaultKind<counterChannelKind>();
  return runChannelDefaultSetter(defaults, board, channel, requested.Mode);
}

// Checks that the channel describes the requested mode before anything is written, then lets
// setCounterDefaults switch to it and load its defaults.
int setCounterMode(const CounterKind& kind, int board, int channel, Record requested) {
  // Direct callers get the address check the router's expander makes.
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  // The board description knows modes by name, so the requested code is translated first. Kind 1
  // limits the search to mode words.
  const char* mode = lookupChannelKeywordName(kind.keywords(), requested.Mode, keywordKind(1));
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  // The name is tested before the model is searched, and the model before it is used. All four
  // failures give the same not-valid code with the record untouched.
  if (!mode || !*mode || !model || !model->findModePropertyMap(channel, kind.channelType, mode))
    return counterItemCode(kind, ERROR_CNT_MODE_NOT_VALID);
  // Has to be read before the defaults run, since they are given a pointer to this very field and
  // the old mode would be lost for the comparison.
  const uint32_t before = kind.record(board, channel).Mode;
  // Asking for the current mode runs its defaults again, but raises no flag here. An error from
  // the defaults also only holds back this flag: for a mode the channel describes, the caller gets
  // 0.
  if (setCounterDefaults(kind, board, channel, requested) == ERR_NONE && before != requested.Mode)
    *kind.updateFlag(board, channel) = 1;
  return ERR_NONE;
}

// Translates the word before any address check, which is left to setCounterMode together with the
// refusal of unknown modes. Unlike the other text setters in this group it opens no trace of its
// own.
int setCounterModeText(const CounterKind& kind, int board, int channel, const char* text) {
  Record requested{};
  requested.Mode = kind.lookup(text, keywordKind(1));
  return setCounterMode(kind, board, channel, requested);
}

// The mode has no CntCodeItem, so its trace suffix and keyword kind are written out here.
int getCounterModeText(const CounterKind& kind, int board, int channel, std::string& text) {
  const std::string name = "GetChannelProp" + handlerName(kind, "Mode", "_Str");
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name.c_str(), board, channel, text);
  if (const int check = checkCounterAddress(kind, board, channel); check != ERR_NONE) return check;
  text = lookupChannelKeywordName(kind.keywords(), kind.record(board, channel).Mode, keywordKind(1));
  return ERR_NONE;
}

// Resolves a channel selector into channel numbers for one board, within the count and group of
// the kind.
int expandCounterChannels(const CounterKind& kind, std::vector<int32_t>& list, int32_t board, int32_t selector) {
  list.clear();
  // Guards the indexing of g_boardProps in the two helpers below. The valid range is 0 to
  // kBoardPropCount - 1. The list was cleared first, so a refused board leaves no channels from an
  // earlier call.
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const std::vector<uint32_t>& group = counterGroup(kind, board);
  // The board stores its group as unsigned numbers while the expander works with signed ones,
  // hence the converted copy.
  return expandChannelListFrom(list, board, selector, counterChannelCount(kind, board),
                               std::vector<int32_t>(group.begin(), group.end()), kind.channelError);
}

// Describes the selected channels of one board in a single text. The selectors arrive unexpanded,
// so this function does the expansion itself.
int getCounterScanDescriptor(const CounterKind& kind, const TargetInfo& target, const TargetInfo& subTarget,
                             std::string& text, int version) {
  const int board = target.nNo;
  // One text can only cover one board, so the all-boards selector is refused, and so is the group
  // selector. Other channel selectors are left to the expander.
  if (board == kAllBoards || subTarget.nNo == kChannelGroup) return ERR_TARGET_UNKNOWN;
  std::vector<int32_t> channels;
  // A board or channel the expander refuses leaves the list empty: an
  // empty answer.
  (void)expandCounterChannels(kind, channels, board, subTarget.nNo);
  // Target kinds and channel types are separate sets of values, so the kind's channel type must be
  // mapped before target names can be made.
  const int32_t targetKind = kind.channelType == Prop::kChannelBoardCNT ? TargetKind::BoardCNT : TargetKind::CNT;
  std::vector<std::string> names;
  // Keeps the order of the expander, one target name for each channel.
  for (const int32_t channel : channels) names.push_back(MakeTargetStringChannel(targetKind, channel));
  if (names.empty()) {
    // The caller's string may still hold older text, and the answer is success, so it has to be
    // emptied here.
    text.clear();
    return ERR_NONE;
  }
  return writeChannelScanDescriptors(board, names, version, text);
}

// ---- the counter channels --------------------------------------------------

namespace {

// Takes a keyword or a decimal number, which is why the divider has its own handler instead of a
// CntCodeItem that accepts names only.
int setSampleRateDividerText(int board, int channel, const char* text) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropCntSampleRateDivider_Str", board,
                          channel, text);
  const CounterKind& k = counterChannelKind();
  if (const int check = checkCounterAddress(k, board, channel); check != ERR_NONE) return check;
  if (k.record(board, channel).SampleRateDivider == kMarkerParamNotUsed) return WARNING_CNT_SAMPLERATEDIVIDER_NOT_USED;
  Record requested{};
  // Searches the words of every kind, as the divider has no keyword kind of its own. Whether the
  // resulting value is allowed is decided later by the entry's list.
  uint32_t value = lookupCntKeywordCode(text, kAnyKeywordKind);
  if (value == kMarkerParamNotKnown) {
    // strtol reads through its argument, so a null text must not get that far.
    if (!text) return ERROR_CNT_SAMPLERATEDIVIDER_NOT_VALID;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look out of range.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // Refuses text without digits and numbers beyond 32 bits. Both range tests are needed because
    // long may have 32 or 64 bits: 3000000000 fails by ERANGE in the first case and by INT32_MAX
    // in the second. Characters after the digits are not looked at, so "16x" counts as 16.
    if (end == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
      return ERROR_CNT_SAMPLERATEDIVIDER_NOT_VALID;
    // A negative number wraps to a large unsigned one, -1 becoming 0xFFFFFFFF, and then has to
    // pass the list check of the record setter like any other value.
    value = static_cast<uint32_t>(static_cast<int32_t>(number));
  }
  requested.SampleRateDivider = value;
  return SetChannelPropCntSampleRateDivider(board, channel, requested);
}

// Reads the divider back through the counter's float formatting, not as a keyword like the code
// items.
int getSampleRateDivider(int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropCntSampleRateDivider_Str", board,
                          channel, text);
  const CounterKind& k = counterChannelKind();
  if (const int check = checkCounterAddress(k, board, channel); check != ERR_NONE) return check;
  // A float holds whole numbers exactly up to 16777216, and larger dividers may be rounded in the
  // text.
  text = formatCntFloat(static_cast<float>(k.record(board, channel).SampleRateDivider));
  return ERR_NONE;
}

}  // namespace

// Names a code from the counter's own table, whatever kind of counter is meant. The caller
// supplies the keyword kind, as the value alone does not identify a word.
const char* cntCodeToName(uint32_t value, uint32_t kindCode) {
  return lookupChannelKeywordName(getCntKeywordTable(), value, kindCode);
}

// Fixes the kind so that the signature fits the channel expander slot of a Fanout.
int expandCntChannelList(std::vector<int32_t>& list, int32_t board, int32_t selector) {
  return expandCounterChannels(counterChannelKind(), list, board, selector);
}

// This and the following record setters bind the counter channel kind to one item. They take the
// whole record by value but read only the field of their item, so the caller need not fill the
// others.
int SetChannelPropCntUsed(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntUsed, b, c, r);
}
int SetChannelPropCntUsedSub(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntUsedSub, b, c, r);
}
int SetChannelPropCntSourceA(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntSourceA, b, c, r);
}
int SetChannelPropCntSourceB(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntSourceB, b, c, r);
}
int SetChannelPropCntSourceZ(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntSourceZ, b, c, r);
}
int SetChannelPropCntInvertedA(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntInvertedA, b, c, r);
}
int SetChannelPropCntInvertedB(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntInvertedB, b, c, r);
}
int SetChannelPropCntInvertedZ(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntInvertedZ, b, c, r);
}
// Called directly, this can replace a stored "PARAM_NOT_USED", which the text handler for the same
// item refuses to do.
int SetChannelPropCntCountDown(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntCountDown, b, c, r);
}
int SetChannelPropCntReset(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntReset, b, c, r);
}
int SetChannelPropCntRepeatLastVal(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntRepeatLastVal, b, c, r);
}
int SetChannelPropCntEncoderMode(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntEncoderMode, b, c, r);
}
int SetChannelPropCntEncoderReset(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntEncoderReset, b, c, r);
}
int SetChannelPropCntModeSub(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntModeSub, b, c, r);
}
int SetChannelPropCntInputSub(int b, int c, Record r) {
  return setCounterCodeItem(counterChannelKind(), kCntInputSub, b, c, r);
}
// The float setters bypass the stored not-used check of the text path. The entry of the current
// mode alone decides whether the value is taken.
int SetChannelPropCntFilterA(int b, int c, Record r) {
  return setCounterFloatItem(counterChannelKind(), kCntFilterA, b, c, r);
}
int SetChannelPropCntFilterB(int b, int c, Record r) {
  return setCounterFloatItem(counterChannelKind(), kCntFilterB, b, c, r);
}
int SetChannelPropCntFilterZ(int b, int c, Record r) {
  return setCounterFloatItem(counterChannelKind(), kCntFilterZ, b, c, r);
}
int SetChannelPropCntHPFilterA(int b, int c, Record r) {
  return setCounterFloatItem(counterChannelKind(), kCntHPFilterA, b, c, r);
}

// Follows the steps of setCounterCodeItem for a mode entry, but has no check of the stored marker;
// setSampleRateDividerText makes that check before calling.
int SetChannelPropCntSampleRateDivider(int board, int channel, Record requested) {
  CntRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropCntSampleRateDivider", board,
                             channel, channel);
  const CounterKind& k = counterChannelKind();
  if (const int check = checkCounterAddress(k, board, channel); check != ERR_NONE) return check;
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelCNT, "SampleRateDivider", true);
  // The counter's code is passed untranslated, because this setter serves the counter channels
  // only.
  if (!node) return modeNotFound(trace, WARNING_CNT_SAMPLERATEDIVIDER_NOT_USED);
  const uint32_t value = requested.SampleRateDivider;
  // Also applies to numbers typed as text: with 1, 2 and 4 listed, a request of 3 is refused and
  // not rounded to a neighbour.
  if (Prop::indexOf(node->values, Prop::ValueVariant(value)) < 0) return ERROR_CNT_SAMPLERATEDIVIDER_NOT_VALID;
  uint32_t& stored = k.record(board, channel).SampleRateDivider;
  // Writing the same divider again succeeds without raising the update flag.
  if (value != stored) {
    *k.updateFlag(board, channel) = 1;
    stored = value;
  }
  return ERR_NONE;
}

int SetChannelPropCntMode(int board, int channel, Record requested) {
  return setCounterMode(counterChannelKind(), board, channel, requested);
}

// Loads the defaults for requested.Mode without the mode check that SetChannelPropCntMode makes
// first.
int SetChannelPropCntDefault(int board, int channel, Record requested) {
  return setCounterDefaults(counterChannelKind(), board, channel, requested);
}

// Takes the version at run time, whereas the table rows fix it as a template argument because
// their handler signature has no place for it.
int GetChannelCntScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, std::string& text,
                                           int version) {
  return getCounterScanDescriptor(counterChannelKind(), target, subTarget, text, version);
}

// Links the property names of a counter channel to their handlers. A new item needs its
// description, and then a row here to be reachable by name.
void registerCntProperties(PropertyTableBuilder& tables) {
  // With kChannels the board and channel selectors are expanded before a handler runs, so handlers
  // see single numbers. kSelectors passes both through unchanged, which getCounterScanDescriptor
  // relies on to refuse the all-boards and group selectors and to put several channels in one
  // text.
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandCntChannelList};
  static constexpr Fanout kSelectors{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  using S = SetterForm1;
  using G = GetterForm1;
  // Some settings have two names that share the same handlers: "countermode" and "mode", "modesub"
  // and "mode_sub", "inputsub" and "source_sub". A change to one row of a pair belongs in the
  // other too. Rows with kNoCall can only be read.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntUsed>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntUsed>, kChannels), "used"},
      {callSpec<S>(counterModeSetter<counterChannelKind>, kChannels),
       callSpec<G>(counterModeGetter<counterChannelKind>, kChannels), "countermode"},
      {callSpec<S>(counterModeSetter<counterChannelKind>, kChannels),
       callSpec<G>(counterModeGetter<counterChannelKind>, kChannels), "mode"},
      {callSpec<S>(SetChannelPropCntThreshold_Str, kChannels), callSpec<G>(GetChannelPropCntThreshold_Str, kChannels),
       "threshold"},
      {callSpec<S>(SetChannelPropCntReTrigger_Str, kChannels), callSpec<G>(GetChannelPropCntReTrigger_Str, kChannels),
       "retrigger"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntSourceA>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntSourceA>, kChannels), "source_a"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntInvertedA>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntInvertedA>, kChannels), "inverted_a"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntFilterA>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntFilterA>, kChannels), "filter_a"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntRetriggerA>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntRetriggerA>, kChannels), "retrigger_a"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntThresholdA>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntThresholdA>, kChannels), "threshold_a"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntHPFilterA>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntHPFilterA>, kChannels), "hpfilter_val_a"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntRetriggerB>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntRetriggerB>, kChannels), "retrigger_b"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntThresholdB>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntThresholdB>, kChannels), "threshold_b"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntHPFilterB>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntHPFilterB>, kChannels), "hpfilter_val_b"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntRetriggerZ>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntRetriggerZ>, kChannels), "retrigger_z"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntThresholdZ>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntThresholdZ>, kChannels), "threshold_z"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntHPFilterZ>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntHPFilterZ>, kChannels), "hpfilter_val_z"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntEncoderMode>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntEncoderMode>, kChannels), "encodermode"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntEncoderReset>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntEncoderReset>, kChannels), "encoderreset"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntSourceZ>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntSourceZ>, kChannels), "source_z"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntInvertedZ>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntInvertedZ>, kChannels), "inverted_z"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntFilterZ>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntFilterZ>, kChannels), "filter_z"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntCountDown>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntCountDown>, kChannels), "countdown"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntReset>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntReset>, kChannels), "reset"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntSourceB>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntSourceB>, kChannels), "source_b"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntInvertedB>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntInvertedB>, kChannels), "inverted_b"},
      {callSpec<S>(counterFloatSetter<counterChannelKind, kCntFilterB>, kChannels),
       callSpec<G>(counterFloatGetter<counterChannelKind, kCntFilterB>, kChannels), "filter_b"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntRepeatLastVal>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntRepeatLastVal>, kChannels), "repeatlastvalue"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntUsedSub>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntUsedSub>, kChannels), "usedsub"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntModeSub>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntModeSub>, kChannels), "modesub"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntModeSub>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntModeSub>, kChannels), "mode_sub"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntInputSub>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntInputSub>, kChannels), "inputsub"},
      {callSpec<S>(counterCodeSetter<counterChannelKind, kCntInputSub>, kChannels),
       callSpec<G>(counterCodeGetter<counterChannelKind, kCntInputSub>, kChannels), "source_sub"},
      {kNoCall, callSpec<GetterForm4>(counterScanDescriptorGetter<counterChannelKind, 1>, kSelectors),
       "scandescriptor"},
      {kNoCall, callSpec<GetterForm4>(counterScanDescriptorGetter<counterChannelKind, 2>, kSelectors),
       "scandescriptor_v2"},
      {kNoCall, callSpec<GetterForm4>(counterScanDescriptorGetter<counterChannelKind, 3>, kSelectors),
       "scandescriptor_v3"},
      {callSpec<S>(setSampleRateDividerText, kChannels), callSpec<G>(getSampleRateDivider, kChannels),
       "sampleratedivider"},
  };
  // The rows are static, so they outlive this call. They are entered for counter channel targets
  // only, not for the board counter.
  tables.add(TargetKind::CNT, kRows);
}
