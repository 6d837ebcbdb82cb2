// The shared steps and helpers of the channel property handlers.
#include "ChannelPropSupport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "ARefOutputTable.h"
#include "AiValueNames.h"
#include "AllowedFloats.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BdCntKeywordTable.h"
#include "BoardDocuments.h"
#include "CanKeywordTable.h"
#include "CntKeywordTable.h"
#include "DiKeywordTable.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "StringUtils.h"
#include "TraceLineBuffer.h"
#include "UartKeywordTable.h"
#include "ValueUnit.h"
#include "signatures/ChannelEepromSignatures.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// Codes from here up are markers, not mode or setting codes. A float near this size moves in steps
// of 128, so a marker kept in a float field survives the round trip only if the float holds it
// exactly.
constexpr uint32_t kMarkerFloor = 0x7FFF0000u;
// A kind sits in the upper 16 bits of a table code and the plain code in the lower 16: code 3 of
// kind 0x10000 is the row code 0x10003.
constexpr uint32_t kAiModeKind = 0x10000u;
constexpr uint32_t kChannelModeKind = 0x10000u;
constexpr uint32_t kARefModeKind = 0x20000u;

// A missing property node is a warning that the developer log writes at
// its error level: written whenever logging is on, up to LogOnError.
constexpr int kNodeMissingLogLevel = LogOnError;

// All ones is left out because lookupChannelKeywordCode returns it for a null text; it must not
// pass for a marker.
bool isMarkerCode(uint32_t code) { return code >= kMarkerFloor && code != 0xFFFFFFFFu; }

// The integer part of a float as a code, without overflow for large values.
std::optional<uint32_t> floatAsCode(float value) {
  // The range is tested before the cast because converting a float that does not fit the integer
  // type is undefined. 4294967296 is 2^32, the first value past uint32_t. NaN, infinities and
  // negatives give no code at all, and 2.9 gives 2.
  if (!std::isfinite(value) || value < 0.0f || value >= 4294967296.0f) return std::nullopt;
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// The float entries of a value list that take part in the rounding scans.
struct ChannelPropFloatEntry {
  std::size_t index;
  float value;
};

// Markers are held as very large floats. Left in, one would become the list's maximum, and a
// request of 500 against 10, 100 and a marker would be rounded up to the marker. List order is
// kept, so the scans can prefer the first of equal entries.
std::vector<ChannelPropFloatEntry> roundingCandidates(const Prop::IDElementVec& values) {
  std::vector<ChannelPropFloatEntry> entries;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].value.tag() != Prop::ValueVariant::Float) continue;
    const float v = values[i].value.asFloat();
    if (isPropertyMarkerValue(v) || !std::isfinite(v)) continue;
    entries.push_back({i, v});
  }
  return entries;
}

// Stores when the value differs (or either is NaN), raising the flag.
void storeRounded(uint8_t* pChangeFlag, float* pTarget, float value) {
  const bool differs = !(value == *pTarget);
  // The flag is raised but never cleared here, so one flag can collect the changes of several
  // calls. The caller has to reset it.
  if (differs && pChangeFlag) *pChangeFlag = 1;
  *pTarget = value;
}

// The attribute must not be null; callers test that first. Only a text attribute is read as a
// number, any other type counts as 0.
bool readBound(const Prop::ValueVariant* attribute, float& bound) {
  bound = attribute->isText() ? attribute->asFloat() : 0.0f;
  return true;
}

// A frame step run outside a trace scope: its messages go to the developer
// log as they are.
struct ChannelUntracedStep {
  // The text is passed as an argument and not as the format, so braces inside a message are
  // printed as they are.
  void writeMessage(int messageLevel, int, std::string_view text) { KORVA_LOG(messageLevel, "{}", text); }
};

// Body is called with a different trace type in each instantiation, so it has to be a generic
// lambda taking auto&.
template <class Trace, class Body>
int runRecordHandlerTraced(const char* name, int board, int channel, Body& body) {
  // The record prints as "{...}" whatever it holds: the channel index
  // stands in for it.
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel, channel);
  // The trace object lives until body has returned, so everything body logs falls inside its
  // scope.
  return body(trace);
}

// Runs `body` with the trace scope (level 3) of a kind's whole-record
// handler `name`: the kind's board, channel and record. A kind without such
// handlers here, or a null name, runs untraced.
template <class Body>
int withRecordHandlerTrace(uint32_t channelType, const char* name, int board, int channel, Body&& body) {
  using namespace korva_trace;
  // Exactly one path runs body, and its result is returned unchanged. The trace choice therefore
  // affects logging only, never the outcome.
  if (name) {
    switch (channelType) {
      case Prop::kChannelCNT:
        return runRecordHandlerTraced<CntRecordSetterTrace>(name, board, channel, body);
      case Prop::kChannelDiscret:
        return runRecordHandlerTraced<DiRecordSetterTrace>(name, board, channel, body);
      case Prop::kChannelBoardCNT:
        return runRecordHandlerTraced<BoardCounterSetterTrace>(name, board, channel, body);
      case Prop::kChannelCAN:
        return runRecordHandlerTraced<CanRecordSetterTrace>(name, board, channel, body);
      case Prop::kChannelCANFD:
        return runRecordHandlerTraced<CanFdRecordSetterTrace>(name, board, channel, body);
      case Prop::kChannelUART:
        return runRecordHandlerTraced<UartRecordSetterTrace>(name, board, channel, body);
      default:
        break;
    }
  }
  ChannelUntracedStep untraced;
  return body(untraced);
}

