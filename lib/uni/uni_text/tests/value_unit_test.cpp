// The value and unit splitter on the texts results arrive in, in the C
// locale and in a German one.
#include "uni/value_unit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace {

struct Split {
  const char* text;
  double value;
  const char* unit;
};

const Split kSplits[] = {
    {"12,5 mV", 12.5, "mV"},
    {"-3e-2V", -0.03, "V"},
    {" .5 Hz ", 0.5, "Hz"},
    {"7", 7.0, ""},
    {"1,5", 1.5, ""},
    {"3 m / s  ", 3.0, "m / s"},
    {"+2.25E+3 Ohm", 2250.0, "Ohm"},
    {",25 %", 0.25, "%"},
    {"5. V", 5.0, "V"},
    {"0", 0.0, ""},
    // A unit may itself begin with a decimal mark when no digit follows.
    {"4 .V", 4.0, ".V"},
};

const char* const kRefused[] = {
    "V 5",
    "",
    "   ",
    "+",
    "e5",
    "-",
    ".",
    ",",
    "--1 V",
    // Thousands separators: the rest of the number would become the unit.
    "1,234.5 V",
    "1.234,5 V",
    "12,500,000",
};

void expectSplits() {
  for (const auto& c : kSplits) {
    double value = -1;
    std::string unit = "untouched";
    ASSERT_TRUE(uni::splitValueAndUnit(c.text, value, unit)) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
  }
  for (const char* text : kRefused) {
    double value = -1;
    std::string unit = "untouched";
    EXPECT_FALSE(uni::splitValueAndUnit(text, value, unit)) << '"' << text << '"';
    EXPECT_EQ(value, -1) << text;
    EXPECT_EQ(unit, "untouched") << text;
  }
}

TEST(SplitValueAndUnit, SplitsNumbersWithUnitsAndRefusesTheRest) { expectSplits(); }

TEST(SplitValueAndUnit, AGermanLocaleChangesNothing) {
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  expectSplits();
  std::setlocale(LC_ALL, previousC.c_str());
  std::locale::global(previous);
}

}  // namespace
