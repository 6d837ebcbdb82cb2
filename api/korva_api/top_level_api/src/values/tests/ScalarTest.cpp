/*
 * Checks exact rational values with units: parsing, unit conversion, comparison, division into
 * steps and printing. The fixed cases pin the edges of 64-bit arithmetic, where a result that does
 * not fit must turn not valid instead of wrapping. A randomized fixture then recomputes reduction,
 * ordering and conversion in 128-bit integers and compares the results. Zero denominators are kept
 * apart from overflow: they throw boost::bad_rational.
 */
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "Scalar.h"
#include "test_unit_codes.h"

namespace {

using namespace value_test_units;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

using i128 = __int128;

// Compares the stored parts and not just the value, so 2/6 passes only if it was reduced to 1/3.
void expectScalar(const Scalar& s, int64_t n, int64_t d, uint32_t unit) {
  EXPECT_EQ(s.numerator(), n);
  EXPECT_EQ(s.denominator(), d);
  EXPECT_EQ(s.unit(), unit);
}

// Each of these texts must give a valid scalar, even an unreadable one: "abc" and "" become 0/1
// without a unit. An unknown unit does not discard the number, so "3 mv" keeps its 3. Decimals are
// reduced like fractions: -1.25 is -125/100, stored as -5/4, and a negative denominator moves its
// sign to the numerator.
TEST(RationalParsing, TextForms) {
  struct Case {
    const char* text;
    int64_t n, d;
    uint32_t unit;
  } cases[] = {
      {"1/3 V", 1, 3, kV},
      {"2/6 V", 1, 3, kV},
      {"1 / 3 V", 1, 3, kV},
      {"  -1.25mV", -5, 4, kMilliV},
      {"2/-4", -1, 2, UNIT_NONE},
      {"-6/-4 kHz", 3, 2, kKiloHz},
      {"5", 5, 1, UNIT_NONE},
      {"+5", 5, 1, UNIT_NONE},
      {"5.0", 5, 1, UNIT_NONE},
      {"5.", 5, 1, UNIT_NONE},
      {".5", 0, 1, UNIT_NONE},
      {"1.5e3", 3, 2, UNIT_NONE},  // no exponent form: 'e' is an unknown unit
      {"-1.50", -3, 2, UNIT_NONE},
      {"+0.125", 1, 8, UNIT_NONE},
      {"-0.0 V", 0, 1, kV},
      {"2 mV", 2, 1, kMilliV},
      {"12 mV xyz", 12, 1, kMilliV},
      {"0.5%", 1, 2, UNIT_NONE},
      {"3 mv", 3, 1, UNIT_NONE},
      {"abc", 0, 1, UNIT_NONE},
      {"", 0, 1, UNIT_NONE},
      {"9223372036854775807 Hz", kMax, 1, kHz},
      {"-9223372036854775808", kMin, 1, UNIT_NONE},
      {"9223372036854775808", 0, 1, UNIT_NONE},  // outside 64 bits: no integer
      {"1.50000000000000000000000 V", 3, 2, kV},
      {"0.000000000000000001", 1, 1000000000000000000, UNIT_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scalar s = parseRationalScalarText(c.text);
    EXPECT_TRUE(s.isValid());
    expectScalar(s, c.n, c.d, c.unit);
  }
}

// Negating the smallest int64_t needs 2^63, one more than kMax. The second text has 19 decimals,
// and its denominator 10^19 is too large and cannot be reduced. Such a result is unordered even
// against itself, as a NaN would be.
TEST(RationalParsing, ValuesOutside64BitsAreNotValid) {
  for (const char* text : {"-9223372036854775808/-1", "0.1234567890123456789", "99999999999999999999.5 V"}) {
    SCOPED_TRACE(text);
    const Scalar s = parseRationalScalarText(text);
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(Scalar::compare(s, s), std::partial_ordering::unordered);
  }
}

TEST(RationalParsing, ZeroDenominatorThrows) {
  try {
    parseRationalScalarText("1/0");
    FAIL() << "no exception";
  } catch (const boost::bad_rational& e) {
    EXPECT_STREQ(e.what(), "bad rational: zero denominator");
  }
  // The constructor must reject a zero denominator as the parser does.
  EXPECT_THROW(Scalar(1, 0, kV), boost::bad_rational);
}

// The separate unit replaces the one in the number text and converts nothing: "1.5 mV" with "V" is
// 3/2 V, not 3/2000 V.
TEST(RationalParsing, SeparateUnitText) {
  expectScalar(parseRationalScalar("1.5 mV", "V"), 3, 2, kV);
  expectScalar(parseRationalScalar("1/4", "kHz"), 1, 4, kKiloHz);
  expectScalar(parseRationalScalar("7", ""), 7, 1, UNIT_NONE);
  expectScalar(parseRationalScalar("x", "V"), 0, 1, UNIT_NONE);
}

// Going to a larger unit multiplies the denominator, so 3/2 mV is 3/2000 V; going to a smaller one
// multiplies the numerator, so 1/3 kHz is 1000/3 Hz.
TEST(RationalConversion, ExactExponentChange) {
  expectScalar(Scalar(3, 2, kMilliV).convertTo(kV), 3, 2000, kV);
  expectScalar(Scalar(1, 3, kKiloHz).convertTo(kHz), 1000, 3, kHz);
  expectScalar(Scalar(1, 3, kKiloHz).convertTo(kKiloHz), 1, 3, kKiloHz);
  expectScalar(Scalar(0, 1, kV).convertTo(kNanoV), 0, 1, kNanoV);
  expectScalar(Scalar(0, 1, kNanoV).convertTo(0x00010FFF), 0, 1, 0x00010FFF);
  expectScalar(Scalar(5, 1, kV).convertTo(kA), 5, 1, kA);  // no kind check: the code is stamped
  // The factor 1000 overflows the numerator here and the denominator in the next check. kMax /
  // 1000 is the largest whole number of volts that still fits after the multiplication.
  EXPECT_FALSE(Scalar(kMax / 2, 1, kV).convertTo(kMilliV).isValid());
  EXPECT_FALSE(Scalar(1, kMax / 2, kMilliV).convertTo(kV).isValid());
  EXPECT_TRUE(Scalar(kMax / 1000, 1, kV).convertTo(kMilliV).isValid());
}

// Comparison must succeed if either operand can be converted to the other's unit. kMax V does not
// fit in nV, but 1 nV is 1/10^9 V, so that pair still has an order. No rounding is allowed: 1/3 V
// is 1000/3 mV and therefore greater than 333 mV.
TEST(RationalComparison, ComparableAndIncomparablePairs) {
  struct Case {
    Scalar a, b;
    std::partial_ordering expected;
  } cases[] = {
      {parseRationalScalarText("1/3 V"), parseRationalScalarText("2/6 V"), std::partial_ordering::equivalent},
      {parseRationalScalarText("0.5 V"), parseRationalScalarText("500 mV"), std::partial_ordering::equivalent},
      {parseRationalScalarText("-1 V"), parseRationalScalarText("1 mV"), std::partial_ordering::less},
      {parseRationalScalarText("1/3 V"), parseRationalScalarText("333 mV"), std::partial_ordering::greater},
      {Scalar(kMax, 1, kV), Scalar(1, 1, kNanoV), std::partial_ordering::greater},  // only one way fits
      {Scalar(1, 1, kNanoV), Scalar(kMax, 1, kV), std::partial_ordering::less},
      {Scalar(kMax, 1, kV), Scalar(kMin, 1, 0x00011FFF), std::partial_ordering::unordered},  // neither way fits
      {parseRationalScalarText("1 V"), parseRationalScalarText("1 A"), std::partial_ordering::unordered},
      {parseRationalScalarText("1"), parseRationalScalarText("1"), std::partial_ordering::unordered},
      {parseRationalScalarText("1 V"), Scalar(1, 1, UNIT_NONE_MARKER), std::partial_ordering::unordered},
      {Scalar::notValid(kV), parseRationalScalarText("1 V"), std::partial_ordering::unordered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.toString() + " vs " + c.b.toString());
    // Copying into RationalScalar runs the operators on that type, while compare takes the same
    // values as Scalar.
    const RationalScalar a = c.a, b = c.b;
    EXPECT_EQ(Scalar::compare(a, b), c.expected);
    EXPECT_EQ(a == b, c.expected == 0);
    // For an unordered pair this is the one operator that must return true.
    EXPECT_EQ(a != b, c.expected != 0);
    EXPECT_EQ(a < b, c.expected < 0);
    EXPECT_EQ(a > b, c.expected > 0);
    EXPECT_EQ(a >= b, c.expected >= 0);
    EXPECT_EQ(a <= b, c.expected <= 0);
  }
}

// The count is the nearest whole number, with ties going to the even one: 1.05 / 0.1 is 21/2 and
// gives 10, 1.15 / 0.1 is 23/2 and gives 12, and -2.5 gives -2. Multiplying back must return to
// the unit of the value, not of the step, so 7 mV in steps of 2 V comes back as 0 mV.
TEST(RationalSteps, DivisionIntoStepsOfAResolution) {
  struct Case {
    const char* value;
    const char* step;
    int64_t count;
    const char* back;  // toScalar
    bool onGrid;
  } cases[] = {
      {"1.05 V", "0.1 V", 10, "1 V", false},  // 10.5 rounds to the even neighbour
      {"1.15 V", "0.1 V", 12, "1.2 V", false}, {"1 V", "1/2 mV", 2000, "1 V", true},
      {"-2.5 mV", "1 mV", -2, "-2 mV", false}, {"3/7 kHz", "1/7 kHz", 3, "3/7 kHz", true},
      {"7 mV", "2 V", 0, "0 mV", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " / " + c.step);
    const Scalar value = parseRationalScalarText(c.value);
    const ScalarSteps steps = Scalar::divide(value, parseRationalScalarText(c.step));
    EXPECT_TRUE(steps.valid);
    EXPECT_EQ(steps.count, c.count);
    ASSERT_TRUE(steps.sourceUnit.has_value());
    EXPECT_EQ(*steps.sourceUnit, value.unit());
    const Scalar back = steps.toScalar();
    // The unit is checked by itself because the == below also accepts an equal value in another
    // unit.
    EXPECT_EQ(back.unit(), value.unit());
    EXPECT_TRUE(back == parseRationalScalarText(c.back)) << back.toString();
    // A value lies on the grid exactly when count times step reproduces it.
    EXPECT_EQ(back == value, c.onGrid);
  }
  EXPECT_THROW(Scalar::divide(parseRationalScalarText("1 V"), parseRationalScalarText("0 V")), boost::bad_rational);

  // Without a source unit the product carries no unit.
  const ScalarSteps loose{4, Scalar(1, 4, kV), std::nullopt};
  // 4 * 1/4 is 1, and the V of the step is dropped.
  expectScalar(loose.toScalar(), 1, 1, UNIT_NONE);
}

TEST(RationalSteps, OverflowMakesTheStepsNotValid) {
  const Scalar big(kMax / 2, 1, kV);
  // Bringing both operands to one unit multiplies kMax / 2 by 10^9.
  const ScalarSteps steps = Scalar::divide(big, Scalar(1, 1, kNanoV));
  EXPECT_FALSE(steps.valid);
  EXPECT_FALSE(steps.toScalar().isValid());
  EXPECT_FALSE(steps.toScalar() == big);  // so the value is never "on the grid"

  // The units match here, but the quotient would be kMax squared.
  const ScalarSteps huge = Scalar::divide(Scalar(kMax, 1, kV), Scalar(1, kMax, kV));
  EXPECT_FALSE(huge.valid);
  // Count and step each fit; only their product, 3 * kMax, does not.
  const ScalarSteps product{kMax, Scalar(3, 1, kV), kV};
  EXPECT_FALSE(product.toScalar().isValid());
}

// Float inputs follow the same rounding: 10.5 goes to the even 10 and -2.8 to the nearest -3.
// scaledCount multiplies back, giving 10 * 0.1 = 1 and -3 * 0.25 = -0.75.
TEST(RationalSteps, FloatSteps) {
  FloatSteps s = stepsOfFloat(1.05f, 0.1f);
  EXPECT_EQ(s.count, 10);
  EXPECT_FLOAT_EQ(s.step, 0.1f);
  EXPECT_FALSE(s.sourceUnit.has_value());
  EXPECT_FLOAT_EQ(scaledCount(s), 1.0f);
  s = stepsOfFloat(-0.7f, 0.25f);  // -2.8
  EXPECT_EQ(s.count, -3);
  EXPECT_FLOAT_EQ(scaledCount(s), -0.75f);
  s = stepsOfFloat(0.0000004f, 0.000001f);  // both are rounded to six decimals first: 0 / 0.000001
  EXPECT_EQ(s.count, 0);
  // The count would be 6e38, far beyond 64 bits.
  EXPECT_FALSE(stepsOfFloat(3e38f, 0.5f).valid);
  EXPECT_THROW(stepsOfFloat(1.0f, 0.0000001f), boost::bad_rational);  // the step rounds to 0
}

// Decimal mode shows at most six decimals and trims zeros but keeps the point of a non-integer, so
// 1/3000000000 prints as "0.". A denominator of 1 prints as a plain integer in both modes, and a
// value without a unit still ends in a space.
TEST(RationalPrinting, DecimalAndFractionModes) {
  struct Case {
    Scalar value;
    const char* decimal;
    const char* fraction;
  } cases[] = {
      {Scalar(1, 3, kV), "0.333333 V", "1/3 V"},
      {Scalar(5, 2, UNIT_NONE), "2.5 ", "5/2 "},
      {Scalar(5, 1, kMilliV), "5 mV", "5 mV"},
      {Scalar(-5, 4, kMilliV), "-1.25 mV", "-5/4 mV"},
      {Scalar(1, 3000000000, kV), "0. V", "1/3000000000 V"},
      {Scalar(kMin, 1, kV), "-9223372036854775808 V", "-9223372036854775808 V"},
      {Scalar::notValid(kV), "nan V", "nan V"},
  };
  for (const auto& c : cases) {
    std::ostringstream os;
    // The first output proves that decimal is the default; the later ones prove that each
    // manipulator stays in effect until the next.
    os << c.value << '|' << scalarAsFraction << c.value << '|' << scalarAsDecimal << c.value;
    EXPECT_EQ(os.str(), std::string(c.decimal) + '|' + c.fraction + '|' + c.decimal);
  }
  std::ostringstream other;  // the mode belongs to each stream
  other << Scalar(1, 4, kV);
  EXPECT_EQ(other.str(), "0.25 V");
}

// Random values against an exact reference in 128-bit arithmetic.
class RationalReference : public ::testing::Test {
 protected:
  // k must not be negative, since the loop would then return 1. Up to 10^38 fits in 128 bits.
  static i128 pow10(int k) {
    i128 p = 1;
    while (k-- > 0) {
      p *= 10;
    }
    return p;
  }
  // Euclid's algorithm on absolute values. gcd(0, d) is d, so a zero counts as reduced only when
  // it is stored as 0/1.
  static i128 gcd(i128 a, i128 b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
      const i128 t = a % b;
      a = b;
      b = t;
    }
    return a;
  }
  // Value of s in units of 10^minExp of its kind, as numerator/denominator.
  static void exact(const Scalar& s, int minExp, i128& n, i128& d) {
    // minExp must not exceed the exponent of s. With minExp = -9, 3/2 mV is scaled by 10^6 and
    // becomes 3000000/2.
    n = static_cast<i128>(s.numerator()) * pow10(unitExponent(s.unit()) - minExp);
    d = s.denominator();
  }

  // The fixed seed repeats the same sequence on each run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937_64 rng{20240611};
  // The small range makes reducible and equal values more likely; the large one pushes conversions
  // past 64 bits.
  int64_t randomNumerator() {
    std::uniform_int_distribution<int64_t> small(-2000, 2000), large(-(int64_t{1} << 31), int64_t{1} << 31);
    return (rng() & 1) ? small(rng) : large(rng);
  }
  int64_t randomDenominator() {
    std::uniform_int_distribution<int64_t> small(-60, 60), large(1, int64_t{1} << 20);
    int64_t d = (rng() & 1) ? small(rng) : large(rng);
    // Zero would make the constructor throw. Negative denominators are kept so that sign
    // normalization is tested too.
    return d == 0 ? 1 : d;
  }
  uint32_t randomVoltUnit() {
    static constexpr int exps[] = {-12, -9, -6, -3, 0, 3, 6, 9};
    return makeUnitCode(UNITKIND_VOLTAGE, exps[rng() % 8]);
  }
};

TEST_F(RationalReference, ReductionOrderingAndConversion) {
  for (int i = 0; i < 20000; ++i) {
    const int64_t p1 = randomNumerator(), q1 = randomDenominator();
    const int64_t p2 = randomNumerator(), q2 = randomDenominator();
    const Scalar a(p1, q1, randomVoltUnit());
    const Scalar b(p2, q2, randomVoltUnit());

    // Reduction: lowest terms, positive denominator, same value.
    ASSERT_GT(a.denominator(), 0);
    ASSERT_EQ(gcd(a.numerator(), a.denominator()), 1);
    // Equality is checked by cross multiplication, which needs no division and also holds when q1
    // is negative.
    ASSERT_EQ(static_cast<i128>(a.numerator()) * q1, static_cast<i128>(p1) * a.denominator());

    // Ordering against the exact cross products (everything fits in 128 bits here).
    const int minExp = std::min(unitExponent(a.unit()), unitExponent(b.unit()));
    i128 an, ad, bn, bd;
    exact(a, minExp, an, ad);
    exact(b, minExp, bn, bd);
    // The exponents span 21 decades, so a product is at most about 2^31 * 10^21 * 2^20, or 2^121,
    // and cannot overflow.
    const i128 lhs = an * bd, rhs = bn * ad;
    const std::partial_ordering expected = lhs < rhs   ? std::partial_ordering::less
                                           : lhs > rhs ? std::partial_ordering::greater
                                                       : std::partial_ordering::equivalent;
    const std::partial_ordering got = Scalar::compare(a, b);
    // Both units are volts, so the only excuse for an unordered result is that neither conversion
    // fits.
    if (got == std::partial_ordering::unordered) {
      ASSERT_FALSE(a.convertTo(b.unit()).isValid());
      ASSERT_FALSE(b.convertTo(a.unit()).isValid());
    } else {
      ASSERT_EQ(got, expected) << a.toString() << " vs " << b.toString();
    }

    // Conversion: exact and reduced when it fits in 64 bits, not valid exactly when it does not.
    const int k = unitExponent(a.unit()) - unitExponent(b.unit());
    // A positive k scales the numerator and a negative one the denominator, so both factors stay
    // whole numbers: V to mV has k = 3, mV to V has k = -3.
    i128 rn = static_cast<i128>(a.numerator()) * pow10(k > 0 ? k : 0);
    i128 rd = static_cast<i128>(a.denominator()) * pow10(k < 0 ? -k : 0);
    // Reduction comes before the range check, because a value that fits only in lowest terms must
    // still be accepted. rd is positive, so g is never zero.
    const i128 g = gcd(rn, rd);
    rn /= g;
    rd /= g;
    const bool fits = rn >= std::numeric_limits<int64_t>::min() && rn <= std::numeric_limits<int64_t>::max() &&
                      rd <= std::numeric_limits<int64_t>::max();
    const Scalar c = a.convertTo(b.unit());
    ASSERT_EQ(c.isValid(), fits) << a.toString() << " to " << unitName(b.unit());
    if (fits) {
      ASSERT_EQ(c.numerator(), static_cast<int64_t>(rn));
      ASSERT_EQ(c.denominator(), static_cast<int64_t>(rd));
      ASSERT_EQ(c.unit(), b.unit());
    }
  }
}

// A round trip through RationalScalar must keep the parts and the unit. UNIT_NONE_MARKER counts as
// having no unit, just like a default-constructed value.
TEST(RationalScalarType, ConvertsToAndFromScalarUnchanged) {
  const Scalar s(-7, 3, kMilliV);
  const RationalScalar r = s;
  const Scalar back = r;
  expectScalar(back, -7, 3, kMilliV);
  EXPECT_TRUE(r.hasUnit());
  EXPECT_TRUE(r.hasSameUnitKind(kV));
  EXPECT_FALSE(RationalScalar().hasUnit());
  EXPECT_FALSE(Scalar(1, 1, UNIT_NONE_MARKER).hasUnit());
  expectScalar(Scalar(boost::rational<int64_t>(6, -4), kA), -3, 2, kA);
}

}  // namespace
