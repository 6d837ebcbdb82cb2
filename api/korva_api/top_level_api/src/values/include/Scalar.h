// Exact values: a reduced fraction of two signed 64-bit integers with a unit
// code of the VALUEUNIT layout.
//
// A result that does not fit in 64 bits is never wrapped: it is "not valid"
// (isValid() false, printed as "nan"), and it is not comparable with anything,
// so a limit check on it fails whichever way it is written.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "ValueUnit.h"

// Boost.Rational stays out of this widely included header.
namespace boost {
template <typename IntType>
class rational;
}

struct ScalarSteps;

class Scalar {
 public:
  // 0/1 without unit.
  Scalar() = default;
  // From a rational value (already in lowest terms) and a unit code.
  Scalar(const boost::rational<int64_t>& value, uint32_t unit);
  // p/q brought to lowest terms with a positive denominator. A zero q throws
  // boost::bad_rational ("bad rational: zero denominator").
  Scalar(int64_t p, int64_t q, uint32_t unit);

  // A value that could not be represented (64-bit overflow).
  static Scalar notValid(uint32_t unit);

  int64_t numerator() const { return numerator_; }
  int64_t denominator() const { return denominator_; }
  uint32_t unit() const { return unit_; }
  bool isValid() const { return denominator_ != 0; }

  bool hasUnit() const { return unit_ != UNIT_NONE && unit_ != UNIT_NONE_MARKER; }
  bool hasSameUnitKind(uint32_t code) const { return unitKindOf(code) == unitKindOf(unit_); }

  // Exact change of decimal exponent; the target code is stamped on the
  // result without a kind check. Not valid when the result overflows.
  Scalar convertTo(uint32_t target) const;

  double toDouble() const;

  // Three-way comparison after converting a to b's unit. Unordered when either
  // has no unit, the kinds differ, or either is not valid.
  static std::partial_ordering compare(const Scalar& a, const Scalar& b);

  friend bool operator==(const Scalar& a, const Scalar& b) { return compare(a, b) == 0; }
  friend std::partial_ordering operator<=>(const Scalar& a, const Scalar& b) { return compare(a, b); }

  // Division into whole steps of a resolution (see ScalarSteps). A zero step
  // throws boost::bad_rational.
  static ScalarSteps divide(const Scalar& value, const Scalar& step);

  // Writes the value: integers as such, else "%.6f" without trailing zeros (or
  // the fraction "p/q" in fraction mode), then a blank and the unit name.
  static std::ostream& toString(std::ostream& os, const Scalar& value);
  std::string toString() const;

 private:
  struct Raw {};
  // An already reduced fraction (or 0/0 for a value that is not valid).
  Scalar(Raw, int64_t p, int64_t q, uint32_t unit) : numerator_(p), denominator_(q), unit_(unit) {}

  int64_t numerator_ = 0;
  int64_t denominator_ = 1;
  uint32_t unit_ = UNIT_NONE;
};

std::ostream& operator<<(std::ostream& os, const Scalar& value);

// The exact value of a rational property value; converts to and from Scalar unchanged.
class RationalScalar : public Scalar {
 public:
  using Scalar::Scalar;
  RationalScalar() = default;
  RationalScalar(const Scalar& s) : Scalar(s) {}  // NOLINT: implicit by design
};

// A value divided into whole steps of a resolution.
struct ScalarSteps {
  int64_t count = 0;
  Scalar step;
  std::optional<uint32_t> sourceUnit;  // unit of the divided value, when made by Scalar::divide
  bool valid = true;                   // false when the division overflowed

  // count x step, in the unit of the divided value (UNIT_NONE without one).
  Scalar toScalar() const;
};

struct FloatSteps {
  int64_t count = 0;
  float step = 1.0f;
  std::optional<uint32_t> sourceUnit;  // always absent
  bool valid = true;
};

// Both floats rounded to six decimals ("%f"), then divided exactly.
FloatSteps stepsOfFloat(float value, float step);
float scaledCount(const FloatSteps& steps);

// Parsing. A text that does not match gives 0/1 without unit; a fraction with
// a zero denominator throws boost::bad_rational.
Scalar parseRationalScalarText(std::string_view text);
Scalar parseRationalScalar(std::string_view valueText, std::string_view unitText);
// The same, telling a text that is no value (false) from one that is; a zero
// denominator is no value either. out is written on success only.
bool parseRationalScalarChecked(std::string_view valueText, std::string_view unitText, Scalar& out);

// Output mode manipulators (per stream): decimal (default) or fraction.
std::ostream& scalarAsDecimal(std::ostream& os);
std::ostream& scalarAsFraction(std::ostream& os);