// The null result for the remaining kinds is not an error: withRecordHandlerTrace takes it as the
// sign to run untraced.
const char* defaultSetterName(uint32_t channelType) {
  switch (channelType) {
    case Prop::kChannelCNT:
      return "SetChannelPropCntDefault";
    case Prop::kChannelDiscret:
      return "SetChannelPropDiDefault";
    case Prop::kChannelBoardCNT:
      return "SetChannelPropBdCntDefault";
    case Prop::kChannelCAN:
      return "SetChannelPropCANDefault";
    case Prop::kChannelCANFD:
      return "SetChannelPropCANFDDefault";
    case Prop::kChannelUART:
      return "SetChannelPropUARTDefault";
    default:
      return nullptr;
  }
}

// The digital kind's generic setters carry its name; the AI kind's
// templates (their own unit) and any other caller trace under the plain one.
const char* genericSetterName(uint32_t channelType) {
  return channelType == Prop::kChannelDiscret ? "setChannelPropGenericDi" : "setChannelPropGeneric";
}

// The string getters and setters of an item trace at 4 when the item names them.
using OptionalGetterTrace = std::optional<korva_trace::StringGetterTrace>;
using OptionalSetterTrace = std::optional<korva_trace::StringSetterTrace>;

// The optional belongs to the caller, so the scope opened here lasts until the caller returns.
// Without a name it stays empty and nothing is traced.
void openGetterTrace(OptionalGetterTrace& trace, const char* name, int board, int channel, const std::string& out) {
  if (name) trace.emplace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, out);
}

void openSetterTrace(OptionalSetterTrace& trace, const char* name, int board, int channel, const char* text) {
  if (name) trace.emplace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, text);
}

}  // namespace

// The comparison is made on the integer code. A stored NaN, infinity or negative value yields no
// code, which never equals the marker, so such a field counts as used.
bool isNotUsedFloat(float stored) { return floatAsCode(stored) == kMarkerParamNotUsed; }

// Tables end with a row whose name is null or empty. That row's code is the answer for an unknown
// text, so parseChannelCode reaches its number fallback only if the end row carries
// kMarkerParamNotKnown.
uint32_t lookupChannelKeywordCode(const CodeNameRow* table, const char* text, uint32_t kind) {
  if (!text) return 0xFFFFFFFFu;
  if (!table) return kMarkerParamNotKnown;
  const CodeNameRow* row = table;
  for (; row->name && *row->name; ++row) {
    if (!StringUtils::equalsNoCase(row->name, text)) continue;
    // Markers are tested before the kind because their upper half is no kind; they match under
    // whatever kind the caller asks for and keep all their bits.
    if (isMarkerCode(row->code)) return row->code;
    // With kind 0x10000 a row 0x10003 gives 3, while a row of the same name with code 0x20003 is
    // passed over and the search goes on.
    if (kind == kAnyKeywordKind || (row->code & 0xFFFF0000u) == (kind & 0xFFFF0000u)) return row->code & 0xFFFFu;
  }
  return row->code;
}

// The reverse of lookupChannelKeywordCode. The result points into the table or to an empty
// literal, is never null and must not be freed; an empty string means that no row matched.
const char* lookupChannelKeywordName(const CodeNameRow* table, uint32_t stored, uint32_t kind) {
  if (!table) return "";
  const CodeNameRow* row = table;
  for (; row->name && *row->name; ++row) {
    // A marker row matches only on the full stored value. With kAnyKeywordKind these are the only
    // rows that can match, as the plain comparison below needs a definite kind.
    if (isMarkerCode(row->code)) {
      if (row->code == stored) return row->name;
      continue;
    }
    // The stored code is joined with the kind before comparing: stored 3 under kind 0x10000 looks
    // for 0x10003. The bound on stored keeps a marker's low 16 bits from matching an ordinary row
    // by chance.
    if (kind != kAnyKeywordKind && row->code == ((kind & 0xFFFF0000u) | (stored & 0xFFFFu)) && stored < kMarkerFloor) {
      return row->name;
    }
  }
  return row->name ? row->name : "";
}

std::string formatChannelCode(const CodeNameRow* table, uint32_t stored, uint32_t kind) {
  return lookupChannelKeywordName(table, stored, kind);
}

std::string formatChannelFloat(const CodeNameRow* table, float value) {
  // Only marker values are looked up by name. A plain 3.0 is printed as a number even if the table
  // has a row with code 3, and a marker without a row falls through to the number too.
  if (const std::optional<uint32_t> code = floatAsCode(value); code && isMarkerCode(*code)) {
    const char* name = lookupChannelKeywordName(table, *code, kAnyKeywordKind);
    if (name && *name) return name;
  }
  return formatChannelNumber(value);
}

std::string formatChannelNumber(float value) {
  // "%0.7G" in the "C" locale, whatever locale the host set.
  char text[64];
  // Seven significant digits need far less than 64 characters even with sign and exponent, so the
  // error code is not tested. 1000000 prints as "1000000", 12345678 as "1.234568E+07".
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 7);
  std::string out(text, written.ptr);
  // to_chars writes the exponent letter, "inf" and "nan" in lower case; the G form wants them in
  // upper case.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Text after the number is ignored, so "12.5abc" reads as 12.5. On failure value is left as it
// was.
bool parseLeadingFloat(const char* text, float& value) {
  // "%f" in the "C" locale: white space, a sign, then the longest number.
  if (!text) return false;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // from_chars accepts a leading minus but no plus, so the sign is taken off by hand and applied
  // at the end.
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // A second sign is refused here, because from_chars would otherwise accept the minus in "+-5".
  if (*p == '+' || *p == '-') return false;
  float number = 0.0f;
  const std::from_chars_result read = std::from_chars(p, p + std::strlen(p), number, std::chars_format::general);
  // This covers both a text without a number and one outside the float range.
  if (read.ec != std::errc()) return false;
  value = negative ? -number : number;
  return true;
}

std::string formatChannelValueUnit(const VALUEUNIT& value) { return formatValueUnit(value); }

