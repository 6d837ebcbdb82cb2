/*
 * Turns text into numbers, values with units, keyword markers and ranges, and maps codes to names
 * and back. The value readers try a number first and fall back to the caller's keyword lookup; the
 * range readers split at "..", read both parts and put the bounds in order. Failure is reported by
 * false, null or an error code, and what happens to the output then differs between the functions.
 * Name lookup has two forms: linear search through tables closed by an end row, and a hash that
 * ignores ASCII case and numbers its names, under which the index keeps their codes.
 */
#include "ValueText.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "CNumeric.h"

namespace {

constexpr int kErrCommandInvalid = 100009;  // ERR_COMMAND_INVALID

// Only A to Z change, whatever the process locale; bytes above 0x7F stay as they are.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool asciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A table ends at a row whose name is null or empty. The searches stop there and use that row as
// the answer for "not found", so a table without one would be read past its end.
bool isEndRow(const CodeNameRow& row) { return row.name == nullptr || row.name[0] == '\0'; }

const char* endRowName(const CodeNameRow& row) { return row.name == nullptr ? "" : row.name; }

bool isKeywordMarkerCode(uint32_t code) { return code == PROP_MARKER_OTHER || code == PROP_MARKER_AUTO; }

// The keyword rule: the first blank-separated token of the text, looked up;
// only the answers that are keyword markers count.
bool readKeyword(std::string_view text, ValueKeywordLookup lookup, float& out) {
  if (lookup == nullptr) {
    return false;
  }
  std::size_t begin = 0;
  while (begin < text.size() && isCSpace(text[begin])) {
    ++begin;
  }
  std::size_t end = begin;
  while (end < text.size() && !isCSpace(text[end])) {
    ++end;
  }
  if (end == begin) {
    return false;  // an empty or blank part is no keyword
  }
  // The token is cut from the middle of the text, but the lookup takes a NUL-terminated string,
  // hence the copy.
  const cnumeric::CText token(text.substr(begin, end - begin));
  const uint32_t code = lookup(token.c_str(), 0xFFFFFFFFu);
  if (!isKeywordMarkerCode(code)) {
    return false;
  }
  out = static_cast<float>(code);
  return true;
}

// Steps 2 and 3 of reading a value with unit, on a NUL-terminated text.
bool readValueUnit(const char* text, ValueKeywordLookup lookup, VALUEUNIT& out) {
  float number = 0.0f;
  if (cnumeric::readFloat(text, number) != nullptr) {
    // The span covers the number and the blanks around it, so in "-2.5e-3 mV" the unit is read
    // from "mV".
    const std::size_t numberChars = std::strspn(text, "\t +-.0123456789Ee");
    out = VALUEUNIT{number, unitFromCName(text + numberChars)};
    return true;
  }
  float marker = 0.0f;
  if (readKeyword(text, lookup, marker)) {
    // The special unit tells readValueUnitRange that this is a keyword and not a measured value.
    out = VALUEUNIT{marker, UNIT_NONE_MARKER};
    return true;
  }
  return false;
}

// A plain float ("%f%c" converts exactly one item: nothing may follow) or a keyword marker.
bool readPlainFloatOrKeyword(const char* text, ValueKeywordLookup lookup, float& out) {
  float number = 0.0f;
  const char* end = cnumeric::readFloat(text, number);
  if (end != nullptr && *end == '\0') {
    out = number;
    return true;
  }
  return readKeyword(text, lookup, out);
}

// A part that is an optional '-' and one to seven digits, the usual bound
// of a range, read in place: the value readFloat gives it (an integer below
// 2^24, which a float holds exactly). Any other part is copied to be read
// as a NUL-terminated text.
bool readPartFloatOrKeyword(std::string_view part, ValueKeywordLookup lookup, float& out) {
  std::string_view digits = part;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  if (!digits.empty() && digits.size() <= 7) {
    uint32_t whole = 0;
    bool allDigits = true;
    for (const char c : digits) {
      if (c < '0' || c > '9') {
        allDigits = false;
        break;
      }
      whole = whole * 10 + static_cast<uint32_t>(c - '0');
    }
    if (allDigits) {
      out = negative ? -static_cast<float>(whole) : static_cast<float>(whole);
      return true;
    }
  }
  // The temporary copy lives until the end of the full expression, so its pointer is good for the
  // whole call.
  return readPlainFloatOrKeyword(cnumeric::CText(part).c_str(), lookup, out);
}

struct RangeParts {
  std::string_view first;
  std::string_view second;
  bool hasSecond;
};

// Splits at the first "..", so "1...5" gives "1" and ".5". Nothing behind the dots counts as no
// second part: "1.." reads like "1".
RangeParts splitRange(std::string_view text) {
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    return {text, {}, false};
  }
  const std::string_view second = text.substr(dots + 2);
  return {text.substr(0, dots), second, !second.empty()};
}

