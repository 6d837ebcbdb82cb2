/*
 * Covers unit codes and values with units: names, conversion, arithmetic, comparison, printing and
 * the counting of resolution steps. Conversion and comparison both build on the code's layout,
 * where the kind decides whether two values go together and the exponent by which power of ten
 * they differ. Operations on units that do not fit answer with a special result, such as
 * UNIT_NONE, infinity or an unordered comparison. Random inputs come from generators with fixed
 * seeds.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "ValueUnit.h"

namespace {

// The upper 16 bits are the kind. In the lower half, 0x1000 is the sign of the power of ten and
// the low digits its size, so 0x1003 is 10^-3 and 0x0003 is 10^3.
constexpr uint32_t kV = 0x00010000, kMilliV = 0x00011003, kKiloV = 0x00010003, kMegaV = 0x00010006;
constexpr uint32_t kA = 0x00020000, kMilliA = 0x00021003;
constexpr uint32_t kOhm = 0x00030000, kKiloOhm = 0x00030003;
constexpr uint32_t kPercent = 0x00090000, kPerMille = 0x00091001;

std::string printed(const VALUEUNIT& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// Case carries meaning: "MV" is 10^6 V, "mV" is 10^-3 V and "mv" is nothing. Blanks are not
// trimmed. Several names may share a code, as "ms" and "msec" do.
TEST(UnitNames, NameToCodeIsExactAndCaseSensitive) {
  struct Case {
    const char* name;
    uint32_t code;
  } cases[] = {
      {"V", kV},           {"Volt", kV},         {"mV", kMilliV},      {"mVolt", kMilliV},
      {"MV", kMegaV},      {"mv", UNIT_NONE},    {"kV", kKiloV},       {"pV", 0x0001100C},
      {"GV", 0x00010009},  {"mA", kMilliA},      {"kOhm", kKiloOhm},   {"mOhm", 0x00031003},
      {"pOhm", UNIT_NONE}, {"kHz", 0x00040003},  {"mV/V", 0x00050000}, {"mV/mA", 0x00060000},
      {"ms", 0x00071003},  {"msec", 0x00071003}, {"ns", 0x00071009},   {"degC", 0x00080000},
      {"%", kPercent},     {"%o", kPerMille},    {"VA", 0x000A0000},   {"pC", 0x000B100C},
      {"deg", 0x000C0000}, {"", UNIT_NONE},      {" V", UNIT_NONE},    {"V ", UNIT_NONE},
      {"sec", 0x00070000}, {"Sec", UNIT_NONE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unitFromName(c.name), c.code) << c.name;
    EXPECT_EQ(unitFromCName(c.name), c.code) << c.name;
  }
  // Only the C string form can be given null, and it answers like an unknown name.
  EXPECT_EQ(unitFromCName(nullptr), UNIT_NONE);
}

// Where names share a code the earlier row wins, so 0x00071003 prints as "msec" and not "ms". The
// code must match exactly: 0x00011000 also means 10^0 V but has no name.
TEST(UnitNames, CodeToNameTakesTheFirstRow) {
  struct Case {
    uint32_t code;
    const char* name;
  } cases[] = {
      {kV, "V"},        {0x00071003, "msec"}, {0x00071006, "usec"}, {kMilliV, "mV"},        {kPerMille, "%o"},
      {0x00090001, ""}, {0x0003100C, ""},     {UNIT_NONE, ""},      {UNIT_NONE_MARKER, ""}, {0x00011000, ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(unitName(c.code), c.name) << std::hex << c.code;
  }
}

TEST(UnitNames, TableHasEveryNameOnceAndEndsWithNoUnit) {
  int named = 0;
  const UnitNameRow* row = unitNameTable();
  // The row with the empty name ends the table. A name listed twice with different codes would
  // fail here, as the look-up can return only one of them.
  for (; row->name[0] != '\0'; ++row, ++named) {
    EXPECT_EQ(unitFromName(row->name), row->code) << row->name;
  }
  // Has to change together with the table whenever a unit name is added or removed.
  EXPECT_EQ(named, 53);
  EXPECT_EQ(row->code, UNIT_NONE);
}

TEST(UnitCodes, ExponentIsSignAndMagnitude) {
  EXPECT_EQ(unitExponent(0x00011003), -3);
  EXPECT_EQ(unitExponent(0x00010003), 3);
  EXPECT_EQ(unitExponent(0x00011000), 0);   // negative zero
  EXPECT_EQ(unitExponent(0x0001F003), -3);  // bits 15..13 are not part of the exponent
  // Kind 1 goes to the upper half, and -12 becomes sign bit 0x1000 plus 0xC.
  EXPECT_EQ(makeUnitCode(1, -12), 0x0001100Cu);
  EXPECT_EQ(unitKind(VALUEUNIT{1, kMilliV}), 0x00010000u);
  EXPECT_TRUE(isSameUnitKind(VALUEUNIT{1, kMilliV}, kKiloV));
  EXPECT_FALSE(isSameUnitKind(VALUEUNIT{1, kMilliV}, kA));
  EXPECT_FALSE(isValidValueUnit(VALUEUNIT{1, UNIT_NONE}));
  EXPECT_FALSE(isValidValueUnit(VALUEUNIT{1, UNIT_NONE_MARKER}));
  // The any-kind code counts as a unit, unlike the two codes for no unit.
  EXPECT_TRUE(isValidValueUnit(VALUEUNIT{1, 0x7FFF0000}));
}

// The factor is ten to the difference of the exponents: 5 mV to V is 5 * 10^-3 = 0.005. Different
// kinds give 0 with UNIT_NONE, so callers have to look at the unit to notice a failed conversion.
TEST(Conversion, PowersOfTenAndKinds) {
  struct Case {
    VALUEUNIT in;
    uint32_t target;
    VALUEUNIT out;
  } cases[] = {
      {{5, kMilliV}, kV, {0.005f, kV}},
      {{0.005f, kV}, kMilliV, {5, kMilliV}},
      {{1, kKiloOhm}, kOhm, {1000, kOhm}},
      {{1, kV}, kMilliA, {0, UNIT_NONE}},
      {{3, 0x0003100C}, kOhm, {3e-12f, kOhm}},  // a code without a name converts like any other
      {{1, kPerMille}, kPercent, {0.1f, kPercent}},
      {{25, kPercent}, kPerMille, {250, kPerMille}},
      {{2, 0x00011000}, kV, {2, 0x00011000}},  // exponent difference 0 keeps the own code
      {{7, UNIT_NONE}, UNIT_NONE, {7, UNIT_NONE}},
  };
  for (const auto& c : cases) {
    const VALUEUNIT r = convertValueUnit(c.in, c.target);
    EXPECT_EQ(r.Unit, c.out.Unit) << c.in.Val;
    EXPECT_FLOAT_EQ(r.Val, c.out.Val) << c.in.Val;
  }
  EXPECT_EQ(toBaseUnit(VALUEUNIT{1500, kMilliA}).Unit, kA);
  EXPECT_FLOAT_EQ(toBaseUnit(VALUEUNIT{1500, kMilliA}).Val, 1.5f);
}

TEST(Conversion, SameCodeKeepsTheBitsAndRoundingIsFromDouble) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const VALUEUNIT same = convertValueUnit(VALUEUNIT{nan, kV}, kV);
  EXPECT_TRUE(std::isnan(same.Val));
  // The product is formed in double and rounded once to float.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  for (int i = 0; i < 1000; ++i) {
    const float x = dist(rng);
    // Compared exactly, not within a tolerance. A factor held as float would already be rounded,
    // and some products would then differ in the last bit.
    EXPECT_EQ(convertValueUnit(VALUEUNIT{x, kMilliV}, kV).Val, static_cast<float>(static_cast<double>(x) * 1e-3));
    EXPECT_EQ(convertValueUnit(VALUEUNIT{x, kKiloV}, kMilliV).Val, static_cast<float>(static_cast<double>(x) * 1e6));
  }
}

TEST(Arithmetic, AddSubtractScale) {
  // Mixed units add up in the base unit, 1 V + 500 mV = 1.5 V, while two equal units keep theirs,
  // as the next sum shows.
  VALUEUNIT r = addValueUnits(VALUEUNIT{1, kV}, VALUEUNIT{500, kMilliV});
  EXPECT_EQ(r.Unit, kV);
  EXPECT_FLOAT_EQ(r.Val, 1.5f);
  r = addValueUnits(VALUEUNIT{2, kMilliV}, VALUEUNIT{3, kMilliV});
  EXPECT_EQ(r.Unit, kMilliV);
  EXPECT_FLOAT_EQ(r.Val, 5.0f);
  // Subtraction answers in the base unit even when both units are equal: 5 mV - 3 mV is 0.002 V,
  // not 2 mV.
  r = subtractValueUnits(VALUEUNIT{5, kMilliV}, VALUEUNIT{3, kMilliV});
  EXPECT_EQ(r.Unit, kV);
  EXPECT_FLOAT_EQ(r.Val, 0.002f);
  r = addValueUnits(VALUEUNIT{1, kV}, VALUEUNIT{1, kA});
  EXPECT_EQ(r.Unit, UNIT_NONE);
  EXPECT_EQ(r.Val, 0.0f);
  EXPECT_EQ(subtractValueUnits(VALUEUNIT{1, kV}, VALUEUNIT{1, kA}).Unit, UNIT_NONE);

  const VALUEUNIT v{4, kMilliA};
  EXPECT_FLOAT_EQ(scaleValueUnit(v, 2.5f).Val, 10.0f);
  EXPECT_EQ(scaleValueUnit(v, 2.5f).Unit, kMilliA);
  EXPECT_FLOAT_EQ(VALUEUNIT::divide(v, 8).Val, 0.5f);
  VALUEUNIT w = v;
  // Returns a reference to its own argument and not to a copy.
  EXPECT_EQ(&scaleValueUnitInPlace(w, -1), &w);
  EXPECT_FLOAT_EQ(w.Val, -4.0f);
  EXPECT_FLOAT_EQ(absValueUnit(w).Val, 4.0f);
  // The bits are compared because -0 == 0 holds, and the sign of zero has to be gone.
  EXPECT_EQ(std::bit_cast<uint32_t>(absValueUnit(VALUEUNIT{-0.0f, kV}).Val), 0u);
  EXPECT_FLOAT_EQ(valueUnitRatio(VALUEUNIT{1, kV}, VALUEUNIT{250, kMilliV}), 4.0f);
  // Different kinds give infinity, which cannot be mistaken for an ordinary ratio.
  EXPECT_TRUE(std::isinf(valueUnitRatio(VALUEUNIT{1, kV}, VALUEUNIT{1, kA})));
}

TEST(Comparison, OrderedPairs) {
  // Both sides count by their real size, so 1 kV is above 999 V although its number is smaller.
  // One %o must equal 0.1 %, even though 0.1 has no exact float.
  struct Case {
    VALUEUNIT a, b;
    int expected;  // -1, 0, 1
  } cases[] = {
      {{1000, kMilliV}, {1, kV}, 0},
      {{999, kMilliV}, {1, kV}, -1},
      {{1, kKiloV}, {999, kV}, 1},
      {{-2, kV}, {-1, kV}, -1},
      {{0.5f, kKiloOhm}, {500, kOhm}, 0},
      {{1, kPerMille}, {0.1f, kPercent}, 0},
      // two keyword markers compare by their numbers
      {{2147480576.0f, UNIT_NONE_MARKER}, {2147480576.0f, UNIT_NONE_MARKER}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printed(c.a) + " vs " + printed(c.b));
    EXPECT_EQ(valueUnitEqual(c.a, c.b), c.expected == 0);
    EXPECT_EQ(valueUnitNotEqual(c.a, c.b), c.expected != 0);
    EXPECT_EQ(valueUnitLess(c.a, c.b), c.expected < 0);
    EXPECT_EQ(valueUnitLessEqual(c.a, c.b), c.expected <= 0);
    EXPECT_EQ(valueUnitGreater(c.a, c.b), c.expected > 0);
    EXPECT_EQ(valueUnitGreaterEqual(c.a, c.b), c.expected >= 0);
  }
}

// Values of different kinds, without unit, or NaN cannot be compared: none of
// them passes a limit check, whichever way the check is written.
TEST(Comparison, IncomparablePairsAreNeitherLessEqualNorGreater) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A marker fits another marker but neither a real unit nor UNIT_NONE, and two values without
  // unit do not compare even with equal numbers.
  struct Case {
    VALUEUNIT a, b;
  } cases[] = {
      {{1, kV}, {1, kA}},
      {{1, kA}, {1, kV}},
      {{5, UNIT_NONE}, {5, UNIT_NONE}},
      {{5, UNIT_NONE}, {5, kV}},
      {{5, kV}, {5, UNIT_NONE}},
      {{2147480576.0f, UNIT_NONE_MARKER}, {2147480576.0f, UNIT_NONE}},
      {{214748057.6f, UNIT_NONE}, {2147480576.0f, UNIT_NONE_MARKER}},
      {{2147480576.0f, UNIT_NONE_MARKER}, {10, kV}},
      {{nan, kV}, {1, kV}},
      {{1, kV}, {nan, kMilliV}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printed(c.a) + " vs " + printed(c.b));
    // A NaN may still have a comparable unit, so the numbers are looked at separately.
    EXPECT_FALSE(isComparable(c.a, c.b) && !std::isnan(c.a.Val) && !std::isnan(c.b.Val));
    EXPECT_EQ(compareValueUnits(c.a, c.b), std::partial_ordering::unordered);
    EXPECT_FALSE(valueUnitEqual(c.a, c.b));
    // Of the six checks only "not equal" holds for such a pair. Code must therefore not take a
    // failed "less" to mean "greater or equal".
    EXPECT_TRUE(valueUnitNotEqual(c.a, c.b));
    EXPECT_FALSE(valueUnitLess(c.a, c.b));
    EXPECT_FALSE(valueUnitLessEqual(c.a, c.b));
    EXPECT_FALSE(valueUnitGreater(c.a, c.b));
    EXPECT_FALSE(valueUnitGreaterEqual(c.a, c.b));
  }
}

// The stream form and the result documents' text form are one.
TEST(Printing, StreamFormTrimsZerosAndPoint) {
  // Six decimals are written, then trailing zeros and a bare point are dropped: 0.0000001 V
  // becomes "0 V", while the zeros of 1000000 stay. The blank before the unit remains even if the
  // unit has no name, hence "100 ".
  struct Case {
    VALUEUNIT v;
    const char* text;
  } cases[] = {
      {{1.5f, kMilliV}, "1.5 mV"},
      {{2, kV}, "2 V"},
      {{0.000001f, kV}, "0.000001 V"},
      {{0.0000001f, kV}, "0 V"},
      {{-12.25f, kA}, "-12.25 A"},
      {{100, UNIT_NONE}, "100 "},
      {{1, 0x0003100C}, "1 "},
      {{1e6f, 0x00040000}, "1000000 Hz"},
      {{0.0302f, 0x00090000}, "0.0302 %"},
      {{-1, 0x00090000}, "-1 %"},
      {{0, kV}, "0 V"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printed(c.v), c.text);
    EXPECT_EQ(valueUnitToText(c.v), c.text);
  }
}

TEST(Printing, FormatUsesUpperCaseGeneralFormOrTheNameCallback) {
  EXPECT_EQ(formatValueUnit(VALUEUNIT{0.005f, kV}), "0.005 V");
  EXPECT_EQ(formatValueUnit(VALUEUNIT{1e6f, 0x00040000}), "1E+06 Hz");
  EXPECT_EQ(formatValueUnit(VALUEUNIT{1.25e-7f, kA}), "1.25E-07 A");
  EXPECT_EQ(formatValueUnit(VALUEUNIT{3, UNIT_NONE}), "3 ");
  // Null from the callback means no name, and the number is printed as usual. A name replaces the
  // whole text, including the blank and the unit.
  const ValueNameCallback autoName = [](float x) -> const char* { return x == 2147480576.0f ? "Auto" : nullptr; };
  EXPECT_EQ(formatValueUnit(VALUEUNIT{2147480576.0f, UNIT_NONE_MARKER}, autoName), "Auto");
  EXPECT_EQ(formatValueUnit(VALUEUNIT{10, kMilliV}, autoName), "10 mV");
  EXPECT_EQ(valueUnitTraceText(VALUEUNIT{1.5f, kMilliV}), "{Val = 1.500000; Unit = 0x00011003}");
}

// Values given as floats: their decimal value decides whether they lie on a
// step, not the binary quotient of the two floats.
TEST(ResolutionSteps, FloatsOfWholeMultiplesLieOnTheirStep) {
  // Off a step, the count goes up to the next whole one: 0.003004 / 0.00001 is 300.4 and gives
  // 301, and 1 / 0.3 gives 4. On a step it is the exact multiple, as in 0.9 / 0.3 = 3.
  const struct {
    float value;
    float resolution;
    double steps;
    bool onStep;
  } cases[] = {
      {0.5f, 0.00001f, 50000, true},
      {0.003f, 0.00001f, 300, true},
      {0.12345f, 0.00001f, 12345, true},
      {0.0f, 0.00001f, 0, true},
      {0.003004f, 0.00001f, 301, false},
      {1.0f, 0.3f, 4, false},
      {0.9f, 0.3f, 3, true},
      {2.5f, 1.0f, 3, false},
  };
  for (const auto& c : cases) {
    const ResolutionSteps r = resolutionSteps(c.value, c.resolution);
    EXPECT_EQ(r.steps, c.steps) << c.value << " / " << c.resolution;
    EXPECT_EQ(r.onStep, c.onStep) << c.value << " / " << c.resolution;
  }
}

// Our formatting is locale independent; in the "C" locale it must match the C library exactly.
TEST(Printing, MatchesTheCLibraryFormats) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<uint32_t> bits;
  for (int i = 0; i < 5000; ++i) {
    // Random bit patterns reach tiny, huge and infinite floats that a plain range of numbers would
    // hardly hit.
    float x = std::bit_cast<float>(bits(rng));
    // C libraries differ in how they print NaN, so there is no single text to expect.
    if (std::isnan(x)) {
      continue;
    }
    // Large enough for the longest text: %f writes the largest float with 39 digits before the
    // point.
    char expected[128];
    // The blank in the format stands for the one printed before the unit, whose name is empty for
    // UNIT_NONE.
    std::snprintf(expected, sizeof(expected), "%G ", static_cast<double>(x));
    ASSERT_EQ(formatValueUnit(VALUEUNIT{x, UNIT_NONE}), expected);
    std::snprintf(expected, sizeof(expected), "{Val = %f; Unit = 0x%08X}", static_cast<double>(x), 7u);
    ASSERT_EQ(valueUnitTraceText(VALUEUNIT{x, 7u}), expected);
  }
}

}  // namespace