// A keyword wins over a number; only a text the table does not know is read as decimal. A null
// table leaves just the number form. The output code is written only on success.
int parseChannelCode(const CodeNameRow* table, const char* text, uint32_t kind, int notValid, uint32_t& code) {
  if (!text) return notValid;
  uint32_t found = lookupChannelKeywordCode(table, text, kind);
  if (found == kMarkerParamNotKnown) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // long may be wider than 32 bits, so the range is tested before narrowing. end == text means
    // that no digit was read.
    if (end == text || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
      return notValid;
    }
    found = static_cast<uint32_t>(static_cast<int32_t>(number));
  }
  // Markers must keep all 32 bits to be recognised later; other codes are stored without the kind
  // in the upper half.
  code = isMarkerCode(found) ? found : (found & 0xFFFFu);
  return ERR_NONE;
}

// Tries the readings in a fixed order: marker name, table keyword, number with or without a unit,
// then a bare leading number. The first that fits decides, and value is written only when the call
// succeeds.
int parseChannelFloat(const CodeNameRow* table, const char* text, int notValid, float& value,
                      const Prop::Property* property) {
  if (!text) return notValid;
  // The marker names first: a table may hold a value of the same name
  // before its marker rows (the counter's sub-channel input "Auto").
  if (const uint32_t marker = propertyMarkerCodeOf(text); marker != 0) {
    value = static_cast<float>(marker);
    return ERR_NONE;
  }
  // A keyword becomes its code as a float: a row 0x10005 gives 5.0. Any kind is accepted because
  // the caller has none to give.
  const uint32_t found = lookupChannelKeywordCode(table, text, kAnyKeywordKind);
  if (found != kMarkerParamNotKnown) {
    value = static_cast<float>(found);
    return ERR_NONE;
  }
  // A number alone or in a unit of the item's kind, converted.
  if (double inUnit = 0.0; readPropertyNumber(text, property, inUnit)) {
    // The negated comparison also refuses NaN, which a plain greater-than test would let through.
    // A number that fits a double but not a float is refused as well.
    if (!(std::fabs(inUnit) <= std::numeric_limits<float>::max())) return notValid;
    value = static_cast<float>(inUnit);
    return ERR_NONE;
  }
  // A unit of another kind is never read as the item's.
  if (endsInUnitName(text)) return notValid;
  float number = 0.0f;
  // "nan", "inf" and numbers beyond the float range are no settable value.
  if (!parseLeadingFloat(text, number) || !std::isfinite(number)) return notValid;
  value = number;
  return ERR_NONE;
}

// The board is judged first, so a call with both numbers wrong reports the board. The runners call
// this before they dereference a field pointer.
int checkChannelAddress(int board, int channel, int recordCount, int channelError) {
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (channel < 0 || channel >= recordCount) return channelError;
  return ERR_NONE;
}

int expandChannelListFrom(std::vector<int32_t>& list, int32_t board, int32_t selector, int32_t count,
                          const std::vector<int32_t>& group, int channelError) {
  // The list is emptied before any check, so a refused call never leaves channels of an earlier
  // one behind.
  list.clear();
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  // The two special selectors are handled before the range test, which would otherwise refuse
  // them. 100000 means every channel of the board; with a count of 0 the list is empty and the
  // call still succeeds.
  if (selector == 100000) {
    for (int32_t c = 0; c < count; ++c) list.push_back(c);
    return ERR_NONE;
  }
  // 100001 means the group, taken in its own order with duplicates kept.
  if (selector == 100001) {
    for (const int32_t c : group) {
      // A group entry the board does not have is not handed on either.
      if (c >= 0 && c < count) list.push_back(c);
    }
    return ERR_NONE;
  }
  if (selector < 0 || selector >= count) return channelError;
  list.push_back(selector);
  return ERR_NONE;
}

namespace {

using ChannelPropEntries = std::vector<ChannelPropFloatEntry>;

// What both roundings share: the refusals, an allowed value stored as it
// is, the scan for the smallest and largest entry (the first of equals),
// the result kind and the store; `choose` picks the entry to store.
template <class Trace, class Choose>
int roundToAllowedFloat(Trace& trace, uint8_t* pChangeFlag, float* pTarget, float fValueToSet,
                        const Prop::Property& rProp, Choose&& choose) {
  // The refusals come before any write, so a null target, a field marked not used or a non-finite
  // request changes neither value nor flag.
  if (!pTarget) return kValueNotValid;
  if (isNotUsedFloat(*pTarget)) return kValueNotUsed;
  if (!std::isfinite(fValueToSet)) return kValueNotValid;
  // The whole list is searched here, not only the rounding candidates. A marker that the list
  // names is therefore stored as it is.
  if (Prop::find(rProp.values, Prop::ValueVariant(fValueToSet)) != rProp.values.end()) {
    storeRounded(pChangeFlag, pTarget, fValueToSet);
    return ERR_NONE;
  }
  const ChannelPropEntries entries = roundingCandidates(rProp.values);
  try {
    // The index lookup of an empty scan fails like an index beyond the list.
    if (entries.empty()) throw std::out_of_range("no allowed float value in the value list");
  } catch (const std::exception& e) {
    TraceLineBuffer line("Exception: ");
    korva_trace::appendTextItem(line, "const char* e.what()", e.what(), e.what());
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, line.getText());
    return ERR_INTERNAL_ERROR;
  }
  const ChannelPropFloatEntry* minimum = &entries.front();
  const ChannelPropFloatEntry* maximum = &entries.front();
  for (const ChannelPropFloatEntry& e : entries) {
    // Strict comparisons keep the first of equal entries. The pointers stay valid because entries
    // is not changed after this.
    if (e.value < minimum->value) minimum = &e;
    if (e.value > maximum->value) maximum = &e;
  }
  // The result tells where the request lay, not which entry was picked. With 1, 2 and 5 allowed, 3
  // is adjusted, 9 is too high and 0.5 is too low; in all three cases an allowed value is still
  // stored.
  int result = kValueAdjusted;
  if (fValueToSet > maximum->value) {
    result = kAdjustedTooHigh;
  } else if (fValueToSet < minimum->value) {
    result = kAdjustedTooLow;
  }
  storeRounded(pChangeFlag, pTarget, choose(entries, *minimum, *maximum).value);
  return result;
}

}  // namespace

