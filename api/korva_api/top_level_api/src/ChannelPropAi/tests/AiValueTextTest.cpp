// The value texts of the AI items: float texts, the ';' list test and the
// lookup-table parser.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AiValueText.h"

namespace {

// Checks the text side of the AI items: printing floats and doubles, finding an element in a ';'
// list, reading coefficient defaults from a property map, and parsing sample lists. Most checks
// run through case tables that pair an input with its exact text or samples. The coefficient test
// fills its own map first, because the function reads its answer from there.
struct FloatTextCase {
  float value;
  uint32_t kind;
  const char* text;
};

TEST(AiValueText, FloatsPrintAsMarkerNamesOrSevenDigits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const FloatTextCase cases[] = {
      {2147482624.0f, kAiAnyKind, "PARAM_NOT_USED"},
      {2147480576.0f, kAiAnyKind, "Auto"},
      {0.5f, kAiAnyKind, "0.5"},
      {1234567.8f, kAiAnyKind, "1234568"},
      {12345678.0f, kAiAnyKind, "1.234568E+07"},
      // A number that equals a value code of some kind is still a number.
      {65536.0f, kAiAnyKind, "65536"},
      {65537.0f, kAiAnyKind, "65537"},
      {16.0f, kAiAnyKind, "16"},
      {-3.25f, kAiAnyKind, "-3.25"},
      {nan, kAiAnyKind, "NAN"},
      {std::numeric_limits<float>::infinity(), kAiAnyKind, "INF"},
      // Under a kind its names count.
      {1.0f, 0x20000, "Butterworth"},
      {1.9f, 0x20000, "Butterworth"},
      {3.0f, 0x20000, "3"},
  };
  for (const FloatTextCase& c : cases) EXPECT_EQ(formatAiFloat(c.value, c.kind), c.text) << c.value;
  // Doubles print with 17 significant digits, not seven, but share the marker names with floats.
  EXPECT_EQ(formatAiDouble(0.1, kAiAnyKind), "0.10000000000000001");
  EXPECT_EQ(formatAiDouble(2147482624.0, kAiAnyKind), "PARAM_NOT_USED");
  EXPECT_EQ(formatAiDouble(65536.0, kAiAnyKind), "65536");
}

TEST(AiValueText, ListContainsComparesWholeElementsWithoutCase) {
  const Prop::ValueVariant list("Bridge;IEPE;;Voltage");
  EXPECT_TRUE(valueListContains(list, Prop::ValueVariant("iepe")));
  EXPECT_TRUE(valueListContains(list, Prop::ValueVariant("VOLTAGE")));
  EXPECT_FALSE(valueListContains(list, Prop::ValueVariant("Volt")));
  // Two neighbouring elements joined by ';' are not one element, although the text occurs in the
  // list.
  EXPECT_FALSE(valueListContains(list, Prop::ValueVariant("Bridge;IEPE")));
  EXPECT_TRUE(valueListContains(Prop::ValueVariant("5"), Prop::ValueVariant(5u)));
}

TEST(AiValueText, CoefficientDefaultsComeFromTheModeOrAreNotUsed) {
  Prop::PropertyMap mode;
  // Stores the value as an element with ID 0 and sets the property's "Default" to 0, so the
  // default is found through the matching ID.
  const auto withDefault = [&](const char* name, Prop::ValueVariant value) {
    Prop::Property& p = mode.getOrCreate(name);
    Prop::IDElement e{std::move(value), {}};
    e.attributes.set("ID", Prop::ValueVariant(0u));
    p.values.push_back(e);
    p.attributes.set("Default", Prop::ValueVariant(0u));
  };
  withDefault("Coefficient0", Prop::ValueVariant(0.25f));
  withDefault("Coefficient1", Prop::ValueVariant(3u));
  withDefault("Coefficient2", Prop::ValueVariant("x"));
  EXPECT_EQ(getCoefficientDefault(mode, 0), 0.25f);
  EXPECT_EQ(getCoefficientDefault(mode, 1), 3.0f);
  // Text that is not a number and, below, an index without a property both give the not-used
  // marker.
  EXPECT_EQ(getCoefficientDefault(mode, 2), 2147482624.0f);
  EXPECT_EQ(getCoefficientDefault(mode, 8), 2147482624.0f);
  // The index is named as the float text writes it, on both sides of the
  // exponent's threshold.
  withDefault("Coefficient9999999", Prop::ValueVariant(7.0f));
  // From 10^7 on, seven significant digits no longer hold the index as a plain integer, so the
  // name takes an exponent.
  withDefault("Coefficient1E+07", Prop::ValueVariant(8.0f));
  EXPECT_EQ(getCoefficientDefault(mode, 9999999), 7.0f);
  EXPECT_EQ(getCoefficientDefault(mode, 10000000), 8.0f);
}

struct LookupCase {
  const char* text;
  bool ok;
  std::vector<int32_t> samples;
};

// "1;-1;0x10" passes through all three formats: 0x10 forces hexadecimal, where -1 does not read,
// and floating point then stops at 0x10. "0x1FFFFFFFF" does not fit in 32 bits, and "1.5" reads as
// floating point but lies above 1.
TEST(AiValueText, LookupTablesReadInOneFormatForTheWholeList) {
  const LookupCase cases[] = {
      {"0x10;0xFF", true, {16, 255}},
      {"0.5;-1", true, {4194303, -8388607}},
      {"1;-1;2", true, {1, -1, 2}},
      {"8388607;-8388608", true, {8388607, -8388608}},
      {"0xFF800000;0x7FFFFF", true, {-8388608, 8388607}},
      {";;3;;", true, {3}},
      {"", true, {}},
      // Hexadecimal then floating point: "0x10" reads as neither.
      {"1;-1;0x10", false, {}},
      {"1.5", false, {}},
      {"9000000", false, {}},
      {"-8388609", false, {}},
      {"0x800000", false, {}},
      {"0x1FFFFFFFF", false, {}},
      {"abc;x", false, {}},
      {"1;nan", false, {}},
  };
  for (const LookupCase& c : cases) {
    // Starts with a leftover sample, so the comparison shows that old contents are removed on
    // success and on failure.
    std::vector<int32_t> samples = {99};
    EXPECT_EQ(parseLookupTable(samples, c.text), c.ok) << c.text;
    EXPECT_EQ(samples, c.samples) << c.text;
  }
}

}  // namespace
