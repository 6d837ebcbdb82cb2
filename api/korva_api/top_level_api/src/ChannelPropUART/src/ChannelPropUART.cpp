// The UART channel items: rows, getters, setters and the mode defaults.
#include "ChannelPropUART.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "StringUtils.h"
#include "TargetInfo.h"
#include "UartKeywordTable.h"
#include "ValueText.h"
#include "ValueUnit.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

// Upper limit for a channel index into the board's UartChnProp records. uartChannelCount clamps to
// it and uartDefaultKind hands the same number to the shared default setter, so the two must stay
// in step.
constexpr int kUartRecords = 4;
// These numbers are the upper 16 bits of the codes in the UART keyword table and must match it.
// The sentences take groups 3 to 9 in the order of kSentences, so the group of sentence i is 3 +
// i; gsv, index 4, has group 7.
constexpr uint32_t kModeGroup = 1, kUsedGroup = 2, kSyncCounterGroup = 11, kFirstSentenceGroup = 3;
// Group 12 is 0x0C in the keyword table; the four receiver settings follow it without a gap up to
// 0x0F.
constexpr uint32_t kFirstReceiverSettingGroup = 12;
// Turns a group number into the context the keyword lookups expect, for example 4 into 0x00040000.
uint32_t group(uint32_t g) { return g << 16; }

using korva_trace::BoardChannelTrace;
using korva_trace::SigRouteGetterTrace;
using korva_trace::StringGetterTrace;
using korva_trace::StringSetterTrace;

// Has to come before any use of g_boardProps[board], because the functions that index the array do
// not test the board themselves.
bool boardOutside(int board) { return board < 0 || board >= kBoardPropCount; }

// The UART channels the board's description gives, at most the records.
int32_t uartChannelCount(int board) {
  // Indexes the board array unchecked, so callers test the board first. A description with 6 UART
  // channels yields 4, one with 2 yields 2, and a board without UART channels yields 0, which
  // makes checkAddress refuse every channel.
  const uint32_t described = g_boardProps[board].FeatureInfo.Board.MaxChannelCountUART;
  return static_cast<int32_t>(described < kUartRecords ? described : kUartRecords);
}

// 256 for a board outside 0..128, 769 for a channel outside the board's
// UART channels: a negative selector or the all-channels selector of a
// call-form-4 target never reaches a record.
int checkAddress(int board, int channel) {
  // The board test must stay ahead of the channel test, since uartChannelCount reads the board's
  // entry.
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channel < 0 || channel >= uartChannelCount(board)) return ERR_INVALID_CHANNEL_NO;
  return ERR_NONE;
}

// Returns a reference into the global board properties, so a write through it changes the stored
// settings at once. It checks nothing: call it only after checkAddress has accepted the same pair.
BOARD_UART_CHANNEL_PROP_EX& recordOf(int board, int channel) { return g_boardProps[board].UartChnProp[channel]; }

// A template because the setters that end here hold different trace types.
template <class Trace>
int propertyNotFound(Trace& trace) {
  KORVA_TRACE_LOG(trace, LogOnError, "Property not found");
  return ERR_INTERNAL_ERROR;
}

// The one place where the validated single-item setters write a field, reached only after the
// value has been found in the property's list.
int storeChanged(uint32_t& field, uint32_t value) {
  field = value;
  return ERR_NONE;
}

// The record setter of a code the channel's current mode lists: the
// not-used code for a field holding the marker, 100010 without the mode's
// property, the not-valid code for a value it does not list.
template <class Trace>
int setModeCode(Trace& trace, int board, int channel, const char* property, uint32_t& stored, uint32_t value,
                int notUsed, int notValid) {
  // The marker is tested before anything else, so a field that the mode does not use answers with
  // the not-used code even when the new value is wrong too. This setter never replaces the marker;
  // the field stays refused until other code, such as a load of mode defaults, rewrites it.
  if (stored == kMarkerParamNotUsed) return notUsed;
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelUART, property, true);
  if (!node) return propertyNotFound(trace);
  // This test also catches misspelt names. The keyword lookup returns 0x7FFFF800 for a name its
  // group does not hold, and that code is refused here unless the property lists it, so the string
  // setters need no check of their own.
  if (Prop::indexOf(node->values, Prop::ValueVariant(value)) < 0) return notValid;
  return storeChanged(stored, value);
}

