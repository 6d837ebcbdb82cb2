/*
 * Does exact arithmetic on fractions that carry a unit: reads them from text, converts and
 * compares them, counts steps and writes them out. Values are kept in lowest terms with a positive
 * denominator, and 0/0 marks a result that does not fit in 64 bits. Text passes through the
 * grammar in parse, then valueOf, then the constructor, which reduces the fraction. Products are
 * formed in 128 bits or with an overflow check, so an overflow ends as a not valid scalar and not
 * as a wrong number.
 */
#include "Scalar.h"

#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/range/iterator_range.hpp>
#include <boost/rational.hpp>
#include <boost/spirit/include/qi.hpp>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include "CNumeric.h"

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr i128 kInt64Min = std::numeric_limits<int64_t>::min();
constexpr i128 kInt64Max = std::numeric_limits<int64_t>::max();

u128 gcd128(u128 a, u128 b) {
  while (b != 0) {
    const u128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Negating in 128 bits is what makes the smallest int64_t work here: its magnitude 2^63 has no
// 64-bit signed form.
u128 abs128(i128 v) { return v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v); }

// One argument must be non-zero and not the smallest int64_t, so that the divisor fits the result.
// The callers pass 10 or a positive denominator.
int64_t gcd64(int64_t a, int64_t b) { return static_cast<int64_t>(gcd128(abs128(a), abs128(b))); }

// The fraction n/d (d != 0) in lowest terms with a positive denominator, when
// both fit in 64 bits.
bool reduce(i128 n, i128 d, int64_t& outN, int64_t& outD) {
  // Zero has the single form 0/1, whatever the denominator was.
  if (n == 0) {
    outN = 0;
    outD = 1;
    return true;
  }
  const auto g = static_cast<i128>(gcd128(abs128(n), abs128(d)));
  n /= g;
  d /= g;
  // The sign moves to the numerator before the range test: 6/-4 becomes 3/-2 and then -3/2.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  if (n < kInt64Min || n > kInt64Max || d > kInt64Max) {
    return false;
  }
  outN = static_cast<int64_t>(n);
  outD = static_cast<int64_t>(d);
  return true;
}