// Rounds up to the next allowed value. With 1, 2 and 5 allowed, 3 becomes 5, 0.5 becomes 1, and 9
// becomes 5 because nothing lies above it.
int AdjustFloatToHigher(uint8_t* pChangeFlag, float* pTarget, float fValueToSet, const Prop::Property& rProp) {
  korva_trace::ChannelFloatAdjustTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "AdjustFloatToHigher", pChangeFlag,
                                             pTarget, fValueToSet, rProp);
  return roundToAllowedFloat(trace, pChangeFlag, pTarget, fValueToSet, rProp,
                             [fValueToSet](const ChannelPropEntries& entries, const ChannelPropFloatEntry&,
                                           const ChannelPropFloatEntry& maximum) -> const ChannelPropFloatEntry& {
                               const ChannelPropFloatEntry* notBelow = nullptr;
                               for (const ChannelPropFloatEntry& e : entries) {
                                 // Picks the smallest entry that is not below the request,
                                 // whatever the order of the list.
                                 if (e.value >= fValueToSet && (!notBelow || e.value < notBelow->value)) notBelow = &e;
                               }
                               return notBelow ? *notBelow : maximum;
                             });
}

// Rounds down to the next allowed value. With 0, 2 and 5 allowed, 3 becomes 2. A request of 1
// becomes 0 if bAllowZero is set and 2 if not.
int AdjustFloatToLower(uint8_t* pChangeFlag, float* pTarget, float fValueToSet, const Prop::Property& rProp,
                       uint32_t bAllowZero) {
  korva_trace::ChannelFloatLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "AdjustFloatToLower", pChangeFlag,
                                            pTarget, fValueToSet, rProp, bAllowZero);
  return roundToAllowedFloat(
      trace, pChangeFlag, pTarget, fValueToSet, rProp,
      [fValueToSet, bAllowZero](const ChannelPropEntries& entries, const ChannelPropFloatEntry& minimum,
                                const ChannelPropFloatEntry&) -> const ChannelPropFloatEntry& {
        const ChannelPropFloatEntry* notAbove = nullptr;
        const ChannelPropFloatEntry* smallestPositive = nullptr;
        for (const ChannelPropFloatEntry& e : entries) {
          // Zero is skipped as a candidate when it is not allowed. A request equal to a listed 0
          // does not get this far, since the shared steps store it first.
          if (e.value <= fValueToSet && (bAllowZero || e.value != 0.0f) && (!notAbove || e.value > notAbove->value)) {
            notAbove = &e;
          }
          if (e.value > 0.0f && (!smallestPositive || e.value < smallestPositive->value)) smallestPositive = &e;
        }
        if (notAbove) return *notAbove;
        // Reached when no entry lies at or below the request. The minimum is used unless it is a
        // zero that is not allowed; then the smallest positive entry replaces it, if there is one.
        if (bAllowZero || minimum.value != 0.0f || !smallestPositive) return minimum;
        return *smallestPositive;
      });
}

// Limits a value to the span of the list without moving it onto an entry: with 1 and 5 listed, 3
// stays 3 and 9 becomes 5.
float clampToAllowedFloats(float value, const Prop::Property& rProp) {
  const ChannelPropEntries entries = roundingCandidates(rProp.values);
  // Without candidates there are no bounds to dereference, so the value passes unchanged.
  if (entries.empty()) return value;
  const auto [low, high] = std::minmax_element(
      entries.begin(), entries.end(),
      [](const ChannelPropFloatEntry& a, const ChannelPropFloatEntry& b) { return a.value < b.value; });
  return std::clamp(value, low->value, high->value);
}

// A list holding nothing but markers or non-float entries counts as having no allowed float.
bool listsAllowedFloat(const Prop::Property& rProp) { return !roundingCandidates(rProp.values).empty(); }

// Ordinary numbers pass without a look at the list. A marker passes only if the node's values name
// it.
int refuseUnlistedMarker(float value, const Prop::Property& node, int notValid) {
  if (!isPropertyMarkerValue(value)) return ERR_NONE;
  return Prop::find(node.values, Prop::ValueVariant(value)) == node.values.end() ? notValid : ERR_NONE;
}

bool HasProgMinMax(const Prop::Property& property) {
  return property.findAttribute("ProgMin") != nullptr && property.findAttribute("ProgMax") != nullptr;
}

// Clips the request to the limits and stores the result; both limits are allowed values. With
// limits 10 and 100, 5 stores 10 and answers too low, 250 stores 100 and answers too high.
int CheckProgMinMax(uint8_t* pChangeFlag, float* pTarget, float fValueToSet, const Prop::Property& rProp) {
  korva_trace::ChannelFloatAdjustTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CheckProgMinMax", pChangeFlag,
                                             pTarget, fValueToSet, rProp);
  const Prop::ValueVariant* progMin = rProp.findAttribute("ProgMin");
  const Prop::ValueVariant* progMax = rProp.findAttribute("ProgMax");
  // Answered before the request is judged, so the caller can tell an item without limits apart and
  // turn to its value list instead.
  if (!progMin || !progMax) return kNoProgLimits;
  if (!std::isfinite(fValueToSet) || !pTarget) return kValueNotValid;
  // Unlike the rounding functions, this raises the flag for every finite request, even if the
  // stored value stays the same.
  if (pChangeFlag) *pChangeFlag = 1;
  float low = 0.0f;
  float high = 0.0f;
  readBound(progMin, low);
  readBound(progMax, high);
  if (fValueToSet < low) {
    *pTarget = low;
    return kAdjustedTooLow;
  }
  if (fValueToSet > high) {
    *pTarget = high;
    return kAdjustedTooHigh;
  }
  *pTarget = fValueToSet;
  return ERR_NONE;
}