// Shared body of the getters whose value is a keyword. The member pointer picks the field and
// keywordGroup picks the names, which have to belong together: value 2 reads "NMEA" in group 1 but
// "1 MHzcount" in group 11. On a bad address the function returns before it assigns value.
int getCode(const char* name, uint32_t BOARD_UART_CHANNEL_PROP_EX::*field, uint32_t keywordGroup, int nBoardNo,
            int nChannelNo, std::string& value) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nBoardNo, nChannelNo, value);
  if (const int check = checkAddress(nBoardNo, nChannelNo)) return check;
  value = formatChannelCode(getUARTKeywordTable(), recordOf(nBoardNo, nChannelNo).*field, group(keywordGroup));
  return ERR_NONE;
}

// ---- the four receiver settings ---------------------------------------

struct ReceiverSetting {
  // Serves as the property name looked up in the board's model, so its spelling has to match the
  // model and not just the router row.
  const char* name;
  uint32_t BOARD_UART_CHANNEL_PROP_EX::*field;
};
// The position in this array is significant: it is added to group 12 to find the keywords, and the
// rows in registerUartProperties select an entry by the same index. SBAS at index 2 gives group
// 14, the 0x0E entries of the table. Reordering the array alone would pair settings with foreign
// keywords.
constexpr std::array<ReceiverSetting, 4> kReceiverSettings = {{
    {"ReceiverDynamic", &BOARD_UART_CHANNEL_PROP_EX::ReceiverDynamic},
    {"PositionSmoothing", &BOARD_UART_CHANNEL_PROP_EX::PositionSmoothing},
    {"SBAS", &BOARD_UART_CHANNEL_PROP_EX::SBAS},
    {"VelocityType", &BOARD_UART_CHANNEL_PROP_EX::VelocityType},
}};

// One receiver setting i: its field, its keyword group 12 + i.
template <std::size_t Setting>
struct UART_ChannelPropEnumAccess {
  static constexpr const ReceiverSetting& setting = kReceiverSettings[Setting];
  // Computed from the index, so a new setting needs its keyword group directly after the last one.
  static constexpr uint32_t keywordGroup = kFirstReceiverSettingGroup + Setting;

  static int setValue_str(int nBoardNo, int nChannelNo, const char* value) {
    StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "UART_ChannelPropEnumAccess::setValue_str", nBoardNo,
                            nChannelNo, value);
    if (const int check = checkAddress(nBoardNo, nChannelNo)) return check;
    // The group decides the meaning of a name that several settings share. "Normal" becomes 3 for
    // ReceiverDynamic (group 12) and 2 for PositionSmoothing (group 13); "Auto" becomes 2 for
    // SBAS, because its group entry precedes the marker of that name.
    const uint32_t code = lookupUARTKeywordCode(value, group(keywordGroup));
    return setModeCode(trace, nBoardNo, nChannelNo, setting.name, recordOf(nBoardNo, nChannelNo).*setting.field, code,
                       WARNING_UART_PARAM_NOT_USED, ERROR_UART_PARAM_NOT_VALID);
  }
  static int getValue_str(int nBoardNo, int nChannelNo, std::string& value) {
    return getCode("UART_ChannelPropEnumAccess::getValue_str", setting.field, keywordGroup, nBoardNo, nChannelNo,
                   value);
  }
};

// ---- the seven NMEA sentences -----------------------------------------

constexpr std::array<std::string_view, 7> kSentences = {"zda", "gga", "gll", "gsa", "gsv", "rmc", "vtg"};

