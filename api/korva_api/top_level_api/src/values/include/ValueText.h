// Value texts ('5 mV', '-10..10', 'Auto', 'Range[asUnit(mV)]') and the
// code/name tables of property values.
//
// Numbers are read as "%f" of the C library reads them under the "C" numeric
// locale, independent of the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ValueUnit.h"

// Property marker values: never valid settings.
inline constexpr uint32_t PROP_MARKER_NOT_SUPPORTED = 0x7FFFFC00u;  // not supported on this channel
inline constexpr uint32_t PROP_MARKER_NAME_UNKNOWN = 0x7FFFF800u;   // name not in the value table
inline constexpr uint32_t PROP_MARKER_AUTO = 0x7FFFF400u;           // automatic
inline constexpr uint32_t PROP_MARKER_OTHER = 0x7FFFF200u;

// True when x, truncated to an integer, is one of the four marker values.
bool isPropertyMarkerValue(float x);

// ---------------------------------------------------------------------------
// Static code/name tables: arrays of rows ended by a row whose name is null
// or empty. The end row's code answers a failed name lookup, its name (""
// when null) a failed code lookup.

struct CodeNameRow {
  uint32_t code;
  const char* name;
};

// unitFilter 0: every row; otherwise rows of the filter's kind and of kind 0x7FFF.
const char* codeToName(uint32_t code, uint32_t unitFilter, const CodeNameRow* table);
// Names compare without regard to ASCII case. A null name gives 0xFFFFFFFF.
uint32_t nameToCode(const char* name, uint32_t unitFilter, const CodeNameRow* table);
// The keyword lookups of the channel property tables: the value (bits
// 15..0) of the first row of that name in the group of context (group << 16;
// 0xFFFF0000 every group), a marker row's code whole, and PROP_MARKER_NAME_UNKNOWN
// for a null name or one the group does not hold (the end row's code).
uint32_t nameToGroupValue(const char* name, uint32_t context, const CodeNameRow* table);

// ---------------------------------------------------------------------------
// Value-name dictionaries: the run-time form of a code/name table, built once
// by the subsystem that owns it.

struct AsciiCaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// Names without regard to ASCII case, numbered 0, 1, ... in the order they
// were first added: a hash of the folded names, so that a look-up folds and
// hashes the name once and compares it with one stored name as a rule.
class FoldedNameHash {
 public:
  // The number of the name in any case, or -1.
  int32_t find(std::string_view name) const;
  // The number of the name, added as the next one when it is new.
  int32_t insert(std::string_view name);
  std::size_t size() const { return names_.size(); }

 private:
  std::size_t slotOf(std::string_view name, uint32_t hash) const;
  void rehash(std::size_t slotCount);

  struct Slot {
    uint32_t hash = 0;
    int32_t number = -1;  // -1 marks a free slot
  };

  // The lengths of the names (bit min(length, 31)) by their first
  // character folded: a look-up of a text that is no name (a number, as a
  // rule) ends here, before the text is hashed.
  static uint32_t lengthBit(std::size_t length) { return 1u << (length < 31 ? length : 31); }

  std::vector<std::string> names_;   // as first added, by number
  std::vector<std::string> folded_;  // folded, by number
  std::vector<Slot> slots_;
  std::vector<uint32_t> lengthsByFirst_;  // 256 entries once a name is added
};

// The name index of a dictionary: the codes of each name (in any case) in
// the order they were added.
class FoldedNameIndex {
 public:
  void add(std::string_view name, uint32_t code);
  // The codes of that name in any case; an empty range when there are none.
  std::pair<const uint32_t*, const uint32_t*> equalRange(std::string_view name) const;
  std::size_t size() const { return count_; }

 private:
  FoldedNameHash names_;
  std::vector<std::vector<uint32_t>> codes_;  // by name number
  std::size_t count_ = 0;
};

struct ValueNameDictionary {
  std::map<uint32_t, std::string> codeToName;
  FoldedNameIndex nameToCode;

  void add(uint32_t code, const std::string& name) {
    codeToName.emplace(code, name);
    nameToCode.add(name, code);
  }
};