// Only compares and stores nothing. Both limits are parsed with the Unit text, so an item lacking
// Unit is treated like one without limits.
int checkProgMinMax(const RationalScalar& value, const Prop::Property& rProp) {
  const Prop::ValueVariant* progMin = rProp.findAttribute("ProgMin");
  const Prop::ValueVariant* progMax = rProp.findAttribute("ProgMax");
  const Prop::ValueVariant* unit = rProp.findAttribute("Unit");
  if (!progMin || !progMax || !unit) return kNoProgLimits;
  const std::string unitText = unit->toString();
  Scalar low;
  Scalar high;
  // A limit that cannot be parsed makes the value not valid, since there is nothing to compare it
  // with.
  if (!parseRationalScalarChecked(progMin->toString(), unitText, low) ||
      !parseRationalScalarChecked(progMax->toString(), unitText, high)) {
    return kValueNotValid;
  }
  if (value < low) return kAdjustedTooLow;
  if (value > high) return kAdjustedTooHigh;
  return ERR_NONE;
}

bool readPropertyNumber(const char* text, const Prop::Property* property, double& value) {
  const Prop::ValueVariant* unit = property ? property->findAttribute("Unit") : nullptr;
  return readNumberInUnit(text, unit ? unit->toString() : std::string(), value);
}

// Null means that the kind or channel does not exist, an empty string can mean that the stored
// mode code has no name. Callers have to test for both.
const char* GetChannelModeName(const BOARD_PROP& record, int channel, uint32_t channelType) {
  switch (channelType) {
    case 0:
      if (channel < 0 || channel >= 32) return nullptr;
      return getAIPropertyCodeName(static_cast<uint32_t>(record.AiChnProp[channel].Mode), kAiModeKind);
    case 1:
      if (channel < 0 || channel >= 16) return nullptr;
      return lookupChannelKeywordName(getCntKeywordTable(), record.CntChnProp[channel].mode(), kChannelModeKind);
    case 2:
      if (channel < 0 || channel >= 64) return nullptr;
      return lookupChannelKeywordName(getDiKeywordTable(), record.DiChnProp[channel].mode(), kChannelModeKind);
    case 3:
      // One board counter, its record behind the counter records.
      if (channel != 0) return nullptr;
      return lookupChannelKeywordName(getBdCntKeywordTable(), record.BdCntChnProp.mode(), kChannelModeKind);
    case 4:
      // The CAN record kept here holds the settings the device layer sends
      // (its Mode word is the controller's sync-counter setting, 0..2), not
      // a mode code. The kind has one mode, "HighSpeed" (code 0), which is
      // every CAN channel's current mode.
      if (channel < 0 || channel >= 4) return nullptr;
      return lookupCANKeywordName(kCanModeHighSpeed, kChannelModeKind);
    case 5:
      if (channel < 0 || channel >= 4) return nullptr;
      return lookupCANFDKeywordName(record.CanFDChnProp[channel].mode(), kChannelModeKind);
    case 6:
      // This kind has a single record, and the channel number is not looked at.
      return lookupChannelKeywordName(getARefOutputTable(), record.ARefChnProp.Mode, kARefModeKind);
    case 7:
      if (channel < 0 || channel >= 4) return nullptr;
      return lookupChannelKeywordName(getUARTKeywordTable(), record.UartChnProp[channel].mode(), kChannelModeKind);
    default:
      return nullptr;
  }
}

// An unknown board or kind counts as zero channels, so the callers need no separate error path.
int32_t describedChannelCount(int32_t board, uint32_t channelType) {
  if (board < 0 || board >= kBoardPropCount) return 0;
  const BOARD_DECLARED_COUNTS& counts = g_boardProps[board].FeatureInfo.Declared;
  switch (channelType) {
    case 0:
      return static_cast<int32_t>(counts.AI);
    case 1:
      return static_cast<int32_t>(counts.CNT);
    case 2:
      return static_cast<int32_t>(counts.Discret);
    case 3:
      return static_cast<int32_t>(counts.BoardCNT);
    case 4:
      return static_cast<int32_t>(counts.CAN);
    case 5:
      return static_cast<int32_t>(counts.CANFD);
    case 6:
      return static_cast<int32_t>(counts.ARef);
    case 7:
      return static_cast<int32_t>(counts.UART);
    default:
      return 0;
  }
}

int expandDescribedChannels(std::vector<int32_t>& list, int32_t board, int32_t selector, uint32_t channelType,
                            int channelError) {
  // The described channels have no group, so selector 100001 succeeds with an empty list. A wrong
  // board is still reported as such, because expandChannelListFrom tests it before using the
  // count.
  static const std::vector<int32_t> kNoGroup;
  return expandChannelListFrom(list, board, selector, describedChannelCount(board, channelType), kNoGroup,
                               channelError);
}

// Turns the general outcome of the check and rounding functions into the item's own error codes.
// ERR_NONE and real errors pass through unchanged, and so would kNoProgLimits, which the caller
// must resolve beforehand.
int mapResultKind(int kind, const ChannelItemCodes& codes) {
  switch (kind) {
    case kAdjustedTooHigh:
      return codes.tooHigh;
    case kAdjustedTooLow:
      return codes.tooLow;
    case kValueNotValid:
      return codes.notValid;
    case kValueNotUsed:
      return codes.notUsed;
    case kValueAdjusted:
      return codes.adjusted;
    default:
      return kind;
  }
}