// The sentence an item names ("<sentence><suffix>", case ignored); -1 for none.
int sentenceOf(const char* item, std::string_view suffix) {
  // A null item is answered here, since building a string_view from a null pointer is undefined.
  if (!item) return -1;
  const std::string_view text(item);
  for (std::size_t i = 0; i < kSentences.size(); ++i) {
    // The length is compared first, which keeps substr(3) within the text and refuses items with
    // extra characters. "GGA_msg" has 3 + 4 characters, matches entry 1 and returns 1; "gga_msgs"
    // has 8 and matches nothing.
    if (text.size() == kSentences[i].size() + suffix.size() &&
        StringUtils::equalsNoCase(text.substr(0, 3), kSentences[i]) &&
        StringUtils::equalsNoCase(text.substr(3), suffix))
      return static_cast<int>(i);
  }
  return -1;
}
// Messages interleaves switches and rates: sentence i has its switch at 2 * i and its rate at 2 *
// i + 1. For gga, index 1, these are elements 2 and 3; for vtg, index 6, they are 12 and 13. The
// index must come from a successful sentenceOf, as -1 would point before the array.
uint32_t& sentenceState(BOARD_UART_CHANNEL_PROP_EX& record, int sentence) { return record.Messages[2 * sentence]; }
uint32_t& sentenceRate(BOARD_UART_CHANNEL_PROP_EX& record, int sentence) { return record.Messages[2 * sentence + 1]; }

constexpr std::string_view kMsg = "_msg";
constexpr std::string_view kRate = "_updaterate";

}  // namespace

int expandUARTChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel) {
  // Cleared before the checks, so a refused selection leaves an empty list and not the caller's
  // old content.
  list.clear();
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  const int32_t count = uartChannelCount(board);
  // The two special selectors are compared before the range test, which would otherwise refuse
  // them as too large. On a board without UART channels this selector succeeds with an empty list.
  if (channel == kAllChannels) {
    for (int32_t c = 0; c < count; ++c) list.push_back(c);
    return ERR_NONE;
  }
  if (channel == kChannelGroup) return ERR_FUNCTION_NOT_IMPLEMENTED;
  // Only the upper bound is tested here. A negative selector is passed on as it is and gets its
  // refusal from checkAddress in the handler.
  if (channel >= count) return ERR_UART_CHANNEL_NOT_VALID;
  list.push_back(channel);
  return ERR_NONE;
}

// ---- Mode --------------------------------------------------------------

int SetChannelPropUARTMode_Str(int nBoardNo, int nChannelNo, const char* value) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropUARTMode_Str", nBoardNo, nChannelNo,
                          value);
  if (const int check = checkAddress(nBoardNo, nChannelNo)) return check;
  const uint32_t code = lookupUARTKeywordCode(value, group(kModeGroup));
  // Reads the name back from the table, so that an input such as "nmea", which the lookup accepts
  // in any case, is searched in the property model under the table's spelling "NMEA".
  const char* mode = lookupChannelKeywordName(getUARTKeywordTable(), code, group(kModeGroup));
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(nBoardNo)->getPropBoard();
  // All conditions are checked before the record is touched, so a refused mode leaves the old mode
  // and its settings in place. A name in the keyword table is not enough: the board's model must
  // also have a property map for this mode on this channel.
  if (code == kMarkerParamNotKnown || !mode || !*mode || !model ||
      !model->findModePropertyMap(nChannelNo, Prop::kChannelUART, mode))
    return ERROR_UART_MODE_NOT_VALID;
  BOARD_UART_CHANNEL_PROP_EX& record = recordOf(nBoardNo, nChannelNo);
  // Stored before the defaults are loaded, because the call below takes the mode from this record.
  // Loading the defaults replaces the baud rate, the time-stamp source, the receiver settings and
  // the sentence items, so a caller has to set the mode first and the other items afterwards.
  record.Mode = code;
  SetChannelPropUARTDefault(nBoardNo, nChannelNo, record);
  return ERR_NONE;
}

int GetChannelPropUARTMode_Str(int board_no, int channel_no, std::string& val) {
  return getCode("GetChannelPropUARTMode_Str", &BOARD_UART_CHANNEL_PROP_EX::Mode, kModeGroup, board_no, channel_no,
                 val);
}

// ---- Used --------------------------------------------------------------

int SetChannelPropUARTUsed(int nBoardNo, int nChannelNo, const uint32_t* code) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropUARTUsed", nBoardNo, nChannelNo);
  if (const int check = checkAddress(nBoardNo, nChannelNo)) return check;
  if (!code) return ERR_PARAM_INVALID;
  // Unlike the items that go through setModeCode, this one is looked up with false as the last
  // argument and has no not-used refusal. The mode defaults leave the field alone as well.
  const Prop::Property* node = findChannelItemNode(nBoardNo, nChannelNo, Prop::kChannelUART, "Used", false);
  if (!node) return propertyNotFound(trace);
  if (Prop::indexOf(node->values, Prop::ValueVariant(*code)) < 0) return ERROR_UART_USED_NOT_VALID;
  return storeChanged(recordOf(nBoardNo, nChannelNo).Used, *code);
}

