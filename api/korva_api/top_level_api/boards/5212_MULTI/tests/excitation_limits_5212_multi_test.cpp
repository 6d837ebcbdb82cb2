// The excitation limits of the 5212 MULTI variants at and around their
// steps, in other powers of ten of the same unit, and for an excitation of
// the wrong kind. The expected limits are the tables' own numbers, the
// standard variant's 0.5 W hyperbola as exact fractions.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "ExcitationLimits5212Multi.h"

namespace paramupdateai {
namespace {

// Runs the four limit functions through tables of cases, called by pointer so that both variants
// and both directions share one loop. The first test checks value and unit of the limit, the
// second that a refused input leaves the output untouched.
constexpr std::uint32_t kV = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kMv = makeUnitCode(UNITKIND_VOLTAGE, -3);
constexpr std::uint32_t kA = makeUnitCode(UNITKIND_CURRENT, 0);
constexpr std::uint32_t kMa = makeUnitCode(UNITKIND_CURRENT, -3);
constexpr std::uint32_t kOhm = makeUnitCode(UNITKIND_RESISTANCE, 0);

using Limit = int (*)(const VALUEUNIT&, VALUEUNIT&);

// `limit` is the function under test, `in` its excitation and `unit` the unit expected of the
// result.
struct LimitCase {
  const char* name;
  Limit limit;
  VALUEUNIT in;
  // The limit as numerator / denominator in `unit`.
  double numerator, denominator;
  std::uint32_t unit;
};

// A step includes its upper end: S1 gives 120 mA at 10 V but 50 mA at 10.5 V. Above 5 V the
// standard variant follows 500 / V, so 5.5 V gives 1000/11, about 90.9 mA. The cases in mV and A
// show that the unit is converted before the steps apply: 0.2 A is 200 mA, beyond the 60 mA step,
// and gives 5 V.
TEST(ExcitationLimits5212Multi, EachVariantsLimitFollowsItsSteps) {
  const LimitCase cases[] = {
      {"STD 5 V", &currentLimitForVoltage_STD, {5.0f, kV}, 100, 1, kMa},
      {"STD 5000 mV", &currentLimitForVoltage_STD, {5000.0f, kMv}, 100, 1, kMa},
      {"STD 5.5 V", &currentLimitForVoltage_STD, {5.5f, kV}, 1000, 11, kMa},
      {"STD 6 V", &currentLimitForVoltage_STD, {6.0f, kV}, 250, 3, kMa},
      {"STD 10 V", &currentLimitForVoltage_STD, {10.0f, kV}, 50, 1, kMa},
      {"STD 24 V", &currentLimitForVoltage_STD, {24.0f, kV}, 125, 6, kMa},
      {"S1 10 V", &currentLimitForVoltage_S1, {10.0f, kV}, 120, 1, kMa},
      {"S1 10.5 V", &currentLimitForVoltage_S1, {10.5f, kV}, 50, 1, kMa},
      {"S1 15 V", &currentLimitForVoltage_S1, {15.0f, kV}, 50, 1, kMa},
      {"S1 20 V", &currentLimitForVoltage_S1, {20.0f, kV}, 40, 1, kMa},
      {"S1 20.5 V", &currentLimitForVoltage_S1, {20.5f, kV}, 30, 1, kMa},
      {"STD 20 mA", &voltageLimitForCurrent_STD, {20.0f, kMa}, 24, 1, kV},
      {"STD 21 mA", &voltageLimitForCurrent_STD, {21.0f, kMa}, 10, 1, kV},
      {"STD 60 mA", &voltageLimitForCurrent_STD, {60.0f, kMa}, 10, 1, kV},
      {"STD 0.2 A", &voltageLimitForCurrent_STD, {0.2f, kA}, 5, 1, kV},
      {"S1 20 mA", &voltageLimitForCurrent_S1, {20.0f, kMa}, 32, 1, kV},
      {"S1 0.02 A", &voltageLimitForCurrent_S1, {0.02f, kA}, 32, 1, kV},
      {"S1 40 mA", &voltageLimitForCurrent_S1, {40.0f, kMa}, 15, 1, kV},
      {"S1 60 mA", &voltageLimitForCurrent_S1, {60.0f, kMa}, 15, 1, kV},
      {"S1 61 mA", &voltageLimitForCurrent_S1, {61.0f, kMa}, 10, 1, kV},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -1 or UNIT_NONE, so an output that was not written fails the checks.
    VALUEUNIT out{-1.0f, UNIT_NONE};
    ASSERT_EQ(c.limit(c.in, out), ERR_NONE);
    EXPECT_EQ(out.Unit, c.unit);
    const double expected = c.numerator / c.denominator;
    // The tolerance is relative because the results are floats and fractions such as 250/3 have no
    // exact float value.
    EXPECT_NEAR(out.Val, expected, expected * 1e-6);
  }
}

TEST(ExcitationLimits5212Multi, AnExcitationOfTheWrongKindIsRefusedAndLeavesTheLimit) {
  const struct {
    const char* name;
    Limit limit;
    VALUEUNIT in;
  } cases[] = {
      {"a current for a current limit", &currentLimitForVoltage_STD, {5.0f, kMa}},
      {"a resistance for a current limit", &currentLimitForVoltage_S1, {5.0f, kOhm}},
      {"a voltage for a voltage limit", &voltageLimitForCurrent_STD, {5.0f, kV}},
      {"no unit for a voltage limit", &voltageLimitForCurrent_S1, {5.0f, UNIT_NONE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limits are written in mA or V, so 7 mV can only remain if the function wrote nothing.
    VALUEUNIT out{7.0f, kMv};
    EXPECT_EQ(c.limit(c.in, out), ERR_INTERNAL_ERROR);
    EXPECT_EQ(out.Val, 7.0f);
    EXPECT_EQ(out.Unit, kMv);
  }
}

}  // namespace
}  // namespace paramupdateai