// Writes low and high only on success. The first part must be readable, as must the second if
// there is one.
bool readValueUnitRange(const char* text, ValueKeywordLookup lookup, VALUEUNIT& low, VALUEUNIT& high) {
  if (text == nullptr || text[0] == '\0') {
    return false;
  }
  const RangeParts parts = splitRange(text);
  VALUEUNIT lo{0.0f, UNIT_NONE};
  VALUEUNIT hi{0.0f, UNIT_NONE};
  if (!readValueUnit(cnumeric::CText(parts.first).c_str(), lookup, lo)) {
    return false;
  }
  if (parts.hasSecond && !readValueUnit(cnumeric::CText(parts.second).c_str(), lookup, hi)) {
    return false;
  }
  // A keyword as the first part stands for the whole range, so both bounds get it and a second
  // part has no effect.
  if (lo.Unit == UNIT_NONE_MARKER) {
    low = lo;
    high = lo;
    return true;
  }
  if (!isValidValueUnit(lo) && !isValidValueUnit(hi)) {
    return false;
  }
  // A missing second part leaves hi at 0, and the first bound is mirrored: "5 V" gives 5 V and -5
  // V, which the swap below puts in order. A second number without a unit borrows the first one's,
  // as in "1 V..5".
  if (!isValidValueUnit(hi)) {
    hi = (hi.Val == 0.0f) ? VALUEUNIT{-lo.Val, lo.Unit} : VALUEUNIT{hi.Val, lo.Unit};
  }
  // The other way round, "1..5 V" gives its unit to the first bound.
  if (!isValidValueUnit(lo)) {
    lo.Unit = hi.Unit;
  }
  // Bounds of one kind may differ in scale, such as mV and V, but different kinds have no order to
  // sort by.
  if (unitKindOf(lo.Unit) != unitKindOf(hi.Unit)) {
    return false;
  }
  if (valueUnitGreater(lo, hi)) {
    std::swap(lo, hi);
  }
  low = lo;
  high = hi;
  return true;
}

std::string escapeForRegex(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() * 2);
  for (const char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

}  // namespace

// Compares folded characters as unsigned, so bytes above 0x7F sort behind ASCII, and a name sorts
// before its own extensions. Names that differ only in ASCII case are equal under this order.
bool AsciiCaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(asciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(asciiLower(b[i]));
    if (ca != cb) {
      return ca < cb;
    }
  }
  return a.size() < b.size();
}

namespace {

// FNV-1a over the characters with bit 5 set: the same for both cases of a
// letter (other characters may meet, which the compare sorts out).
uint32_t foldedNameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c) | 0x20u;
    hash *= 16777619u;
  }
  return hash;
}

// Whether name is stored (spelt as first added, or folded) without regard
// to case; the same spelling, the usual case, needs no folding.
bool sameNameIgnoringCase(std::string_view stored, std::string_view folded, std::string_view name) {
  // Equal lengths also keep the index into folded in range, since folding changes no length.
  if (stored.size() != name.size()) return false;
  if (stored == name) return true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (folded[i] != asciiLower(name[i])) return false;
  }
  return true;
}

}  // namespace