int SetChannelPropUARTUsed_Str(int nBoardNo, int nChannelNo, const char* value) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropUARTUsed_Str", nBoardNo, nChannelNo,
                          value);
  const uint32_t code = lookupUARTKeywordCode(value, group(kUsedGroup));
  // An unknown name arrives in the setter as 0x7FFFF800 and is refused by its list check. The
  // address is checked there too, which is early enough because the lookup touches no record.
  return SetChannelPropUARTUsed(nBoardNo, nChannelNo, &code);
}

int GetChannelPropUARTUsed_Str(int board_no, int channel_no, std::string& val) {
  return getCode("GetChannelPropUARTUsed_Str", &BOARD_UART_CHANNEL_PROP_EX::Used, kUsedGroup, board_no, channel_no,
                 val);
}

// ---- BaudRate ----------------------------------------------------------

int SetChannelPropUARTBaudRate(int board_no, int channel_no, uint32_t baud_rate) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropUARTBaudRate", board_no, channel_no);
  if (const int check = checkAddress(board_no, channel_no)) return check;
  uint32_t& stored = recordOf(board_no, channel_no).BaudRate;
  // The mode's own list decides which rates are allowed; a number that merely fits 32 bits is not
  // enough.
  return setModeCode(trace, board_no, channel_no, "BaudRate", stored, baud_rate, ERROR_UART_BAUD_RATE_NOT_USED,
                     ERROR_UART_BAUD_RATE_NOT_VALID);
}

namespace {

// A whole rate written with the item's unit ("115200 bit/s"); none for any
// other text, and for one without a unit, which the digits' own rule reads.
std::optional<uint32_t> baudRateWithUnit(int board, int channel, const char* text) {
  double written = 0.0;
  std::string_view unitText;
  // The address is checked before the property lookup below. A leading blank is refused, so that a
  // text with a unit has to begin as strictly as plain digits. Text without a unit is left to the
  // caller's digit rule, which has already rejected it by then.
  if (checkAddress(board, channel) != ERR_NONE || *text == ' ' || *text == '\t' ||
      !splitNumberText(text, written, unitText) || unitText.empty())
    return std::nullopt;
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelUART, "BaudRate", true);
  const Prop::ValueVariant* unit = node ? node->findAttribute("Unit") : nullptr;
  double number = 0.0;
  // The range is tested before the cast, since converting a double outside the 32-bit range is
  // undefined. The comparison with trunc refuses fractions such as 9600.5, and also NaN, which is
  // unequal to itself.
  if (!unit || !readPropertyNumber(text, node, number) || number < 0.0 || number > 4294967295.0 ||
      std::trunc(number) != number)
    return std::nullopt;
  return static_cast<uint32_t>(number);
}

}  // namespace

int SetChannelPropUARTBaudRate_Str(int board_no, int channel_no, const char* s) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropUARTBaudRate_Str", board_no, channel_no,
                          s);
  if (!s) return ERR_PARAM_INVALID;
  const char* digits = s;
  const bool negative = *digits == '-';
  if (*digits == '+' || *digits == '-') ++digits;
  // Catches the empty text and a lone sign, which the loop below would otherwise read as 0.
  if (*digits == '\0') return ERR_PARAM_INVALID;
  uint64_t number = 0;
  for (const char* p = digits; *p; ++p) {
    if (*p < '0' || *p > '9') {
      // The first character that is no digit hands the whole text over, sign included, and the
      // digits read so far are dropped. "115200 bit/s" gets here at the blank, "abc" at its first
      // letter. If no whole rate comes back, the text is refused as an invalid parameter.
      const std::optional<uint32_t> rate = baudRateWithUnit(board_no, channel_no, s);
      return rate ? SetChannelPropUARTBaudRate(board_no, channel_no, *rate) : ERR_PARAM_INVALID;
    }
    number = number * 10 + static_cast<uint64_t>(*p - '0');
    // Tested after each digit, so number never exceeds ten times the 32-bit maximum plus 9 and
    // cannot overflow its 64 bits, however long the text is. "4294967295" passes and "4294967296"
    // is refused.
    if (number > 0xFFFFFFFFull) return ERR_PARAM_INVALID;
  }
  const auto value = static_cast<uint32_t>(number);
  // A minus sign wraps modulo 2^32, so "-1" becomes 4294967295. The setter then accepts it only if
  // the mode lists that number.
  return SetChannelPropUARTBaudRate(board_no, channel_no, negative ? 0u - value : value);
}