// Key (code | unit) unless unit is 0 or UNIT_NONE; "" when absent.
const char* codeToNameMap(uint32_t code, uint32_t unit, const ValueNameDictionary& dictionary);
// PROP_MARKER_NAME_UNKNOWN for a null or unknown name, or none of the unit's kind.
uint32_t nameToCodeMap(const char* name, uint32_t unit, const ValueNameDictionary& dictionary);

// ---------------------------------------------------------------------------
// Value texts.

// Maps a keyword to a code; called with the kind filter 0xFFFFFFFF. Only the
// answers PROP_MARKER_AUTO and PROP_MARKER_OTHER make the keyword a value.
using ValueKeywordLookup = uint32_t (*)(const char* keyword, uint32_t kindFilter);

// A number with an optional unit name ('1.5 mV', '1e-3 V'), or a keyword
// marker {marker, UNIT_NONE_MARKER}. Failure: {0, UNIT_NONE}.
VALUEUNIT parseValueUnit(const char* text, ValueKeywordLookup lookup = nullptr);
// out on success, nullptr on failure (out then holds {0, UNIT_NONE}).
VALUEUNIT* parseValueUnitChecked(VALUEUNIT* out, const char* text, ValueKeywordLookup lookup = nullptr);
// A plain number (nothing may follow it) or a keyword marker. out on success.
float* parseFloatOrKeyword(float* out, const char* text, ValueKeywordLookup lookup = nullptr);

// 'A..B', 'A' (meaning -A..A) or '..B' (meaning -B..B). lo on success. When
// the low value is a marker, only lo is written.
float* parseFloatRange(float* lo, float* hi, const char* text, ValueKeywordLookup lookup = nullptr);
// The span of a property value, by the same rules: true when the text is a
// span ("-5..10", "10" meaning -10..10), the smaller number in low.
bool parseValueSpan(float* low, float* high, const char* text, ValueKeywordLookup lookup = nullptr);

using ValueUnitRange = std::pair<VALUEUNIT, VALUEUNIT>;  // {low, high}

// Ranges with units ('5 V', '-10 mV..1 V', '1..2 mA'). On failure out is
// {{0, UNIT_NONE}, {0, UNIT_NONE}} and ok false.
void parseValueUnitRange(ValueUnitRange* out, const char* text, ValueKeywordLookup lookup, bool* ok);
void parseValueUnitRangeText(ValueUnitRange* out, const char* text, ValueKeywordLookup lookup = nullptr);
// The same rules; low and high are written only on success. low on success.
VALUEUNIT* parseValueUnitBounds(VALUEUNIT* low, VALUEUNIT* high, const char* text, ValueKeywordLookup lookup = nullptr);

// The number of an item whose values are in one unit (the "Unit" of its
// property, unitName): a number as a whole, or a number followed by that
// unit or by another unit of its kind (blanks between them allowed), the
// number then converted into unitName. False for any other text: a unit of
// another kind, an unknown unit, anything else after the number, a number
// that is no finite double.
bool readNumberInUnit(const char* text, std::string_view unitName, double& value);
// A value text as its leading number (the C form, an optional '+'; a
// number beyond the doubles as an infinity or a zero of its sign) and the
// rest without the blanks around it; false when it begins with no number.
bool splitNumberText(std::string_view text, double& number, std::string_view& rest);
// Whether a number is followed by a unit name of the unit table ("2.5 A").
bool endsInUnitName(const char* text);

// ---------------------------------------------------------------------------
// The asUnit item form: "<property>[asUnit(<unit>)]", the property name in any
// case, "asUnit" exactly. Writes value converted to that unit (or unchanged for
// "NoUnit" or a marker) to out. 0, or 100009 (ERR_COMMAND_INVALID). With
// markerIsValue the value is converted whatever marker its number equals
// (a field whose not-used state is kept apart from its value).
int valueForAsUnitItem(const char* propertyName, const char* item, const VALUEUNIT& value, float* out,
                       bool markerIsValue = false);