// On a bad address out keeps its former text; it is assigned only after the check.
int runChannelFloatGetter(const ChannelFloatItem& item, int board, int channel, std::string& out) {
  OptionalGetterTrace trace;
  openGetterTrace(trace, item.names.getter, board, channel, out);
  if (const int check = checkChannelAddress(board, channel, item.recordCount, item.channelError); check != ERR_NONE) {
    return check;
  }
  out = formatChannelFloat(item.keywords, *item.field(board, channel));
  return ERR_NONE;
}

int runChannelCodeGetter(const ChannelCodeItem& item, int board, int channel, std::string& out) {
  OptionalGetterTrace trace;
  openGetterTrace(trace, item.names.getter, board, channel, out);
  if (const int check = checkChannelAddress(board, channel, item.recordCount, item.channelError); check != ERR_NONE) {
    return check;
  }
  // The item's kind picks the right rows where several kinds share one table.
  out = formatChannelCode(item.keywords, *item.field(board, channel), item.kind);
  return ERR_NONE;
}

// Turns the text into a number and leaves the storing to the item's record setter, whose answer is
// returned as it is.
int runChannelFloatSetter(const ChannelFloatItem& item, int board, int channel, const char* text) {
  OptionalSetterTrace trace;
  openSetterTrace(trace, item.names.setter, board, channel, text);
  if (const int check = checkChannelAddress(board, channel, item.recordCount, item.channelError); check != ERR_NONE) {
    return check;
  }
  // Tested before the text is parsed, so a field marked not used gives this answer even for
  // unreadable text.
  if (isNotUsedFloat(*item.field(board, channel))) return item.codes.notUsed;
  float value = 0.0f;
  // The node is needed here only for its unit. If it is missing, the text is parsed without one
  // and the call goes on.
  const Prop::Property* property =
      item.node ? findChannelItemNode(board, channel, item.channelType, item.node, true) : nullptr;
  if (const int parsed = parseChannelFloat(item.keywords, text, item.codes.notValid, value, property);
      parsed != ERR_NONE) {
    return parsed;
  }
  return item.recordSetter(board, channel, value);
}

int runChannelCodeSetter(const ChannelCodeItem& item, int board, int channel, const char* text) {
  OptionalSetterTrace trace;
  openSetterTrace(trace, item.names.setter, board, channel, text);
  if (const int check = checkChannelAddress(board, channel, item.recordCount, item.channelError); check != ERR_NONE) {
    return check;
  }
  uint32_t code = 0;
  if (const int parsed = parseChannelCode(item.keywords, text, item.kind, item.codes.notValid, code);
      parsed != ERR_NONE) {
    return parsed;
  }
  // Only the address and the text are judged here; whether the code suits the channel is left to
  // the record setter.
  return item.recordSetter(board, channel, code);
}

// The node comes from the caller and may be null. The checks run from address to stored marker to
// node to requested marker, and the stored value is touched only after all of them have passed.
int runChannelFloatRecordSetter(const ChannelFloatItem& item, int board, int channel, float value,
                                const Prop::Property* node, uint8_t* updateFlag) {
  return withRecordHandlerTrace(item.channelType, item.names.recordSetter, board, channel, [&](auto& trace) -> int {
    if (const int check = checkChannelAddress(board, channel, item.recordCount, item.channelError); check != ERR_NONE) {
      return check;
    }
    float* stored = item.field(board, channel);
    if (isNotUsedFloat(*stored)) return item.codes.notUsed;
    if (!node) {
      KORVA_TRACE_LOG(trace, kNodeMissingLogLevel, "Mode not found");
      return ERR_INTERNAL_ERROR;
    }
    // This has to come before the limits: a marker is a huge number there and would be clipped to
    // a smaller upper limit and stored as if it had been asked for.
    if (const int marker = refuseUnlistedMarker(value, *node, item.codes.notValid); marker != ERR_NONE) return marker;
    int kind = CheckProgMinMax(updateFlag, stored, value, *node);
    // Limits take precedence; the value list is used only when the item has none. This also
    // ensures that kNoProgLimits does not reach mapResultKind.
    if (kind == kNoProgLimits) kind = AdjustFloatToHigher(updateFlag, stored, value, *node);
    return mapResultKind(kind, item.codes);
  });
}

// Looks below node_path for the child element whose text equals val and returns the number in its
// name: for val 0.5 the element ID3 with text 0.5 gives index 3. val_node is filled only on a
// match.
int GetXMLNodeEqual(pugi::xml_node pParentNode, const char* node_path, float val, _sValNode* val_node) {
  korva_trace::XmlNodeEqualNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetXMLNodeEqual", pParentNode,
                                           node_path, val, val_node);
  if (!val_node) return ERR_PARAM_INVALID;
  if (!node_path || !pParentNode) return ERR_TARGET_UNKNOWN;
  pugi::xml_node node;
  try {
    // pugixml throws for a malformed XPath expression; that is reported like a path that leads
    // nowhere.
    node = pParentNode.select_node(node_path).node();
  } catch (const pugi::xpath_exception&) {
    return ERR_TARGET_UNKNOWN;
  }
  if (!node || !node.first_child()) return ERR_TARGET_UNKNOWN;
  for (const pugi::xml_node child : node.children()) {
    // Comments and bare text are children too and have no usable name.
    if (child.type() != pugi::node_element) continue;
    const std::string text = child.text().get();
    float value = 0.0f;
    // The word "off" stands for this value in the comparison, so a caller finds the "off" entry by
    // passing the same number.
    if (StringUtils::equalsNoCase(text, "off")) {
      value = 2147480064.0f;
    } else {
      char* end = nullptr;
      value = std::strtof(text.c_str(), &end);
      // strtof leaves end at the start when the text holds no number; such an element is skipped
      // instead of being read as 0.
      if (end == text.c_str()) continue;
    }
    int index = -1;
    char tail = 0;
    // The extra %c detects trailing characters: "ID3" converts one field and is accepted, "ID3x"
    // converts two and is not. The equality test means that a NaN never matches.
    if (!(value == val) || std::sscanf(child.name(), "ID%d%c", &index, &tail) != 1) continue;
    val_node->index = index;
    val_node->value = value;
    return ERR_NONE;
  }
  // The path exists but no child matches, which is kept distinct from the unknown-target answer
  // above.
  return ERR_INTERNAL_ERROR;
}