int GetChannelPropUARTBaudRate_Str(int board_no, int channel_no, std::string& val) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropUARTBaudRate_Str", board_no, channel_no,
                          val);
  if (const int check = checkAddress(board_no, channel_no)) return check;
  val = std::to_string(recordOf(board_no, channel_no).BaudRate);
  return ERR_NONE;
}

// ---- SyncCounter -------------------------------------------------------

int SetChannelPropUARTSyncCounter(int nBoardNo, int nChannelNo, int32_t sync_counter) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropUARTSyncCounter", nBoardNo, nChannelNo);
  if (const int check = checkAddress(nBoardNo, nChannelNo)) return check;
  return setModeCode(trace, nBoardNo, nChannelNo, "SyncCounter", recordOf(nBoardNo, nChannelNo).SyncCounter,
                     static_cast<uint32_t>(sync_counter), WARNING_UART_SYNCCOUNTER_NOT_USED,
                     ERROR_UART_SYNCCOUNTER_NOT_VALID);
}

int SetChannelPropUARTSyncCounter_Str(int nBoardNo, int nChannelNo, const char* value) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropUARTSyncCounter_Str", nBoardNo,
                          nChannelNo, value);
  // The cast to a signed parameter and back loses nothing: a value of the group has at most 16
  // bits, and the not-known code 0x7FFFF800 still fits a positive int32_t.
  const uint32_t code = lookupUARTKeywordCode(value, group(kSyncCounterGroup));
  return SetChannelPropUARTSyncCounter(nBoardNo, nChannelNo, static_cast<int32_t>(code));
}

int GetChannelPropUARTSyncCounter_Str(int board_no, int channel_no, std::string& val) {
  return getCode("GetChannelPropUARTSyncCounter_Str", &BOARD_UART_CHANNEL_PROP_EX::SyncCounter, kSyncCounterGroup,
                 board_no, channel_no, val);
}

// ---- NMEA sentences ----------------------------------------------------

int SetChannelPropUARTNMEMsg(int nBoardNo, int nTargetNo, const char* sTarget,
                             const BOARD_UART_CHANNEL_PROP_EX& ChnProp) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropUARTNMEMsg", nBoardNo, nTargetNo);
  if (const int check = checkAddress(nBoardNo, nTargetNo)) return check;
  const int sentence = sentenceOf(sTarget, kMsg);
  if (sentence < 0) return ERR_TARGET_UNKNOWN;
  // Rebuilt from the sentence table and not taken from sTarget, so that "GGA_MSG" is looked up in
  // the model as "gga_msg".
  const std::string property = std::string(kSentences[static_cast<std::size_t>(sentence)]) + std::string(kMsg);
  // A copy, because sentenceState returns a writable reference and the parameter is const. Only
  // the element of the named sentence is read from it; the other fields of ChnProp have no effect.
  BOARD_UART_CHANNEL_PROP_EX requested = ChnProp;
  return setModeCode(trace, nBoardNo, nTargetNo, property.c_str(),
                     sentenceState(recordOf(nBoardNo, nTargetNo), sentence), sentenceState(requested, sentence),
                     WARNING_UART_NMEAMSG_NOT_USED, ERROR_UART_NMEAMSG_NOT_VALID);
}