// Returns the slot that holds name or, if it is unknown, the free slot where it belongs. The slot
// count must be a power of two for the mask to work: with 16 slots a probe goes from 15 on to 0.
// The loop ends because insert keeps at least half of the slots free.
std::size_t FoldedNameHash::slotOf(std::string_view name, uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& entry = slots_[slot];
    if (entry.number < 0) return slot;
    const auto number = static_cast<std::size_t>(entry.number);
    if (entry.hash == hash && sameNameIgnoringCase(names_[number], folded_[number], name)) return slot;
  }
}

int32_t FoldedNameHash::find(std::string_view name) const {
  if (slots_.empty()) return -1;
  const auto first = static_cast<unsigned char>(name.empty() ? '\0' : asciiLower(name.front()));
  // A cheap filter ahead of hashing: if no stored name with this first letter has set the bit of
  // this length, the name is unknown. A set bit proves nothing, and the probe decides.
  if ((lengthsByFirst_[first] & lengthBit(name.size())) == 0) return -1;
  // An unknown name ends at a free slot, whose negative number is the "not found" answer.
  return slots_[slotOf(name, foldedNameHash(name))].number;
}

// Moves the entries by their stored hashes. Stored names are distinct, so finding a free slot is
// enough and no names are compared.
void FoldedNameHash::rehash(std::size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(slots_);
  const std::size_t mask = slotCount - 1;
  for (const Slot& entry : old) {
    if (entry.number < 0) continue;
    std::size_t slot = entry.hash & mask;
    while (slots_[slot].number >= 0) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

// Returns the number of name, adding it if it is new. Numbers run from 0 in the order of adding
// and do not change; a later spelling in another case gets the old number. The table starts with
// 16 slots and doubles when the ninth name arrives, as 2 * 9 is more than 16.
int32_t FoldedNameHash::insert(std::string_view name) {
  if (const int32_t number = find(name); number >= 0) return number;
  // Before any slot is taken: find reads it whenever there are slots.
  if (lengthsByFirst_.empty()) lengthsByFirst_.assign(256, 0);
  // At most half the slots taken: probes stay short.
  if (2 * (names_.size() + 1) > slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(), asciiLower);
  // The bit is filed under the folded first letter, as find looks it up; otherwise find would
  // reject a stored name.
  lengthsByFirst_[static_cast<unsigned char>(folded.empty() ? '\0' : folded.front())] |= lengthBit(name.size());
  names_.emplace_back(name);
  folded_.push_back(std::move(folded));
  const uint32_t hash = foldedNameHash(name);
  const auto number = static_cast<int32_t>(names_.size() - 1);
  // The slot is searched only now because growing the table changes the positions.
  slots_[slotOf(name, hash)] = Slot{hash, number};
  return number;
}

void FoldedNameIndex::add(std::string_view name, uint32_t code) {
  const auto number = static_cast<std::size_t>(names_.insert(name));
  // Numbers are dense, so a new name's number equals the size of codes_, and the two lists grow in
  // step.
  if (number == codes_.size()) codes_.emplace_back();
  codes_[number].push_back(code);
  ++count_;
}

// The codes come in the order they were added. The pointers lead into the index and may dangle
// after the next add; an unknown name gives two null pointers, an empty range.
std::pair<const uint32_t*, const uint32_t*> FoldedNameIndex::equalRange(std::string_view name) const {
  const int32_t number = names_.find(name);
  if (number < 0) return {nullptr, nullptr};
  const std::vector<uint32_t>& codes = codes_[static_cast<std::size_t>(number)];
  return {codes.data(), codes.data() + codes.size()};
}

bool isPropertyMarkerValue(float x) {
  // Truncation to a 64-bit integer is only defined inside its range.
  if (!std::isfinite(x) || std::fabs(x) >= 9.2233720368547758e18f) {
    return false;
  }
  // Going through 64 bits keeps negative values defined, where a direct cast to uint32_t would not
  // be: -1.0f becomes 0xFFFFFFFF. A fraction is cut off before the compare.
  const auto code = static_cast<uint32_t>(static_cast<int64_t>(x));
  return code == PROP_MARKER_NOT_SUPPORTED || code == PROP_MARKER_NAME_UNKNOWN || code == PROP_MARKER_AUTO ||
         code == PROP_MARKER_OTHER;
}

// The first fitting row wins. Rows of kind UNIT_KIND_ANY pass any filter and match on the bare
// code, other rows on the code combined with the filter. Without a match the end row's name is
// returned, or "" if that is null.
const char* codeToName(uint32_t code, uint32_t unitFilter, const CodeNameRow* table) {
  const CodeNameRow* row = table;
  for (; !isEndRow(*row); ++row) {
    const uint32_t kind = unitKindOf(row->code);
    if (unitFilter != 0 && kind != unitKindOf(unitFilter) && kind != unitKindOf(UNIT_KIND_ANY)) {
      continue;
    }
    if ((kind == unitKindOf(UNIT_KIND_ANY) && row->code == code) ||
        (unitFilter != UNIT_NONE && row->code == (code | unitFilter))) {
      return row->name;
    }
  }
  return endRowName(*row);
}

uint32_t nameToCode(const char* name, uint32_t unitFilter, const CodeNameRow* table) {
  if (name == nullptr) {
    return 0xFFFFFFFFu;
  }
  const CodeNameRow* row = table;
  for (; !isEndRow(*row); ++row) {
    const uint32_t kind = unitKindOf(row->code);
    if (unitFilter != UNIT_NONE && kind != unitKindOf(unitFilter) && kind != unitKindOf(UNIT_KIND_ANY)) {
      continue;
    }
    if (asciiEqualNoCase(name, row->name)) {
      return row->code;
    }
  }
  // The end row's code is the answer for an unknown name, so the table itself decides what that
  // is.
  return row->code;
}

uint32_t nameToGroupValue(const char* name, uint32_t context, const CodeNameRow* table) {
  if (name == nullptr) return PROP_MARKER_NAME_UNKNOWN;
  const uint32_t code = nameToCode(name, context, table);
  // Codes of UNIT_KIND_ANY stay whole, because their upper half is part of their meaning. Others
  // lose it: 0x00120003 gives 3.
  return (code & 0xFFFF0000u) == UNIT_KIND_ANY ? code : (code & 0xFFFFu);
}

const char* codeToNameMap(uint32_t code, uint32_t unit, const ValueNameDictionary& dictionary) {
  // Without a unit the code is taken as a complete key; otherwise the unit bits are added to it.
  const uint32_t key = (unit != 0 && unit != UNIT_NONE) ? (code | unit) : code;
  const auto it = dictionary.codeToName.find(key);
  return it == dictionary.codeToName.end() ? "" : it->second.c_str();
}

uint32_t nameToCodeMap(const char* name, uint32_t unit, const ValueNameDictionary& dictionary) {
  if (name == nullptr) {
    return PROP_MARKER_NAME_UNKNOWN;
  }
  const auto [first, last] = dictionary.nameToCode.equalRange(name);
  if (first == last) {
    return PROP_MARKER_NAME_UNKNOWN;
  }
  // With no unit to choose by, the code added first under this name wins.
  if (unit == UNIT_NONE) {
    return *first;
  }
  for (auto it = first; it != last; ++it) {
    const uint32_t code = *it;
    const auto asSigned = static_cast<int32_t>(code);
    // Codes from 0x7FFF0000 to 0x7FFFFFFF fit any unit; others must share the kind of the unit
    // asked for.
    if (unitKindOf(code) == unitKindOf(unit) || (asSigned >= 0x7FFF0000 && asSigned <= 0x7FFFFFFF)) {
      return code;
    }
  }
  return PROP_MARKER_NAME_UNKNOWN;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool splitNumberText(std::string_view text, double& number, std::string_view& rest) {
  rest = text;
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  // The decimal point whatever the process locale says.
  if (rest.size() > 1 && rest.front() == '+' && rest[1] != '-') rest.remove_prefix(1);
  // from_chars takes no leading '+', so it was dropped above, except in "+-5", which thus stays
  // unreadable and is not taken for -5.
  const bool negative = !rest.empty() && rest.front() == '-';
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // from_chars leaves number unchanged in this case, so it is set here: "1e999" becomes infinity
  // and "1e-999" zero.
  if (error == std::errc::result_out_of_range) {
    // Beyond the doubles: an infinity of its sign, or a zero of a tiny one.
    const std::string_view digits = rest.substr(0, static_cast<std::size_t>(end - rest.data()));
    const std::size_t exponent = digits.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < digits.size() && digits[exponent + 1] == '-';
    number = tiny ? 0.0 : HUGE_VAL;
    if (negative) number = -number;
  } else if (error != std::errc()) {
    return false;
  }
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
  return true;
}

bool readNumberInUnit(const char* text, std::string_view unitName, double& value) {
  if (text == nullptr) return false;
  double number = 0.0;
  std::string_view rest;
  // from_chars also accepts "inf" and "nan", and an overflow arrives as infinity; none of these is
  // a usable value.
  if (!splitNumberText(text, number, rest) || !std::isfinite(number)) return false;
  // A bare number counts as given in unitName. The same spelling needs no lookup, so this works
  // even for a unit that unitFromName does not know.
  if (rest.empty() || (!unitName.empty() && rest == unitName)) {
    value = number;
    return true;
  }
  const uint32_t own = unitFromName(unitName);
  const uint32_t written = unitFromName(rest);
  if (own == UNIT_NONE || written == UNIT_NONE || unitKindOf(own) != unitKindOf(written)) return false;
  // For "1500 mV" read in V the exponents are -3 and 0, so 1500 is scaled by 10^-3 to 1.5.
  const double converted = number * std::pow(10.0, unitExponent(written) - unitExponent(own));
  if (!std::isfinite(converted)) return false;
  value = converted;
  return true;
}

bool endsInUnitName(const char* text) {
  double number = 0.0;
  std::string_view rest;
  return text != nullptr && splitNumberText(text, number, rest) && !rest.empty() && unitFromName(rest) != UNIT_NONE;
}

// An unreadable text gives 0 without a unit; callers that must tell this from a real zero use
// parseValueUnitChecked.
VALUEUNIT parseValueUnit(const char* text, ValueKeywordLookup lookup) {
  VALUEUNIT v{0.0f, UNIT_NONE};
  if (text == nullptr || !readValueUnit(text, lookup, v)) {
    return VALUEUNIT{0.0f, UNIT_NONE};
  }
  return v;
}

// On an unreadable text the result is null and *out is already reset, so an old value does not
// survive there.
VALUEUNIT* parseValueUnitChecked(VALUEUNIT* out, const char* text, ValueKeywordLookup lookup) {
  if (out == nullptr) {
    return nullptr;
  }
  *out = VALUEUNIT{0.0f, UNIT_NONE};
  VALUEUNIT v{0.0f, UNIT_NONE};
  if (text == nullptr || !readValueUnit(text, lookup, v)) {
    return nullptr;
  }
  *out = v;
  return out;
}

float* parseFloatOrKeyword(float* out, const char* text, ValueKeywordLookup lookup) {
  if (out == nullptr || text == nullptr) {
    return nullptr;
  }
  *out = 0.0f;
  return readPlainFloatOrKeyword(text, lookup, *out) ? out : nullptr;
}

// A single bound is mirrored: "5" and "..5" both give -5 to 5, while "5..1" gives 1 to 5. A second
// part that cannot be read counts as missing if the first one can.
float* parseFloatRange(float* lo, float* hi, const char* text, ValueKeywordLookup lookup) {
  if (lo == nullptr || hi == nullptr || text == nullptr) {
    return nullptr;
  }
  const RangeParts parts = splitRange(text);
  float a = 0.0f;
  float b = 0.0f;
  if (!readPartFloatOrKeyword(parts.first, lookup, a)) {
    if (!parts.hasSecond || !readPartFloatOrKeyword(parts.second, lookup, b)) {
      return nullptr;
    }
    a = -b;
  } else {
    b = -a;
    float second = 0.0f;
    if (parts.hasSecond && readPartFloatOrKeyword(parts.second, lookup, second)) {
      b = second;
    }
  }
  // This must come before the sorting, where the mirrored marker could end up in *lo. For a marker
  // *hi is not written, so a caller has to look at *lo first.
  if (isPropertyMarkerValue(a)) {
    *lo = a;
    return lo;
  }
  *lo = a < b ? a : b;
  *hi = a < b ? b : a;
  return lo;
}

bool parseValueSpan(float* low, float* high, const char* text, ValueKeywordLookup lookup) {
  return parseFloatRange(low, high, text, lookup) != nullptr;
}

void parseValueUnitRange(ValueUnitRange* out, const char* text, ValueKeywordLookup lookup, bool* ok) {
  if (out == nullptr) {
    if (ok != nullptr) {
      *ok = false;
    }
    return;
  }
  *out = ValueUnitRange{{0.0f, UNIT_NONE}, {0.0f, UNIT_NONE}};
  // Without ok the output is only reset and the text is not read.
  if (ok == nullptr) {
    return;
  }
  *ok = readValueUnitRange(text, lookup, out->first, out->second);
  if (!*ok) {
    *out = ValueUnitRange{{0.0f, UNIT_NONE}, {0.0f, UNIT_NONE}};
  }
}

void parseValueUnitRangeText(ValueUnitRange* out, const char* text, ValueKeywordLookup lookup) {
  // A local flag is passed so that the text does get read; failure shows only as the reset range.
  bool ok = false;
  parseValueUnitRange(out, text, lookup, &ok);
}

// Unlike parseValueUnitRange, this leaves both outputs untouched on failure.
VALUEUNIT* parseValueUnitBounds(VALUEUNIT* low, VALUEUNIT* high, const char* text, ValueKeywordLookup lookup) {
  if (low == nullptr || high == nullptr) {
    return nullptr;
  }
  VALUEUNIT lo{0.0f, UNIT_NONE};
  VALUEUNIT hi{0.0f, UNIT_NONE};
  if (!readValueUnitRange(text, lookup, lo, hi)) {
    return nullptr;
  }
  *low = lo;
  *high = hi;
  return low;
}

// Answers an item of the form name[asUnit(X)] with the value converted to X: 1.5 V asked for as mV
// gives 1500. The name may be in any case, but asUnit must be spelt exactly so, and the whole item
// has to match. *out is written only when 0 is returned.
int valueForAsUnitItem(const char* propertyName, const char* item, const VALUEUNIT& value, float* out,
                       bool markerIsValue) {
  if (item == nullptr || propertyName == nullptr || out == nullptr) {
    return kErrCommandInvalid;
  }
  // The property name is matched literally, whatever characters it holds.
  const boost::regex pattern("(?i)" + escapeForRegex(propertyName) + R"(\[(?-i)asUnit\((\w+)\)\])", boost::regex::perl);
  boost::cmatch match;
  if (!boost::regex_match(item, match, pattern)) {
    return kErrCommandInvalid;
  }
  // Markers are codes and not quantities, so scaling would destroy them; markerIsValue turns this
  // exception off.
  if (!markerIsValue && isPropertyMarkerValue(value.Val)) {
    *out = value.Val;
    return 0;
  }
  const std::string unitText = match[1].str();
  // "NoUnit", in any case, asks for the number as it stands, in the value's own unit.
  if (asciiEqualNoCase(unitText, "NoUnit")) {
    *out = value.Val;
    return 0;
  }
  const uint32_t unit = unitFromName(unitText);
  if (unit == UNIT_NONE || value.Unit == UNIT_NONE || unitKindOf(unit) != unitKindOf(value.Unit)) {
    return kErrCommandInvalid;
  }
  *out = convertValueUnit(value, unit).Val;
  return 0;
}
