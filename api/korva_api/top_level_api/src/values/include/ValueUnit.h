// Values with units: a float together with a 32-bit unit code.
//
// Unit code layout:
//   bits 31..16  quantity kind
//   bits 15..13  zero in every defined code; part of code equality, not of the exponent
//   bit  12      sign of the decimal exponent (1 = negative)
//   bits 11..0   magnitude of the decimal exponent
// A value means Val x 10^exponent of the kind's base unit. The exponent is
// sign and magnitude: bit 12 with magnitude 0 is an exponent of zero.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// Special unit codes.
inline constexpr uint32_t UNIT_NONE = 0xFFFF0000u;         // no unit (also: failed conversion or parse)
inline constexpr uint32_t UNIT_NONE_MARKER = 0xFFFF0001u;  // no unit, Val holds a property marker
inline constexpr uint32_t UNIT_KIND_ANY = 0x7FFF0000u;     // kind that matches every kind in code/name tables

// Quantity kinds (bits 31..16 of a unit code).
enum UnitKind : uint32_t {
  UNITKIND_VOLTAGE = 1,
  UNITKIND_CURRENT = 2,
  UNITKIND_RESISTANCE = 3,
  UNITKIND_FREQUENCY = 4,
  UNITKIND_BRIDGE_RATIO = 5,
  UNITKIND_SENSITIVITY_PER_CURRENT = 6,
  UNITKIND_TIME = 7,
  UNITKIND_TEMPERATURE = 8,
  UNITKIND_PERCENTAGE = 9,
  UNITKIND_APPARENT_POWER = 10,
  UNITKIND_CHARGE = 11,
  UNITKIND_ANGLE = 12,
};

// Builds a unit code from a kind and a signed decimal exponent (|exponent| < 4096).
constexpr uint32_t makeUnitCode(uint32_t kind, int exponent) {
  const uint32_t magnitude = static_cast<uint32_t>(exponent < 0 ? -exponent : exponent) & 0x0FFFu;
  return (kind << 16) | (exponent < 0 ? 0x1000u : 0u) | magnitude;
}

// The signed decimal exponent of a unit code.
constexpr int unitExponent(uint32_t code) {
  const int magnitude = static_cast<int>(code & 0x0FFFu);
  return (code & 0x1000u) ? -magnitude : magnitude;
}

constexpr uint32_t unitKindOf(uint32_t code) { return code >> 16; }

// A value with its unit. A plain record: it crosses the C interface as is.
struct VALUEUNIT {
  float Val;
  uint32_t Unit;

  // The value divided by f, in the same unit.
  static VALUEUNIT divide(const VALUEUNIT& v, float f) { return VALUEUNIT{v.Val / f, v.Unit}; }
};
static_assert(sizeof(VALUEUNIT) == 8);

// One row of the unit name table.
struct UnitNameRow {
  uint32_t code;
  const char* name;
};

// The unit name table, ended by the row {UNIT_NONE, ""}.
const UnitNameRow* unitNameTable();

// Unit names. Names compare case-sensitively ("mV" is not "MV"); nothing is
// trimmed and no name is split into prefix and base unit.
uint32_t unitFromName(std::string_view name);
uint32_t unitFromCName(const char* name);
// The name of the first row with exactly this code; "" when there is none.
const char* unitName(uint32_t code);

// Inspection.
uint32_t unitKind(const VALUEUNIT& v);  // the Unit with bits 15..0 cleared
bool isSameUnitKind(const VALUEUNIT& v, uint32_t code);
bool isValidValueUnit(const VALUEUNIT& v);

// Conversion to another power of ten of the same kind; {0, UNIT_NONE} when the kinds differ.
VALUEUNIT convertValueUnit(const VALUEUNIT& v, uint32_t target);
VALUEUNIT toBaseUnit(const VALUEUNIT& v);

// Arithmetic.
VALUEUNIT addValueUnits(const VALUEUNIT& a, const VALUEUNIT& b);
VALUEUNIT subtractValueUnits(const VALUEUNIT& a, const VALUEUNIT& b);
VALUEUNIT scaleValueUnit(const VALUEUNIT& v, float f);
VALUEUNIT& scaleValueUnitInPlace(VALUEUNIT& v, float f);
float valueUnitRatio(const VALUEUNIT& a, const VALUEUNIT& b);
VALUEUNIT absValueUnit(const VALUEUNIT& v);

// The whole steps of `resolution` that `value` takes, rounded up, and
// whether the value lies on a step. The numbers come from floats, whose
// decimal values are rarely whole multiples of each other in binary (3 ms
// in steps of 10 us): a quotient within a few float units of a whole number
// lies on that step.
struct ResolutionSteps {
  double steps;
  bool onStep;
};
ResolutionSteps resolutionSteps(double value, double resolution);

// Three-way comparison: the left operand is converted to the unit of the right
// one, then the numbers are compared exactly. The result is unordered when the
// pair cannot be compared: different kinds, a value without unit on either
// side, a keyword marker against a value with a unit, or a NaN. Two marker
// values (both UNIT_NONE_MARKER) compare by their numbers.
std::partial_ordering compareValueUnits(const VALUEUNIT& a, const VALUEUNIT& b);
bool isComparable(const VALUEUNIT& a, const VALUEUNIT& b);

// The six comparisons. For a pair that cannot be compared, all of them are
// false except valueUnitNotEqual, which is true.
bool valueUnitEqual(const VALUEUNIT& a, const VALUEUNIT& b);
bool valueUnitNotEqual(const VALUEUNIT& a, const VALUEUNIT& b);
bool valueUnitLess(const VALUEUNIT& a, const VALUEUNIT& b);
bool valueUnitLessEqual(const VALUEUNIT& a, const VALUEUNIT& b);
bool valueUnitGreater(const VALUEUNIT& a, const VALUEUNIT& b);
bool valueUnitGreaterEqual(const VALUEUNIT& a, const VALUEUNIT& b);

// Printing. writeValueUnit: "%.6f" with trailing zeros (and then a trailing
// point) removed, a blank, the unit name: "1.5 mV".
std::ostream& writeValueUnit(std::ostream& os, const VALUEUNIT& v);
// The same form as a text, for the result documents ("0 V", "0.0302 %").
std::string valueUnitToText(const VALUEUNIT& v);
std::ostream& operator<<(std::ostream& os, const VALUEUNIT& v);

// "%G %s" of the value and its unit name ("1E+06 Hz"), or the text that nameOf
// gives for the value (keyword values such as the automatic marker).
using ValueNameCallback = const char* (*)(float value);
std::string formatValueUnit(const VALUEUNIT& v, ValueNameCallback nameOf = nullptr);

// The form of trace and log lines: "{Val = %f; Unit = 0x%08.8X}".
std::string valueUnitTraceText(const VALUEUNIT& v);