int SetChannelPropUARTNMEMsg_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                 const char* pcVal) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropUARTNMEMsg_Str", Target.nNo,
                          SubTarget.nNo, pcVal);
  const int sentence = sentenceOf(pcItem, kMsg);
  if (sentence < 0) return ERR_TARGET_UNKNOWN;
  BOARD_UART_CHANNEL_PROP_EX requested{};
  // Fills just the one element the setter will read. For "gga_msg" with "Enabled", the sentence is
  // 1, the group is 3 + 1 = 4, the code is 1 and it lands in Messages[2]. The setter derives the
  // same sentence from pcItem again, so the item has to be passed on unchanged.
  sentenceState(requested, sentence) =
      lookupUARTKeywordCode(pcVal, group(kFirstSentenceGroup + static_cast<uint32_t>(sentence)));
  return SetChannelPropUARTNMEMsg(Target.nNo, SubTarget.nNo, pcItem, requested);
}

int GetChannelPropUARTNMEMsg_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                 std::string& pcVal) {
  SigRouteGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropUARTNMEMsg_Str", Target.nNo,
                            SubTarget.nNo, pcItem, pcVal);
  const int sentence = sentenceOf(pcItem, kMsg);
  // The item is judged before the address, so an unknown item on a bad channel reports the item.
  if (sentence < 0) return ERR_TARGET_UNKNOWN;
  if (const int check = checkAddress(Target.nNo, SubTarget.nNo)) return check;
  pcVal = formatChannelCode(getUARTKeywordTable(), sentenceState(recordOf(Target.nNo, SubTarget.nNo), sentence),
                            group(kFirstSentenceGroup + static_cast<uint32_t>(sentence)));
  return ERR_NONE;
}

int SetChannelPropUARTNMEMsgUpdateRate(int nBoardNo, int nTargetNo, const char* sTarget,
                                       const BOARD_UART_CHANNEL_PROP_EX& ChnProp) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropUARTNMEMsgUpdateRate", nBoardNo,
                          nTargetNo);
  if (const int check = checkAddress(nBoardNo, nTargetNo)) return check;
  const int sentence = sentenceOf(sTarget, kRate);
  if (sentence < 0) return ERR_TARGET_UNKNOWN;
  const std::string property = std::string(kSentences[static_cast<std::size_t>(sentence)]) + std::string(kRate);
  BOARD_UART_CHANNEL_PROP_EX requested = ChnProp;
  // As with the switches, the rate must be one that the current mode lists; the conversion in the
  // string setter only brings the text into hertz.
  return setModeCode(trace, nBoardNo, nTargetNo, property.c_str(),
                     sentenceRate(recordOf(nBoardNo, nTargetNo), sentence), sentenceRate(requested, sentence),
                     WARNING_UART_NMEAUPDATERATE_NOT_USED, ERROR_UART_NMEAUPDATERATE_NOT_VALID);
}

int SetChannelPropUARTNMEMsgUpdateRate_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                           const char* pcVal) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropUARTNMEMsgUpdateRate_Str", Target.nNo,
                          SubTarget.nNo, pcVal);
  const int sentence = sentenceOf(pcItem, kRate);
  if (sentence < 0) return ERR_TARGET_UNKNOWN;
  // A rate that cannot be read is refused rather than taken for 0.
  VALUEUNIT rate{};
  if (!parseValueUnitChecked(&rate, pcVal)) return ERROR_UART_NMEAUPDATERATE_NOT_VALID;
  // A bare number skips the conversion and counts as hertz, so "5" and "5 Hz" request the same
  // rate. A unit of another kind is refused before the conversion, which is meant for frequencies.
  if (rate.Unit != UNIT_NONE) {
    if (unitKindOf(rate.Unit) != UNITKIND_FREQUENCY) return ERROR_UART_NMEAUPDATERATE_NOT_VALID;
    rate = convertValueUnit(rate, makeUnitCode(UNITKIND_FREQUENCY, 0));
  }
  // Fractions are cut off and not rounded: "2.5 Hz" requests 2. The result still has to be in the
  // mode's list.
  const double hertz = std::trunc(static_cast<double>(rate.Val));
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // as well. The range test has to precede the cast to 32 bits below.
  if (!(hertz >= 0.0) || hertz > 4294967295.0) return ERROR_UART_NMEAUPDATERATE_NOT_VALID;
  BOARD_UART_CHANNEL_PROP_EX requested{};
  sentenceRate(requested, sentence) = static_cast<uint32_t>(hertz);
  return SetChannelPropUARTNMEMsgUpdateRate(Target.nNo, SubTarget.nNo, pcItem, requested);
}

