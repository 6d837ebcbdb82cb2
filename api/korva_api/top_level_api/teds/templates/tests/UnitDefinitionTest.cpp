// The formula texts of unit definitions.
#include <gtest/gtest.h>

#include <limits>

#include "UnitDefinition.h"

namespace {

struct FormulaCase {
  std::int32_t kind;
  UnitDefinition::Exponents exponents;
  double scale;
  double offset;
  const char* formula;
};

constexpr UnitDefinition::Exponents kMetre = {0, 0, 1, 0, 0, 0, 0, 0, 0};
constexpr UnitDefinition::Exponents kAcceleration = {0, 0, 1, 0, -2, 0, 0, 0, 0};
constexpr UnitDefinition::Exponents kVolt = {0, 0, 2, 1, -3, -1, 0, 0, 0};
constexpr UnitDefinition::Exponents kNone = {};

TEST(UnitDefinition, FormulaTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FormulaCase cases[] = {
      {0, kAcceleration, 1.0, 0.0, "(m*s-2)"},
      {0, kNone, 1.0, 0.0, "()"},
      {1, kMetre, 1.0, 0.0, "(m)/(m)"},
      {3, kVolt, 1.0, 0.0, "log10((m2*kg*s-3*A-1)/(m2*kg*s-3*A-1))"},
      {6, kMetre, 1.0, 0.0, "1/(log10((m)/(m)))"},
      {0, kMetre, 2.0, 0.0, "2.000000 * (m)"},
      {0, kMetre, 1.0, 1.5, "(m) + 1.500000"},
      {0, kMetre, 2.0, 1.5, "2.000000 * ((m) + 1.500000)"},
      {0, kMetre, 1.0, -273.15, "(m) + -273.150000"},
      {4, kMetre, 2.0, 1.5, "No Unit"},
      {7, kMetre, 2.0, 1.5, "Invalid"},
      {2, kMetre, 1.0, 0.0, "TODO"},
      {5, kMetre, 1.0, 0.0, "TODO"},
      {9, kMetre, 2.0, 0.0, "2.000000 * "},
      {0, {1, 1, 0, 0, 0, 0, 1, 1, -1}, 1.0, 0.0, "(rad*ster*K*mol*cd-1)"},
      {0, kMetre, nan, 0.0, "nan * (m)"},
  };
  for (const auto& c : cases) {
    const UnitDefinition unit(c.kind, c.exponents, c.scale, c.offset);
    EXPECT_EQ(unit.formula, c.formula) << c.formula;
  }
}

TEST(UnitDefinition, CopiesKeepTheFormula) {
  const UnitDefinition unit(0, kAcceleration, 1.0, 0.0);
  const UnitDefinition copy = unit;
  EXPECT_EQ(copy.formula, "(m*s-2)");
  EXPECT_EQ(copy.exponents, kAcceleration);
}

}  // namespace