int GetXMLNodeEqual(int board_no, const char* node_path, float val, _sValNode* val_node) {
  korva_trace::XmlNodeEqualBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetXMLNodeEqual", board_no,
                                            node_path, val, val_node);
  KorvaBoardMgr& manager = getBoardMgr();
  if (board_no < 0 || board_no >= kBoardPropCount) return ERR_INTERNAL_ERROR;
  if (!val_node) return ERR_PARAM_INVALID;
  // Set before the search, so that after a failed lookup the caller reads -1 and not an old index.
  val_node->index = -1;
  const pugi::xml_document* document = manager.part<BoardDocuments>(board_no)->getPropertiesXML();
  if (!document) return ERR_TARGET_UNKNOWN;
  return GetXMLNodeEqual(*document, node_path, val, val_node);
}

int updateChannelConfig(int nBoardNo, uint32_t ChannelType, const BOARD_CHANNEL_CONFIG& rChannelConfigMain,
                        const BOARD_CHANNEL_CONFIG& rChannelConfigSub) {
  KorvaBoardMgr& manager = getBoardMgr();
  // The cast turns a negative number into a very large one, so a single comparison covers both
  // ends. kVirtualBoardIndex itself is accepted.
  if (static_cast<uint32_t>(nBoardNo) > static_cast<uint32_t>(kVirtualBoardIndex)) return ERR_BOARD_NO_NOT_VALID;
  const std::shared_ptr<BoardRings> board = manager.partAt<BoardRings>(nBoardNo);
  // The configuration is read, changed and written back as a whole, so the slots of the other
  // kinds keep their values.
  BoardChannelConfig config = board->getChannelConfig();
  const auto put = [&config](std::size_t slot, const BOARD_CHANNEL_CONFIG& word) {
    config.entries[slot].count = word.count;
    config.entries[slot].size = word.size;
  };
  // The six words: AI main, counter main and sub, digital main, board
  // counter main and sub.
  switch (ChannelType) {
    // The AI and digital kinds have one word each; rChannelConfigSub is ignored for them.
    case 0:
      put(0, rChannelConfigMain);
      break;
    case 1:
      put(1, rChannelConfigMain);
      put(2, rChannelConfigSub);
      break;
    case 2:
      put(3, rChannelConfigMain);
      break;
    case 3:
      put(4, rChannelConfigMain);
      put(5, rChannelConfigSub);
      break;
    case 4:
      return ERR_CHANNEL_NOT_AVAILABLE;
    default:
      KORVA_LOG(LogDeveloperDebug, "ChannelType invalid");
      return ERR_CHANNEL_NOT_AVAILABLE;
  }
  // Reached only for a known kind; the refused ones return earlier and leave the board's
  // configuration untouched.
  board->setChannelConfig(config);
  return ERR_NONE;
}

// The result is a bare pointer into the board model. The shared_ptr taken here is released on
// return, so the pointer is good only while the model is held elsewhere; do not keep it.
const Prop::Property* findChannelItemNode(int board, int channel, uint32_t channelType, const char* item, bool byMode) {
  if (!item || board < 0 || board >= kBoardPropCount) return nullptr;
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!model) return nullptr;
  if (!byMode) return model->findChannelProperty(channel, channelType, item);
  // The search by mode uses the mode stored in the record now, so a new mode has to be stored
  // before its items are looked up.
  const char* mode = GetChannelModeName(g_boardProps[board], channel, channelType);
  if (!mode || !*mode) return nullptr;
  return model->findModeProperty(channel, channelType, mode, item);
}

// Stores a code only if the item's list holds exactly that value; nothing is rounded. The answers
// are built from base: base + 1 for a value that is not valid, -base for a field marked not used.
int setChannelPropGeneric(int board, int channel, uint32_t channelType, const char* item, const uint32_t* requested,
                          uint32_t* stored, int base, uint8_t* updateFlag) {
  korva_trace::GenericSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, genericSetterName(channelType), board,
                                        channel);
  (void)getBoardMgr();
  const Prop::Property* node = findChannelItemNode(board, channel, channelType, item, true);
  if (!node) {
    KORVA_TRACE_LOG(trace, kNodeMissingLogLevel, "{} not found", item ? item : "");
    return absentItemAnswer(base);
  }
  if (!requested || !stored) return base + 1;
  if (*stored == kMarkerParamNotUsed) return -base;
  if (Prop::indexOf(node->values, Prop::ValueVariant(*requested)) < 0) return base + 1;
  // The flag is raised even when the new code equals the stored one.
  if (channel >= 0 && updateFlag) *updateFlag = 1;
  *stored = *requested;
  return ERR_NONE;
}