int GetChannelPropUARTNMEMsgUpdateRate_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                           std::string& pcVal) {
  SigRouteGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropUARTNMEMsgUpdateRate_Str", Target.nNo,
                            SubTarget.nNo, pcItem, pcVal);
  const int sentence = sentenceOf(pcItem, kRate);
  if (sentence < 0) return ERR_TARGET_UNKNOWN;
  if (const int check = checkAddress(Target.nNo, SubTarget.nNo)) return check;
  const uint32_t stored = sentenceRate(recordOf(Target.nNo, SubTarget.nNo), sentence);
  // Codes from 0x7FFF0000 up are markers and not rates. They are shown by name; formatted as a
  // number, one would read as a frequency of about 2.1 GHz.
  if (stored >= 0x7FFF0000u) {
    pcVal = lookupChannelKeywordName(getUARTKeywordTable(), stored, kAnyKeywordKind);
    return ERR_NONE;
  }
  // The stored number is in hertz, the unit the string setter converts to before storing.
  pcVal = formatValueUnit(VALUEUNIT{static_cast<float>(stored), makeUnitCode(UNITKIND_FREQUENCY, 0)});
  return ERR_NONE;
}

// ---- defaults ----------------------------------------------------------

namespace {

// Pairs each field the defaults may overwrite with its property name: six single items and the
// fourteen sentence items. Mode and Used are absent on purpose of the contract in the header. The
// pointers lead into the channel's record, so the address must have been checked.
std::vector<ChannelDefaultField> uartDefaultFields(int board, int channel) {
  BOARD_UART_CHANNEL_PROP_EX& r = recordOf(board, channel);
  std::vector<ChannelDefaultField> fields = {{&r.BaudRate, nullptr, nullptr, "BaudRate"},
                                             {&r.SyncCounter, nullptr, nullptr, "SyncCounter"},
                                             {&r.ReceiverDynamic, nullptr, nullptr, "ReceiverDynamic"},
                                             {&r.PositionSmoothing, nullptr, nullptr, "PositionSmoothing"},
                                             {&r.SBAS, nullptr, nullptr, "SBAS"},
                                             {&r.VelocityType, nullptr, nullptr, "VelocityType"}};
  // Static because the returned fields keep only the c_str() pointers, which have to outlive this
  // call. Even places hold switches and odd places rates, the same interleaving as Messages:
  // kNames[3] is "gga_updaterate" and belongs to Messages[3].
  static const std::array<std::string, 14> kNames = [] {
    std::array<std::string, 14> names;
    for (std::size_t i = 0; i < kSentences.size(); ++i) {
      names[2 * i] = std::string(kSentences[i]) + std::string(kMsg);
      names[2 * i + 1] = std::string(kSentences[i]) + std::string(kRate);
    }
    return names;
  }();
  for (std::size_t i = 0; i < kNames.size(); ++i)
    fields.push_back({&r.Messages[i], nullptr, nullptr, kNames[i].c_str()});
  return fields;
}

const ChannelDefaultKind& uartDefaultKind() {
  // Built once on the first call and shared by all channels. The values are given by position, so
  // they have to follow the member order of ChannelDefaultKind. The lambdas capture nothing and
  // look up the record or the update byte anew for the board and channel they are given.
  static const ChannelDefaultKind kind{
      Prop::kChannelUART,
      kUartRecords,
      ERR_INVALID_CHANNEL_NO,
      getUARTKeywordTable(),
      group(kModeGroup),
      true,
      [](int board, int channel) -> uint32_t* { return &recordOf(board, channel).Mode; },
      &uartDefaultFields,
      [](int board, int channel) -> uint8_t* { return &g_boardProps[board].UpdateState.UartChannel[channel]; },
      nullptr};
  return kind;
}

}  // namespace

int SetChannelPropUARTDefault(int nBoardNo, int nChannelNo, const BOARD_UART_CHANNEL_PROP_EX& ChnProp) {
  if (const int check = checkAddress(nBoardNo, nChannelNo)) return check;
  // Only Mode is taken from ChnProp, which is why the mode setter can pass the channel's own
  // record as the request.
  return runChannelDefaultSetter(uartDefaultKind(), nBoardNo, nChannelNo, ChnProp.Mode);
}

