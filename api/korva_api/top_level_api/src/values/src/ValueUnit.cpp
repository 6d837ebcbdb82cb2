/*
 * Maps unit names to 32-bit codes and back, and converts, combines, compares and prints float
 * values tagged with such a code. A code's upper 16 bits hold the kind and the rest a power-of-ten
 * exponent, so changing unit within a kind takes one multiplication. convertValueUnit does that
 * work for sums, differences, ratios and comparisons, which differ in the unit they convert to.
 * Mismatched kinds raise no exception: sums and differences come back invalid and comparisons
 * unordered.
 */
#include "ValueUnit.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "CNumeric.h"

namespace {

constexpr uint32_t V = UNITKIND_VOLTAGE, A = UNITKIND_CURRENT, OHM = UNITKIND_RESISTANCE, HZ = UNITKIND_FREQUENCY,
                   TIME = UNITKIND_TIME, PCT = UNITKIND_PERCENTAGE, CH = UNITKIND_CHARGE;

// Table order matters: a name lookup takes the first row with the name, a
// code lookup the first row with the code.
constexpr UnitNameRow kUnitNames[] = {
    {makeUnitCode(V, 0), "V"},
    {makeUnitCode(V, 0), "Volt"},
    {makeUnitCode(V, -12), "pV"},
    {makeUnitCode(V, -12), "pVolt"},
    {makeUnitCode(V, -9), "nV"},
    {makeUnitCode(V, -9), "nVolt"},
    {makeUnitCode(V, -6), "uV"},
    {makeUnitCode(V, -6), "uVolt"},
    {makeUnitCode(V, -3), "mV"},
    {makeUnitCode(V, -3), "mVolt"},
    {makeUnitCode(V, 3), "kV"},
    {makeUnitCode(V, 3), "kVolt"},
    {makeUnitCode(V, 6), "MV"},
    {makeUnitCode(V, 6), "MVolt"},
    {makeUnitCode(V, 9), "GV"},
    {makeUnitCode(V, 9), "GVolt"},
    {makeUnitCode(A, 0), "A"},
    {makeUnitCode(A, -12), "pA"},
    {makeUnitCode(A, -9), "nA"},
    {makeUnitCode(A, -6), "uA"},
    {makeUnitCode(A, -3), "mA"},
    {makeUnitCode(A, 3), "kA"},
    {makeUnitCode(A, 6), "MA"},
    {makeUnitCode(A, 9), "GA"},
    {makeUnitCode(OHM, 0), "Ohm"},
    {makeUnitCode(OHM, -3), "mOhm"},
    {makeUnitCode(OHM, 3), "kOhm"},
    {makeUnitCode(OHM, 6), "MOhm"},
    {makeUnitCode(OHM, 9), "GOhm"},
    {makeUnitCode(HZ, 0), "Hz"},
    {makeUnitCode(HZ, -3), "mHz"},
    {makeUnitCode(HZ, 3), "kHz"},
    {makeUnitCode(HZ, 6), "MHz"},
    {makeUnitCode(HZ, 9), "GHz"},
    {makeUnitCode(UNITKIND_BRIDGE_RATIO, 0), "mV/V"},
    {makeUnitCode(UNITKIND_SENSITIVITY_PER_CURRENT, 0), "mV/mA"},
    {makeUnitCode(TIME, 0), "sec"},
    {makeUnitCode(TIME, -3), "msec"},
    {makeUnitCode(TIME, -3), "ms"},
    {makeUnitCode(TIME, -6), "usec"},
    {makeUnitCode(TIME, -6), "us"},
    {makeUnitCode(TIME, -9), "nsec"},
    {makeUnitCode(TIME, -9), "ns"},
    {makeUnitCode(UNITKIND_TEMPERATURE, 0), "degC"},
    {makeUnitCode(PCT, 0), "%"},
    // Per mille: one tenth of a percent.
    {makeUnitCode(PCT, -1), "%o"},
    {makeUnitCode(UNITKIND_APPARENT_POWER, 0), "VA"},
    {makeUnitCode(CH, 0), "C"},
    {makeUnitCode(CH, -12), "pC"},
    {makeUnitCode(CH, -9), "nC"},
    {makeUnitCode(CH, -6), "uC"},
    {makeUnitCode(CH, -3), "mC"},
    {makeUnitCode(UNITKIND_ANGLE, 0), "deg"},
    {UNIT_NONE, ""},
};
// The count includes the last row, whose empty name ends both lookup loops, so it must stay last.
// Adding or removing a row means changing 54 too.
static_assert(sizeof(kUnitNames) / sizeof(kUnitNames[0]) == 54);

constexpr double kPow10[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
                             1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
                             1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
                             1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

// The table starts at 1e-22, so d = -3 reads index 19, which is 1e-3. Exponents beyond the table
// fall back to std::pow.
double pow10(int d) {
  if (d >= -22 && d <= 22) {
    return kPow10[d + 22];
  }
  return std::pow(10.0, d);
}

// Zero with no unit, so isValidValueUnit rejects it.
constexpr VALUEUNIT kInvalid{0.0f, UNIT_NONE};

}  // namespace

// The pointer carries no length; a caller walks the rows until it meets the empty name.
const UnitNameRow* unitNameTable() { return kUnitNames; }

// The match is exact and case-sensitive, since "mV" and "MV" are nine decades apart. An unknown
// name gives UNIT_NONE.
uint32_t unitFromName(std::string_view name) {
  // front() on an empty view is undefined, so this check has to come before the loop.
  if (name.empty()) {
    return UNIT_NONE;
  }
  // The first character tells most rows apart without measuring their names.
  for (const UnitNameRow* row = kUnitNames; row->name[0] != '\0'; ++row) {
    if (row->name[0] == name.front() && name == row->name) {
      return row->code;
    }
  }
  return UNIT_NONE;
}

// Building a string_view from a null pointer is undefined, hence the test first.
uint32_t unitFromCName(const char* name) { return name == nullptr ? UNIT_NONE : unitFromName(std::string_view(name)); }

// Where a code has several names the earliest row wins: "Volt" reads in but prints as "V", and
// "ms" prints as "msec". A code without a row gives an empty string, never null.
const char* unitName(uint32_t code) {
  for (const UnitNameRow* row = kUnitNames; row->name[0] != '\0'; ++row) {
    if (row->code == code) {
      return row->name;
    }
  }
  return "";
}

// With the low half cleared the exponent is zero, so the result is also the code of the kind's
// base unit; toBaseUnit and the arithmetic below use it as a conversion target.
uint32_t unitKind(const VALUEUNIT& v) { return v.Unit & 0xFFFF0000u; }

bool isSameUnitKind(const VALUEUNIT& v, uint32_t code) { return unitKindOf(v.Unit) == unitKindOf(code); }

bool isValidValueUnit(const VALUEUNIT& v) { return v.Unit != UNIT_NONE && v.Unit != UNIT_NONE_MARKER; }

// The factor is ten to the source exponent minus the target exponent: 1.5 V to mV gives d = 0 -
// (-3) = 3 and 1500 mV. An identical code returns early, so even a value without a unit passes
// through unchanged.
VALUEUNIT convertValueUnit(const VALUEUNIT& v, uint32_t target) {
  if (v.Unit == target) {
    return v;
  }
  if (unitKindOf(v.Unit) != unitKindOf(target)) {
    return kInvalid;
  }
  const int d = unitExponent(v.Unit) - unitExponent(target);
  if (d == 0) {
    return v;
  }
  // The product is formed in double and narrowed at the end, because 1e-3 and its like are inexact
  // and would cost more precision in float.
  return VALUEUNIT{static_cast<float>(static_cast<double>(v.Val) * pow10(d)), target};
}

VALUEUNIT toBaseUnit(const VALUEUNIT& v) { return convertValueUnit(v, unitKind(v)); }

// Equal units are kept, so 2 mV + 3 mV is 5 mV; mixed units go to the base unit, so 1 V + 500 mV
// is 1.5 V.
VALUEUNIT addValueUnits(const VALUEUNIT& a, const VALUEUNIT& b) {
  if (unitKindOf(a.Unit) != unitKindOf(b.Unit)) {
    return kInvalid;
  }
  const uint32_t common = (a.Unit == b.Unit) ? a.Unit : unitKind(a);
  return VALUEUNIT{convertValueUnit(a, common).Val + convertValueUnit(b, common).Val, common};
}

// Unlike addition, the result is in the base unit even when both units match: 5 mV - 3 mV gives
// 0.002 V.
VALUEUNIT subtractValueUnits(const VALUEUNIT& a, const VALUEUNIT& b) {
  if (unitKindOf(a.Unit) != unitKindOf(b.Unit)) {
    return kInvalid;
  }
  const uint32_t base = unitKind(a);
  return VALUEUNIT{convertValueUnit(a, base).Val - convertValueUnit(b, base).Val, base};
}

VALUEUNIT scaleValueUnit(const VALUEUNIT& v, float f) { return VALUEUNIT{v.Val * f, v.Unit}; }

VALUEUNIT& scaleValueUnitInPlace(VALUEUNIT& v, float f) {
  v.Val *= f;
  return v;
}

// b is brought to the unit of a first, so 1 V over 500 mV is 1 / 0.5 = 2. A kind mismatch makes
// the divisor 0, and the result is then infinite or NaN.
float valueUnitRatio(const VALUEUNIT& a, const VALUEUNIT& b) { return a.Val / convertValueUnit(b, a.Unit).Val; }

// Clearing the sign bit also turns -0.0 into +0.0.
VALUEUNIT absValueUnit(const VALUEUNIT& v) {
  return VALUEUNIT{std::bit_cast<float>(std::bit_cast<uint32_t>(v.Val) & 0x7FFFFFFFu), v.Unit};
}

// UNIT_NONE compares with nothing, not even itself, while UNIT_NONE_MARKER can be compared only
// with another marker.
bool isComparable(const VALUEUNIT& a, const VALUEUNIT& b) {
  if (a.Unit == UNIT_NONE || b.Unit == UNIT_NONE) {
    return false;
  }
  if ((a.Unit == UNIT_NONE_MARKER) != (b.Unit == UNIT_NONE_MARKER)) {
    return false;
  }
  return unitKindOf(a.Unit) == unitKindOf(b.Unit);
}

// a is converted to the unit of b, so 0.5 V against 400 mV compares 500 with 400. A NaN value also
// ends up unordered.
std::partial_ordering compareValueUnits(const VALUEUNIT& a, const VALUEUNIT& b) {
  if (!isComparable(a, b)) {
    return std::partial_ordering::unordered;
  }
  return convertValueUnit(a, b.Unit).Val <=> b.Val;
}

bool valueUnitEqual(const VALUEUNIT& a, const VALUEUNIT& b) { return compareValueUnits(a, b) == 0; }
// An unordered pair counts as not equal, though the other five predicates are all false for it.
bool valueUnitNotEqual(const VALUEUNIT& a, const VALUEUNIT& b) { return compareValueUnits(a, b) != 0; }
bool valueUnitLess(const VALUEUNIT& a, const VALUEUNIT& b) { return compareValueUnits(a, b) < 0; }
bool valueUnitLessEqual(const VALUEUNIT& a, const VALUEUNIT& b) { return compareValueUnits(a, b) <= 0; }
bool valueUnitGreater(const VALUEUNIT& a, const VALUEUNIT& b) { return compareValueUnits(a, b) > 0; }
bool valueUnitGreaterEqual(const VALUEUNIT& a, const VALUEUNIT& b) { return compareValueUnits(a, b) >= 0; }

ResolutionSteps resolutionSteps(double value, double resolution) {
  const double quotient = value / resolution;
  const double nearest = std::round(quotient);
  if (std::fabs(quotient - nearest) <= std::max(std::fabs(quotient), 1.0) * 4.0 * FLT_EPSILON) return {nearest, true};
  return {std::ceil(quotient), false};
}

namespace {
// "%.6f" of the value without its trailing zeros and then its trailing point.
std::string_view trimmedFixed6(float value, char (&buf)[80]) {
  std::string_view number = cnumeric::trimTrailingZeros(cnumeric::formatFixed(value, 6, buf, sizeof(buf)));
  // The point is last only once the zeros are gone: "5.000000" becomes "5." and then "5".
  if (!number.empty() && number.back() == '.') {
    number.remove_suffix(1);
  }
  return number;
}
}  // namespace

std::ostream& writeValueUnit(std::ostream& os, const VALUEUNIT& v) {
  char buf[80];
  return os << trimmedFixed6(v.Val, buf) << ' ' << unitName(v.Unit);
}

std::string valueUnitToText(const VALUEUNIT& v) {
  char buf[80];
  std::string text(trimmedFixed6(v.Val, buf));
  text += ' ';
  text += unitName(v.Unit);
  return text;
}

std::ostream& operator<<(std::ostream& os, const VALUEUNIT& v) { return writeValueUnit(os, v); }

// A name from the callback replaces the whole text, unit included. Without a callback, or when it
// returns null, the number and unit name are printed.
std::string formatValueUnit(const VALUEUNIT& v, ValueNameCallback nameOf) {
  if (nameOf != nullptr) {
    if (const char* name = nameOf(v.Val)) {
      return name;
    }
  }
  char buf[40];
  std::string text(cnumeric::formatG(v.Val, buf, sizeof(buf)));
  text += ' ';
  text += unitName(v.Unit);
  return text;
}

std::string valueUnitTraceText(const VALUEUNIT& v) {
  char buf[80];
  std::string text = "{Val = ";
  text += cnumeric::formatFixed(v.Val, 6, buf, sizeof(buf));
  // buf is reused here, which works because the number has already been copied into text.
  std::snprintf(buf, sizeof(buf), "; Unit = 0x%08X}", static_cast<unsigned>(v.Unit));
  text += buf;
  return text;
}