int setChannelPropGenericValueUnit(int board, int channel, uint32_t channelType, const char* item,
                                   const VALUEUNIT* requested, VALUEUNIT* stored, int base, uint8_t* updateFlag) {
  korva_trace::GenericSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, genericSetterName(channelType), board,
                                        channel);
  (void)getBoardMgr();
  const Prop::Property* node = findChannelItemNode(board, channel, channelType, item, true);
  if (!node) return absentItemAnswer(base);
  if (!requested || !stored || !std::isfinite(requested->Val)) return base + 1;
  const Prop::ValueVariant* unit = node->findAttribute("Unit");
  const uint32_t nodeUnit = unit ? unitFromName(unit->toString()) : UNIT_NONE;
  // An item without a known unit refuses every request. Otherwise only the kind of unit has to
  // agree, so MHz is accepted for an item given in Hz.
  if (nodeUnit == UNIT_NONE || unitKindOf(nodeUnit) != unitKindOf(requested->Unit)) return base + 1;
  if (stored->Val == kNotUsedFloat) return -base;
  // Shared by both ways of accepting a request. The value is stored in the unit it was requested
  // in, not converted to the node's.
  const auto store = [&] {
    if (channel >= 0 && updateFlag) *updateFlag = 1;
    *stored = *requested;
    return ERR_NONE;
  };
  // A listed value is accepted without looking at the limits; they are consulted only for the
  // rest.
  if (Prop::indexOf(node->values, Prop::ValueVariant(*requested)) >= 0) return store();
  // The limits only decide here: a request outside them is refused, not
  // clipped, and the stored value stays. They are in the node's unit, so
  // "201 MHz" is compared as 201000000 Hz.
  float probe = stored->Val;
  // CheckProgMinMax writes the clipped value to its target and raises its flag. A local probe and
  // a null flag keep those effects away from the record.
  switch (CheckProgMinMax(nullptr, &probe, convertValueUnit(*requested, nodeUnit).Val, *node)) {
    case ERR_NONE:
      return store();
    case kAdjustedTooHigh:
      return base + 2;
    case kAdjustedTooLow:
      return base + 3;
    default:
      // Neither one of the values nor limits that admit it.
      return base + 1;
  }
}

namespace {

template <class Trace>
void writeDefaultInto(Trace& trace, const ChannelDefaultField& field, const Prop::ValueVariant& value) {
  enum { kMarker, kKeep, kUnsigned, kFloat } how = kMarker;
  switch (value.tag()) {
    case Prop::ValueVariant::UInt:
      how = kUnsigned;
      break;
    case Prop::ValueVariant::Float:
      how = kFloat;
      break;
    case Prop::ValueVariant::ValueUnit:
      // A default that carries its own unit is not written here: the function returns early and
      // the field keeps what it has.
      how = kKeep;
      break;
    case Prop::ValueVariant::None:
      break;
    default:
      // An unexpected type is logged and then handled like a missing default. The level is tested
      // first, so the line is built only if it will be written.
      if (isLogWritten(LogDeveloperDebug)) {
        TraceLineBuffer line("Invalid Conversion Type ");
        line.appendFormat(" uint32 vv.GetValueType() = 0x%.8X,", static_cast<unsigned>(value.tag()));
        KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, line.getText());
      }
      break;
  }
  if (how == kKeep) return;
  if (field.code) {
    if (how == kUnsigned) {
      *field.code = value.asUInt();
    } else if (how == kFloat && std::isfinite(value.asFloat()) && std::fabs(value.asFloat()) < 2147483648.0f) {
      *field.code = static_cast<uint32_t>(static_cast<int32_t>(value.asFloat()));
    } else {
      *field.code = kMarkerParamNotUsed;
    }
  }
  const float real = how == kUnsigned ? static_cast<float>(value.asUInt())
                     : how == kFloat  ? value.asFloat()
                                      : kNotUsedFloat;
  if (field.real) *field.real = real;
  // The unit is set to the marker as well, because the default came without one.
  if (field.valueUnit) *field.valueUnit = VALUEUNIT{real, UNIT_NONE_MARKER};
}

}  // namespace

// For callers outside a trace scope; the writing is the same as in the default setter.
void writeChannelDefault(const ChannelDefaultField& field, const Prop::ValueVariant& value) {
  ChannelUntracedStep untraced;
  writeDefaultInto(untraced, field, value);
}

// Resets a channel to the defaults of the requested mode. Nothing is written until the mode's
// properties and the address have both been confirmed, so a refused call leaves the record as it
// was.
int runChannelDefaultSetter(const ChannelDefaultKind& kind, int board, int channel, uint32_t requestedMode) {
  return withRecordHandlerTrace(
      kind.channelType, defaultSetterName(kind.channelType), board, channel, [&](auto& trace) -> int {
        // For these kinds a wrong board is reported as such. For the others it yields no model and
        // ends in the "Mode not found" answer below.
        if (kind.modeStoredBySetter) {
          if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
        }
        const char* mode = lookupChannelKeywordName(kind.keywords, requestedMode, kind.modeKind);
        // model stays in scope to the end of the body and so keeps the property map it hands out
        // alive while the defaults are copied.
        const std::shared_ptr<Prop::Board> model =
            board >= 0 && board < kBoardPropCount ? getBoardMgr().part<BoardDocuments>(board)->getPropBoard() : nullptr;
        const Prop::PropertyMap* properties =
            model && mode && *mode ? model->findModePropertyMap(channel, kind.channelType, mode) : nullptr;
        if (!properties) {
          KORVA_TRACE_LOG(trace, kNodeMissingLogLevel, "Mode not found");
          return -1;
        }
        // This must precede the calls to modeField, fields and updateFlag, whose results are used
        // without a test.
        if (const int check = checkChannelAddress(board, channel, kind.recordCount, kind.channelError);
            check != ERR_NONE) {
          return check;
        }
        // modeField is called only for kinds that leave the mode to this function, so only they
        // have to provide it.
        if (!kind.modeStoredBySetter) *kind.modeField(board, channel) = requestedMode;
        for (const ChannelDefaultField& field : kind.fields(board, channel)) {
          writeDefaultInto(trace, field, properties->defaultValueOf(field.keyword));
        }
        // Runs after all fields are written, so it works on the complete set of defaults. The
        // update flag is raised last, and only when the whole reset went through.
        if (kind.followUp) kind.followUp(board, channel);
        *kind.updateFlag(board, channel) = 1;
        return ERR_NONE;
      });
}