void registerUartProperties(PropertyTableBuilder& tables) {
  // Both the board and the channel selector are expanded into lists, so the handlers are written
  // for one board and one channel.
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandUARTChannelList};
  // Items with a handler of their own use form 1, which passes board, channel and value. The
  // sentence rows use form 4, which also passes the item name, so one pair of handlers serves
  // seven rows. The index of each UART_ChannelPropEnumAccess must agree with the row's name, as
  // nothing else ties them together. A new sentence needs a row here besides its entry in
  // kSentences.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm1>(SetChannelPropUARTMode_Str, kChannels),
       callSpec<GetterForm1>(GetChannelPropUARTMode_Str, kChannels), "Mode"},
      {callSpec<SetterForm1>(SetChannelPropUARTUsed_Str, kChannels),
       callSpec<GetterForm1>(GetChannelPropUARTUsed_Str, kChannels), "Used"},
      {callSpec<SetterForm1>(SetChannelPropUARTBaudRate_Str, kChannels),
       callSpec<GetterForm1>(GetChannelPropUARTBaudRate_Str, kChannels), "BaudRate"},
      {callSpec<SetterForm1>(SetChannelPropUARTSyncCounter_Str, kChannels),
       callSpec<GetterForm1>(GetChannelPropUARTSyncCounter_Str, kChannels), "SyncCounter"},
      {callSpec<SetterForm1>(UART_ChannelPropEnumAccess<0>::setValue_str, kChannels),
       callSpec<GetterForm1>(UART_ChannelPropEnumAccess<0>::getValue_str, kChannels), "ReceiverDynamic"},
      {callSpec<SetterForm1>(UART_ChannelPropEnumAccess<1>::setValue_str, kChannels),
       callSpec<GetterForm1>(UART_ChannelPropEnumAccess<1>::getValue_str, kChannels), "PositionSmoothing"},
      {callSpec<SetterForm1>(UART_ChannelPropEnumAccess<2>::setValue_str, kChannels),
       callSpec<GetterForm1>(UART_ChannelPropEnumAccess<2>::getValue_str, kChannels), "SBAS"},
      {callSpec<SetterForm1>(UART_ChannelPropEnumAccess<3>::setValue_str, kChannels),
       callSpec<GetterForm1>(UART_ChannelPropEnumAccess<3>::getValue_str, kChannels), "VelocityType"},
#define KORVA_UART_MSG_ROW(name)                                   \
  {callSpec<SetterForm4>(SetChannelPropUARTNMEMsg_Str, kChannels), \
   callSpec<GetterForm4>(GetChannelPropUARTNMEMsg_Str, kChannels), name "_msg"}
#define KORVA_UART_RATE_ROW(name)                                                                    \
  {                                                                                                  \
    callSpec<SetterForm4>(SetChannelPropUARTNMEMsgUpdateRate_Str, kChannels),                        \
        callSpec<GetterForm4>(GetChannelPropUARTNMEMsgUpdateRate_Str, kChannels), name "_updaterate" \
  }
      KORVA_UART_MSG_ROW("zda"),
      KORVA_UART_MSG_ROW("gga"),
      KORVA_UART_MSG_ROW("gll"),
      KORVA_UART_MSG_ROW("gsa"),
      KORVA_UART_MSG_ROW("gsv"),
      KORVA_UART_MSG_ROW("rmc"),
      KORVA_UART_MSG_ROW("vtg"),
      KORVA_UART_RATE_ROW("zda"),
      KORVA_UART_RATE_ROW("gga"),
      KORVA_UART_RATE_ROW("gll"),
      KORVA_UART_RATE_ROW("gsa"),
      KORVA_UART_RATE_ROW("gsv"),
      KORVA_UART_RATE_ROW("rmc"),
      KORVA_UART_RATE_ROW("vtg"),
#undef KORVA_UART_MSG_ROW
#undef KORVA_UART_RATE_ROW
  };
  // The rows have static storage, so they stay valid after this function returns.
  tables.add(TargetKind::UART, kRows);
}