// Nearest integer, ties to the even neighbour.
double roundHalfEven(double q) {
  const double f = std::floor(q);
  const double diff = q - f;
  if (diff > 0.5) {
    return f + 1.0;
  }
  if (diff < 0.5) {
    return f;
  }
  // On a tie the floor is kept if it is even: 2.5 gives 2, 3.5 gives 4 and -2.5 (floor -3) gives
  // -2.
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

// The upper bound is exclusive because 2^63 is a double while the largest int64_t is not. NaN
// fails both compares and so does not fit.
bool fitsInt64(double r) { return r >= -9223372036854775808.0 && r < 9223372036854775808.0; }

// Output mode slot of every stream: 0 decimal, 1 fraction.
const int kOutputModeSlot = std::ios_base::xalloc();

// Decimal digits to an integer; false when they do not fit below the limit.
bool digitsToInt(boost::iterator_range<const char*> digits, i128 limit, i128& out) {
  i128 v = 0;
  for (const char c : digits) {
    v = v * 10 + (c - '0');
    // Testing after each digit keeps v small enough for the next multiplication by ten, however
    // long the digit string is.
    if (v > limit) {
      return false;
    }
  }
  out = v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and conversion

Scalar::Scalar(const boost::rational<int64_t>& value, uint32_t unit)
    : numerator_(value.numerator()), denominator_(value.denominator()), unit_(unit) {}

// A zero denominator throws, while a fraction that is too large even in lowest terms is stored as
// 0/0, the same pair notValid makes.
Scalar::Scalar(int64_t p, int64_t q, uint32_t unit) : unit_(unit) {
  if (q == 0) {
    throw boost::bad_rational();
  }
  if (!reduce(p, q, numerator_, denominator_)) {
    numerator_ = 0;
    denominator_ = 0;
  }
}

Scalar Scalar::notValid(uint32_t unit) { return Scalar(Raw{}, 0, 0, unit); }

double Scalar::toDouble() const {
  if (!isValid()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return static_cast<double>(numerator_) / static_cast<double>(denominator_);
}

// Only the decimal exponents of the two units count here; whether their kinds agree is for the
// caller to test, as compare does. Common factors are cancelled before each multiplication, which
// avoids needless overflow and keeps the result in lowest terms. For 1500 going from exponent -3
// to 0 the three rounds give 150/1, 15/1 and 3/2.
Scalar Scalar::convertTo(uint32_t target) const {
  if (target == unit_) {
    return *this;
  }
  if (!isValid()) {
    return notValid(target);
  }
  const int d = unitExponent(unit_) - unitExponent(target);
  int64_t n = numerator_;
  int64_t den = denominator_;
  if (d > 0) {
    for (int i = 0; i < d && n != 0; ++i) {
      const int64_t g = gcd64(10, den);
      if (__builtin_mul_overflow(n, 10 / g, &n)) {
        return notValid(target);
      }
      den /= g;
    }
  } else {
    for (int i = 0; i < -d && n != 0; ++i) {
      const int64_t g = gcd64(n, 10);
      n /= g;
      if (__builtin_mul_overflow(den, 10 / g, &den)) {
        return notValid(target);
      }
    }
  }
  return Scalar(Raw{}, n, den, target);
}

// ---------------------------------------------------------------------------
// Comparison

namespace {

// Cross multiplication compares without rounding: 1/3 against 333/1000 becomes 1000 against 999,
// so the first is greater.
std::partial_ordering compareSameUnit(const Scalar& a, const Scalar& b) {
  // Both denominators are positive; the products fit in 128 bits.
  const i128 lhs = static_cast<i128>(a.numerator()) * b.denominator();
  const i128 rhs = static_cast<i128>(b.numerator()) * a.denominator();
  return lhs < rhs ? std::partial_ordering::less
                   : (lhs > rhs ? std::partial_ordering::greater : std::partial_ordering::equivalent);
}

}  // namespace

std::partial_ordering Scalar::compare(const Scalar& a, const Scalar& b) {
  // Values without a unit, of different unit kinds or not valid have no order, so every relational
  // test on them is false.
  if (!a.hasUnit() || !b.hasUnit() || !a.hasSameUnitKind(b.unit()) || !a.isValid() || !b.isValid()) {
    return std::partial_ordering::unordered;
  }
  const Scalar a2 = a.convertTo(b.unit());
  if (a2.isValid()) {
    return compareSameUnit(a2, b);
  }
  // a does not fit in b's unit; b may still fit in a's.
  const Scalar b2 = b.convertTo(a.unit());
  if (b2.isValid()) {
    return compareSameUnit(a, b2);
  }
  return std::partial_ordering::unordered;
}

// ---------------------------------------------------------------------------
// Steps

ScalarSteps Scalar::divide(const Scalar& value, const Scalar& step) {
  ScalarSteps result;
  result.step = step;
  result.sourceUnit = value.unit();
  // This test must precede the zero test below: a not valid step has numerator 0 too and would
  // throw instead of giving a not valid result.
  if (!step.isValid()) {
    result.valid = false;
    return result;
  }
  if (step.numerator() == 0) {
    throw boost::bad_rational();
  }
  const Scalar v = value.convertTo(step.unit());
  if (!v.isValid()) {
    result.valid = false;
    return result;
  }
  // Dividing by the step multiplies by its reciprocal. For 1/4 in steps of 1/10 this gives 10/4,
  // cancelled to 5/2, and the tie 2.5 rounds to the even count 2. Cancelling first lets more
  // quotients reach the double division with exact operands.
  i128 n = static_cast<i128>(v.numerator()) * step.denominator();
  i128 d = static_cast<i128>(v.denominator()) * step.numerator();
  const auto g = static_cast<i128>(gcd128(abs128(n), abs128(d)));
  if (g > 1) {
    n /= g;
    d /= g;
  }
  const double rounded = roundHalfEven(static_cast<double>(n) / static_cast<double>(d));
  if (!fitsInt64(rounded)) {
    result.valid = false;
    return result;
  }
  result.count = static_cast<int64_t>(rounded);
  return result;
}

// Undoes divide as count times step, given back in the unit of the divided value. Count is
// cancelled against the step's denominator before multiplying: 15 steps of 1/10 become 3/2.
Scalar ScalarSteps::toScalar() const {
  const uint32_t target = sourceUnit.value_or(UNIT_NONE);
  if (!valid || !step.isValid()) {
    return Scalar::notValid(target);
  }
  const int64_t g = gcd64(count, step.denominator());
  int64_t n = 0;
  if (__builtin_mul_overflow(count / g, step.numerator(), &n)) {
    return Scalar::notValid(target);
  }
  return Scalar(n, step.denominator() / g, step.unit()).convertTo(target);
}

// Going through a text with six decimals drops the binary noise of a float, so that 0.1f counts as
// exactly 1/10. A step that rounds to 0.000000 makes divide throw boost::bad_rational.
FloatSteps stepsOfFloat(float value, float step) {
  char buf[400];
  const Scalar v = parseRationalScalarText(cnumeric::formatFixed(value, 6, buf, sizeof(buf)));
  const Scalar s = parseRationalScalarText(cnumeric::formatFixed(step, 6, buf, sizeof(buf)));
  const ScalarSteps steps = Scalar::divide(v, s);
  FloatSteps result;
  result.count = steps.count;
  result.step = step;
  result.valid = steps.valid;
  return result;
}

// The product is formed in double and narrowed once, so a count beyond 2^24 is not rounded to
// float before the multiplication.
float scaledCount(const FloatSteps& steps) {
  return static_cast<float>(static_cast<double>(steps.count) * static_cast<double>(steps.step));
}

// ---------------------------------------------------------------------------
// Parsing

namespace rational_scalar_private {

using It = const char*;
using Range = boost::iterator_range<It>;

// What the grammar found in a text.
struct Parts_ {
  enum Form { None, Fraction, Decimal, Integer } form = None;
  long long p = 0;  // integer, or numerator of a fraction
  long long q = 1;  // denominator of a fraction
  char sign = 0;    // decimal: '-', '+' or none
  Range integral;   // decimal: digits before the point
  Range fraction;   // decimal: digits after the point
  Range unit;       // unit letters
};

// value-with-unit = (fraction | decimal | integer) unit, skipping ASCII white
// space. The parser is built on the stack for every call: parses share nothing.
bool parse(std::string_view text, Parts_& parts) {
  namespace qi = boost::spirit::qi;
  namespace ascii = boost::spirit::ascii;
  namespace phx = boost::phoenix;
  using qi::_1;

  It first = text.data();
  const It last = text.data() + text.size();
  int form = Parts_::None;
  // Semantic actions are not undone when an alternative fails, so form is set only at the end of a
  // complete alternative and sign is reset before the decimal one. Decimal has to come before
  // integer, which would otherwise take the 2 of "2.5" and stop at the point. Text left behind the
  // unit letters does not fail the match.
  const bool matched = qi::phrase_parse(
      first, last,
      ((qi::long_long[phx::ref(parts.p) = _1] >> '/' >> qi::long_long[phx::ref(parts.q) = _1] >>
        qi::eps[phx::ref(form) = static_cast<int>(Parts_::Fraction)]) |
       (qi::eps[phx::ref(parts.sign) = 0] >>
        qi::lexeme[-qi::char_("-+")[phx::ref(parts.sign) = _1] >>
                   qi::raw[+qi::char_("0123456789")][phx::ref(parts.integral) = _1] >> '.' >>
                   qi::raw[+qi::char_("0123456789")][phx::ref(parts.fraction) = _1]] >>
        qi::eps[phx::ref(form) = static_cast<int>(Parts_::Decimal)]) |
       (qi::long_long[phx::ref(parts.p) = _1] >> qi::eps[phx::ref(form) = static_cast<int>(Parts_::Integer)])) >>
          qi::lexeme[qi::raw[*qi::char_("a-zA-Z")][phx::ref(parts.unit) = _1]],
      ascii::space);
  parts.form = matched ? static_cast<Parts_::Form>(form) : Parts_::None;
  return matched;
}

// The value of what was found, with the given unit.
Scalar valueOf(const Parts_& parts, uint32_t unit) {
  switch (parts.form) {
    case Parts_::Fraction:
      // The constructor throws for a zero denominator; parseRationalScalarChecked filters that
      // case out beforehand.
      return Scalar(parts.p, parts.q, unit);
    case Parts_::Integer:
      return Scalar(parts.p, 1, unit);
    case Parts_::Decimal: {
      // Trailing zeros of the fraction digits do not change the value.
      Range fraction = parts.fraction;
      while (!fraction.empty() && fraction.back() == '0') {
        fraction.drop_back();
      }
      i128 integral = 0;
      i128 fractionValue = 0;
      // Eighteen digits are the most whose scale, 10^18, still fits in 64 bits. Zeros were dropped
      // first so that they do not use up this limit.
      if (fraction.size() > 18 || !digitsToInt(parts.integral, kInt64Max, integral) ||
          !digitsToInt(fraction, kInt64Max, fractionValue)) {
        return Scalar::notValid(unit);
      }
      i128 scale = 1;
      for (std::size_t i = 0; i < fraction.size(); ++i) {
        scale *= 10;
      }
      // For "-2.50" this is 2 * 10 + 5 = 25, negated and reduced to -5/2. The sign is kept apart
      // because "-0.5" would lose it in an integral part of 0.
      i128 numerator = integral * scale + fractionValue;
      if (parts.sign == '-') {
        numerator = -numerator;
      }
      int64_t n = 0;
      int64_t d = 1;
      if (!reduce(numerator, scale, n, d)) {
        return Scalar::notValid(unit);
      }
      return Scalar(n, d, unit);
    }
    case Parts_::None:
      break;
  }
  return Scalar();
}

}  // namespace rational_scalar_private

Scalar parseRationalScalarText(std::string_view text) {
  rational_scalar_private::Parts_ parts;
  if (!rational_scalar_private::parse(text, parts)) {
    return Scalar();
  }
  const auto unitText = std::string_view(parts.unit.begin(), static_cast<std::size_t>(parts.unit.size()));
  return rational_scalar_private::valueOf(parts, unitFromName(unitText));
}

// The unit comes from unitText alone; letters behind the number in valueText are accepted but not
// used.
Scalar parseRationalScalar(std::string_view valueText, std::string_view unitText) {
  rational_scalar_private::Parts_ parts;
  if (!rational_scalar_private::parse(valueText, parts)) {
    return Scalar();
  }
  return rational_scalar_private::valueOf(parts, unitFromName(unitText));
}

// False, with out untouched, means no match or a zero denominator. A number too large for 64 bits
// still answers true and leaves a not valid scalar in out.
bool parseRationalScalarChecked(std::string_view valueText, std::string_view unitText, Scalar& out) {
  rational_scalar_private::Parts_ parts;
  if (!rational_scalar_private::parse(valueText, parts)) {
    return false;
  }
  if (parts.form == rational_scalar_private::Parts_::Fraction && parts.q == 0) {
    return false;
  }
  out = rational_scalar_private::valueOf(parts, unitFromName(unitText));
  return true;
}

// ---------------------------------------------------------------------------
// Output

std::ostream& scalarAsDecimal(std::ostream& os) {
  // The mode belongs to the stream and stays set until the other manipulator is used; a fresh
  // stream reads 0, which is decimal.
  os.iword(kOutputModeSlot) = 0;
  return os;
}

std::ostream& scalarAsFraction(std::ostream& os) {
  os.iword(kOutputModeSlot) = 1;
  return os;
}

namespace {

// Integers are written without the stream's locale (no digit grouping).
std::string_view integerText(int64_t v, char* buf, std::size_t size) {
  const auto res = std::to_chars(buf, buf + size, v);
  return {buf, static_cast<std::size_t>(res.ptr - buf)};
}

}  // namespace

std::ostream& Scalar::toString(std::ostream& os, const Scalar& value) {
  char buf[64];
  // Whole numbers come first and look the same in both modes. Otherwise 5/2 is written as "5/2" or
  // "2.5", and the unit name follows after a space in each case, "nan" included.
  if (value.denominator_ == 1) {
    os << integerText(value.numerator_, buf, sizeof(buf));
  } else if (value.isValid() && os.iword(kOutputModeSlot) == 1) {
    os << integerText(value.numerator_, buf, sizeof(buf)) << '/';
    // The numerator must already be in the stream here, since buf is used again.
    os << integerText(value.denominator_, buf, sizeof(buf));
  } else if (!value.isValid()) {
    os << "nan";
  } else {
    os << cnumeric::trimTrailingZeros(cnumeric::formatFixed(value.toDouble(), 6, buf, sizeof(buf)));
  }
  return os << ' ' << unitName(value.unit_);
}

std::string Scalar::toString() const {
  std::ostringstream os;
  toString(os, *this);
  return os.str();
}

std::ostream& operator<<(std::ostream& os, const Scalar& value) { return Scalar::toString(os, value); }
