/*
 * Checks the reading of value texts (numbers, keywords, units, ranges and asUnit items) and the
 * search of code and name tables in both directions. A text that is not a number goes to a keyword
 * callback, and the marker code it answers becomes the float value. Most tests walk a table of
 * cases and preset their outputs with odd numbers, so that a written output can be told from an
 * untouched one. The call counter and the process locale are shared state: the counter is cleared
 * before use, and the locale is restored before its results are checked.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ValueText.h"
#include "test_unit_codes.h"

namespace {

using namespace value_test_units;
// Floats of this size lie 128 apart and 0x7FFFF400 is a multiple of 128, so the marker survives
// the trip through float exactly.
constexpr float kAuto = 2147480576.0f;  // 0x7FFFF400

// Answers the automatic marker for "Auto" (any case), another marker for
// "Other", and a non-marker code for everything else.
uint32_t lookupKeywords(const char* keyword, uint32_t kindFilter) {
  // Checked on each call: the parsers must ask for keywords with all filter bits set.
  EXPECT_EQ(kindFilter, 0xFFFFFFFFu);
  if (strcasecmp(keyword, "Auto") == 0) {
    return PROP_MARKER_AUTO;
  }
  if (strcmp(keyword, "Other") == 0) {
    return PROP_MARKER_OTHER;
  }
  if (strcmp(keyword, "Unsupported") == 0) {
    return PROP_MARKER_NOT_SUPPORTED;  // a marker, but not one a keyword may give
  }
  // An ordinary code, so the parsers must turn the keyword down although the callback did answer.
  return 0x00010002;
}

// Lives outside the callback because its signature has no room for a context argument.
int g_lookupCalls = 0;
uint32_t countingLookup(const char* keyword, uint32_t kindFilter) {
  ++g_lookupCalls;
  return lookupKeywords(keyword, kindFilter);
}

// The accepted numbers are 0x7FFFFC00, 0x7FFFF800, 0x7FFFF400 and 0x7FFFF200, while 0x7FFFF000 is
// an ordinary number. The literal 2147480576.5f already rounds to the automatic marker. Infinity,
// NaN and 1e30 do not fit a 32-bit integer, and converting them would be undefined, so they have
// to be turned away without that conversion.
TEST(Markers, TruncatedValueIsCompared) {
  struct Case {
    float x;
    bool marker;
  } cases[] = {
      {2147482624.0f, true}, {2147481600.0f, true},  {kAuto, true},     {2147480064.0f, true},
      {2147480576.5f, true}, {2147479552.0f, false}, {0.0f, false},     {-kAuto, false},
      {1e30f, false},        {-1e30f, false},        {INFINITY, false}, {NAN, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPropertyMarkerValue(c.x), c.marker) << c.x;
  }
}

// The upper 16 bits of a code are its kind, the lower 16 its value number, and kind 0x7FFF fits
// any kind. "Off" exists in two kinds, so the filter decides between them. The last row ends the
// table, and its code is the answer for an unknown name.
const CodeNameRow kTable[] = {
    {0x00010000, "Off"},  {0x00010001, "On"},  {0x00020000, "Off"},   {0x00020005, "Five"},
    {0x7FFFF400, "Auto"}, {0x7FFF0003, "Any"}, {0xDEAD0000, nullptr},
};
// A table may also end with an empty name instead of a null one; 0x42 is then the code for unknown
// names.
const CodeNameRow kNamedEnd[] = {{0x00010000, "Off"}, {0x00000042, ""}};

// With a filter, a bare value number is completed by the filter's kind: 0x1 with 0x00010000 finds
// row 0x00010001. Value 5 with the same filter becomes 0x00010005, which has no row. A miss gives
// an empty text and not null, even when the end row's name is null.
TEST(CodeNameTables, CodeToName) {
  struct Case {
    uint32_t code, filter;
    const char* name;
  } cases[] = {
      {0x00010001, 0, "On"},           // no filter: exact code
      {0x00000001, 0x00010000, "On"},  // value number combined with the filter's kind
      {0x00000000, 0x00020000, "Off"},
      {0x00000005, 0x00010000, ""},      // Five is of kind 2
      {0x7FFFF400, 0x00010000, "Auto"},  // any-kind rows match exactly
      {0x00000003, 0x00020000, ""},      // any-kind rows do not combine...
      {0x7FFFF400, UNIT_NONE, "Auto"},   // UNIT_NONE matches only the any-kind rows
      {0x00010000, UNIT_NONE, ""},
      {0x12345678, 0, ""},  // end row with a null name
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(codeToName(c.code, c.filter, kTable), c.name) << std::hex << c.code << " " << c.filter;
  }
  EXPECT_STREQ(codeToName(0x00000003, 0x7FFF0000, kTable), "Any");  // ...except with the any-kind filter
  EXPECT_STREQ(codeToName(0x99, 0, kNamedEnd), "");
}

// Names match in any case. UNIT_NONE searches all kinds and the first row wins, so "off" gives
// 0x00010000, while filter 0x00020000 picks the second "Off". A name found only in another kind
// counts as unknown, but an any-kind row answers under a foreign filter. A null name has its own
// answer, 0xFFFFFFFF, and not the end row's code.
TEST(CodeNameTables, NameToCode) {
  struct Case {
    const char* name;
    uint32_t filter, code;
  } cases[] = {
      {"off", UNIT_NONE, 0x00010000},   {"OFF", 0x00020000, 0x00020000},    {"five", 0x00010000, 0xDEAD0000},
      {"AUTO", 0x00030000, 0x7FFFF400}, {"Missing", UNIT_NONE, 0xDEAD0000}, {nullptr, UNIT_NONE, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nameToCode(c.name, c.filter, kTable), c.code) << (c.name ? c.name : "(null)");
  }
  EXPECT_EQ(nameToCode("x", UNIT_NONE, kNamedEnd), 0x42u);
}

// Rows of a normal kind answer with their lower 16 bits only, so "raw" in context 0x00030000 gives
// 1. Any-kind rows and the end row answer with the whole code. "Auto" shows the choice: context
// 0x00040000 gives 2 from its own kind, context 0x00030000 falls back to 0x7FFFF400, and UNIT_NONE
// takes the first row. Unlike in nameToCode, a null name gives the end row's code.
TEST(CodeNameTables, NameToGroupValue) {
  const CodeNameRow groupRows[] = {
      {0x00030001, "Raw"}, {0x00040002, "Auto"}, {0x7FFFF400, "Auto"}, {0x0000FFFF, "NoConfig"}, {0x7FFFF800, ""},
  };
  struct Case {
    const char* name;
    uint32_t context, value;
  } cases[] = {
      {"raw", 0x00030000, 1},           {"Raw", 0x00040000, 0x7FFFF800}, {"Auto", 0x00040000, 2},
      {"Auto", 0x00030000, 0x7FFFF400}, {"Auto", UNIT_NONE, 2},          {"Auto", UNIT_KIND_ANY, 0x7FFFF400},
      {"NoConfig", 0, 0xFFFF},          {"x", UNIT_NONE, 0x7FFFF800},    {nullptr, UNIT_NONE, 0x7FFFF800},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nameToGroupValue(c.name, c.context, groupRows), c.value)
        << (c.name ? c.name : "(null)") << " " << std::hex << c.context;
  }
}

TEST(CodeNameTables, Dictionaries) {
  // "Off" and "OFF" are one name once case is folded, stored under two kinds, so only the filter
  // can separate them.
  ValueNameDictionary d;
  d.add(0x00010000, "Off");
  d.add(0x00010001, "On");
  d.add(0x00020000, "OFF");
  d.add(0x7FFFF400, "Auto");
  EXPECT_STREQ(codeToNameMap(0x00010001, 0, d), "On");
  EXPECT_STREQ(codeToNameMap(0x00000001, 0x00010000, d), "On");
  // UNIT_NONE does not complete a bare value number, so 1 alone names nothing here.
  EXPECT_STREQ(codeToNameMap(0x00000001, UNIT_NONE, d), "");
  EXPECT_EQ(nameToCodeMap("off", UNIT_NONE, d), 0x00010000u);  // first in dictionary order
  EXPECT_EQ(nameToCodeMap("off", 0x00020000, d), 0x00020000u);
  EXPECT_EQ(nameToCodeMap("on", 0x00020000, d), PROP_MARKER_NAME_UNKNOWN);  // only of another kind
  EXPECT_EQ(nameToCodeMap("auto", 0x00050000, d), PROP_MARKER_AUTO);        // any-kind code
  EXPECT_EQ(nameToCodeMap("none", UNIT_NONE, d), PROP_MARKER_NAME_UNKNOWN);
  EXPECT_EQ(nameToCodeMap(nullptr, UNIT_NONE, d), PROP_MARKER_NAME_UNKNOWN);
}

// The look-up turns texts away by their first character and length before
// hashing them: names of any first character's case, of length 0, and of
// lengths that share the last length bit (31 and more) are still found, and
// their near misses are not.
TEST(CodeNameTables, FoldedNamesOfEveryShape) {
  // Lengths 31 and 40 share one length bit, so the check before hashing cannot tell these names
  // from others of similar length that start with the same letter; the later comparison has to.
  const std::string name31(31, 'q');
  const std::string name40 = "Q" + std::string(39, 'r');
  ValueNameDictionary d;
  d.add(0x00010001, "alpha");
  d.add(0x00010002, "1M");
  d.add(0x00010003, name31);
  d.add(0x00010004, name40);
  d.add(0x00010005, "");
  d.add(0x00010006, "_x");
  struct Case {
    std::string text;
    uint32_t code;
  };
  // The misses differ in one respect each: "alph" has a known first letter but the wrong length,
  // "blpha" the right length but another first letter. The 32 q's and the 39-character text get
  // past both early checks and must still fail. An empty text is a real entry here and returns its
  // own code.
  const Case cases[] = {
      {"ALPHA", 0x00010001},
      {"Alpha", 0x00010001},
      {"alph", PROP_MARKER_NAME_UNKNOWN},
      {"blpha", PROP_MARKER_NAME_UNKNOWN},
      {"1m", 0x00010002},
      {"100", PROP_MARKER_NAME_UNKNOWN},
      {std::string(31, 'Q'), 0x00010003},
      {std::string(32, 'q'), PROP_MARKER_NAME_UNKNOWN},
      {"q" + std::string(39, 'R'), 0x00010004},
      {"Q" + std::string(38, 'r'), PROP_MARKER_NAME_UNKNOWN},
      {"", 0x00010005},
      {"_X", 0x00010006},
  };
  for (const Case& c : cases) EXPECT_EQ(nameToCodeMap(c.text.c_str(), UNIT_NONE, d), c.code) << c.text;
}

// An unknown unit does not spoil the number: "1.5 mv" succeeds with UNIT_NONE, because unit names
// are case-sensitive. The callback receives the first word only, so "  auto mode" still matches
// "Auto". A keyword counts only if its code is a marker allowed for keywords, which shuts out
// "Unsupported" and "Fast".
TEST(ValueTexts, SingleValues) {
  struct Case {
    const char* text;
    ValueKeywordLookup lookup;
    bool ok;
    VALUEUNIT v;
  } cases[] = {
      {"1.5 mV", nullptr, true, {1.5f, kMilliV}},
      {"1.5mV", nullptr, true, {1.5f, kMilliV}},
      {"1e-3 V", nullptr, true, {1e-3f, kV}},
      {"  -2 V", nullptr, true, {-2.0f, kV}},
      {"2.5 kHz", nullptr, true, {2.5f, kKiloHz}},
      {"1.5 mv", nullptr, true, {1.5f, UNIT_NONE}},
      {"1.5 mV ", nullptr, true, {1.5f, UNIT_NONE}},  // trailing blank: no such unit name
      {"42", nullptr, true, {42.0f, UNIT_NONE}},
      {"1.5e3", nullptr, true, {1500.0f, UNIT_NONE}},
      {"Auto", lookupKeywords, true, {kAuto, UNIT_NONE_MARKER}},
      {"  auto mode", lookupKeywords, true, {kAuto, UNIT_NONE_MARKER}},
      {"Other", lookupKeywords, true, {2147480064.0f, UNIT_NONE_MARKER}},
      {"Auto", nullptr, false, {0, UNIT_NONE}},
      {"Unsupported", lookupKeywords, false, {0, UNIT_NONE}},
      {"Fast", lookupKeywords, false, {0, UNIT_NONE}},
      {"", lookupKeywords, false, {0, UNIT_NONE}},
      {nullptr, lookupKeywords, false, {0, UNIT_NONE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // On failure this form returns 0 without unit, the same as for the text "0"; only the checked
    // form below tells the two apart.
    const VALUEUNIT v = parseValueUnit(c.text, c.lookup);
    EXPECT_EQ(v.Unit, c.v.Unit);
    EXPECT_FLOAT_EQ(v.Val, c.v.Val);
    // The 99s show that the checked form overwrites its output on failure too, with 0 and
    // UNIT_NONE.
    VALUEUNIT out{99, 99};
    EXPECT_EQ(parseValueUnitChecked(&out, c.text, c.lookup), c.ok ? &out : nullptr);
    EXPECT_EQ(out.Unit, c.v.Unit);
    EXPECT_FLOAT_EQ(out.Val, c.v.Val);
  }
  EXPECT_EQ(parseValueUnitChecked(nullptr, "1 V", nullptr), nullptr);
}

// Blank text must be refused before the callback is asked, so a callback never sees an empty
// keyword.
TEST(ValueTexts, KeywordCallbackIsNotCalledForBlankText) {
  g_lookupCalls = 0;
  float f = 1;
  EXPECT_EQ(parseFloatOrKeyword(&f, "   ", countingLookup), nullptr);
  EXPECT_EQ(parseValueUnit("", countingLookup).Unit, UNIT_NONE);
  EXPECT_EQ(g_lookupCalls, 0);
}

// A number must fill the text up to its end, so "5 " fails, while a keyword ends at the first
// blank and "Auto " passes. A text that is neither leaves 0 in the output, not the preset 99.
TEST(ValueTexts, PlainFloatOrKeyword) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"5", true, 5.0f},
      {"  -0.25", true, -0.25f},
      {"5 ", false, 0.0f},
      {"5x", false, 0.0f},
      {"Auto", true, kAuto},
      {"Auto ", true, kAuto},
      {"Other", true, 2147480064.0f},
      {"Fast", false, 0.0f},
  };
  for (const auto& c : cases) {
    float out = 99;
    EXPECT_EQ(parseFloatOrKeyword(&out, c.text, lookupKeywords) != nullptr, c.ok) << c.text;
    EXPECT_FLOAT_EQ(out, c.value) << c.text;
  }
  float out = 0;
  EXPECT_EQ(parseFloatOrKeyword(&out, nullptr, lookupKeywords), nullptr);
  // A null output is refused even though the text itself is good.
  EXPECT_EQ(parseFloatOrKeyword(nullptr, "1", lookupKeywords), nullptr);
}

// Plain decimals take a quicker path than the other number forms; every
// form must still read as the C library's strtof reads it in the "C" locale.
TEST(ValueTexts, NumbersReadAsStrtofReadsThem) {
  // strtof_l with its own locale object keeps the expected values free of the process locale.
  const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  ASSERT_NE(cLocale, static_cast<locale_t>(nullptr));
  // Seven digits stay below 2^24 = 16777216, so such whole numbers are exact as floats, whereas
  // 16777217 has to be rounded. The limits are covered as well: 3.4028235e38 is the largest float,
  // 3.4028236e38 rounds to infinity, and 1e-46 vanishes to zero. Texts such as "1e" or "1.5.2" are
  // numbers only in part and must be refused.
  const char* const texts[] = {
      "0.1",
      "-0",
      "-0.0",
      ".5",
      "5.",
      "-.25",
      "16777217",
      // Whole numbers of up to seven digits take the quickest path.
      "0",
      "7",
      "-42",
      "0000100",
      "9999999",
      "-9999999",
      "12345678",
      "100V",
      "5 ",
      "1e10",
      "1E+10",
      "2.5e-3",
      "1e",
      "1e+",
      "3.4028235e38",
      "3.4028236e38",
      "1e39",
      "-1e39",
      "1.17549435e-38",
      "1.4e-45",
      "1e-46",
      "0x1p3",
      "0X10",
      "-0x8",
      "+2.5",
      " 7",
      "inf",
      "-Infinity",
      "nan",
      "0.30000001192092896",
      "00.5",
      "1.5.2",
      "9..10",
      "-",
      ".",
      "",
      "-e5",
  };
  for (const char* text : texts) {
    char* end = nullptr;
    const float expected = strtof_l(text, &end, cLocale);
    // The first condition rules out texts without any number, the second those with something left
    // over. Leading blanks pass, since strtof skips them.
    const bool whole = end != text && *end == '\0';
    float out = 99.0f;
    ASSERT_EQ(parseFloatOrKeyword(&out, text, nullptr) != nullptr, whole) << text;
    if (!whole) continue;
    // NaN never equals itself and its bits may differ, so only the fact that it is NaN is
    // compared.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(out)) << text;
    } else {
      // A comparison of bytes tells -0 from 0, which == would not.
      EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0) << text << ": " << out << " != " << expected;
    }
  }
  freelocale(cLocale);
}

// Bounds may come in either order: "3..-2" gives -2 to 3. If just one bound is readable, the range
// becomes plus and minus its magnitude, so "-1.5..x" gives -1.5 to 1.5. "5 ..10" falls under this
// too, because "5 " is no number, and yields -10 to 10. An automatic marker as first bound ends
// the reading, and the high output stays as it was.
TEST(ValueTexts, FloatRanges) {
  struct Case {
    const char* text;
    bool ok;
    float lo, hi;
  } cases[] = {
      {"-2..3", true, -2, 3},      {"3..-2", true, -2, 3},
      {"..4", true, -4, 4},        {"5", true, -5, 5},
      {"5 ..10", true, -10, 10},   {"5..", true, -5, 5},
      {"0..0", true, 0, 0},        {"-1.5..x", true, -1.5f, 1.5f},
      {"x..y", false, 9, 9},       {"..", false, 9, 9},
      {"", false, 9, 9},           {"Fast..2", true, -2, 2},
      {"Auto", true, kAuto, 9},    {"Auto..5", true, kAuto, 9},
      {"1..Auto", true, 1, kAuto},
  };
  for (const auto& c : cases) {
    // The preset 9 is what the "Auto" rows expect back in hi.
    float lo = 9, hi = 9;
    // Success is reported by returning the address of the low output, failure by null.
    EXPECT_EQ(parseFloatRange(&lo, &hi, c.text, lookupKeywords) == &lo, c.ok) << c.text;
    if (c.ok) {
      EXPECT_FLOAT_EQ(lo, c.lo) << c.text;
      EXPECT_FLOAT_EQ(hi, c.hi) << c.text;
    }
  }
  float lo = 0, hi = 0;
  EXPECT_EQ(parseFloatRange(&lo, &hi, nullptr, nullptr), nullptr);
  EXPECT_EQ(parseFloatRange(&lo, nullptr, "1..2", nullptr), nullptr);
}

// Bounds of up to seven digits are read in place, longer ones and other
// forms as texts: each bound is the float strtof makes of it.
TEST(ValueTexts, RangeBoundsOfEveryFormReadAlike) {
  // low and high hold the expected bounds as texts, already in order, so "1234567..-7654321" is
  // listed the other way round. A lone "-" is no number; "-..5" is therefore mirrored to -5 and 5.
  struct Case {
    const char* text;
    const char* low;
    const char* high;
  } cases[] = {
      {"-0..0", "-0", "0"},
      {"1234567..-7654321", "-7654321", "1234567"},
      {"12345678..1", "1", "12345678"},
      {"-..5", "-5", "5"},
      {"007..2", "2", "007"},
      {"-3..+4", "-3", "+4"},
      {"9999999", "-9999999", "9999999"},
      {"2.5..10", "2.5", "10"},
      {"-16777217..1", "-16777217", "1"},
  };
  for (const auto& c : cases) {
    float lo = 9, hi = 9;
    ASSERT_EQ(parseFloatRange(&lo, &hi, c.text, nullptr), &lo) << c.text;
    // strtof follows the process locale, so "2.5" needs a decimal point to be in force while this
    // test runs.
    EXPECT_EQ(lo, std::strtof(c.low, nullptr)) << c.text;
    EXPECT_EQ(hi, std::strtof(c.high, nullptr)) << c.text;
  }
}

TEST(ValueTexts, ValueSpansAnswerSuccess) {
  float low = 9, high = 9;
  EXPECT_TRUE(parseValueSpan(&low, &high, "-5..10"));
  EXPECT_EQ(low, -5.0f);
  EXPECT_EQ(high, 10.0f);
  EXPECT_TRUE(parseValueSpan(&low, &high, "10"));
  EXPECT_EQ(low, -10.0f);
  EXPECT_EQ(high, 10.0f);
  // Without a callback a keyword is just an unreadable text, and the span fails.
  EXPECT_FALSE(parseValueSpan(&low, &high, "Auto"));
  EXPECT_TRUE(parseValueSpan(&low, &high, "Auto", lookupKeywords));
  EXPECT_EQ(low, kAuto);
  EXPECT_FALSE(parseValueSpan(&low, nullptr, "1"));
}

// A bound without unit borrows the other's, so "1..2 mA" is 1 mA to 2 mA. Bounds are ordered by
// their real size yet keep their own units: "1 V..-10 mV" gives -10 mV and 1 V. At least one unit
// is needed and both must be of one kind. Unlike plain float ranges, an absent or unreadable bound
// is an error and is not mirrored.
TEST(ValueTexts, RangesWithUnits) {
  struct Case {
    const char* text;
    bool ok;
    VALUEUNIT lo, hi;
  } cases[] = {
      {"5 V", true, {-5, kV}, {5, kV}},
      {"10 mV", true, {-10, kMilliV}, {10, kMilliV}},
      {"-10 mV..1 V", true, {-10, kMilliV}, {1, kV}},
      {"1 V..-10 mV", true, {-10, kMilliV}, {1, kV}},
      {"1..2 mA", true, {1, kMilliA}, {2, kMilliA}},
      {"-3 mA..2", true, {-3, kMilliA}, {2, kMilliA}},
      {"Auto", true, {kAuto, UNIT_NONE_MARKER}, {kAuto, UNIT_NONE_MARKER}},
      {"1..2", false, {0, UNIT_NONE}, {0, UNIT_NONE}},
      {"1 V..2 A", false, {0, UNIT_NONE}, {0, UNIT_NONE}},
      {"1 V..Fast", false, {0, UNIT_NONE}, {0, UNIT_NONE}},
      {"..5 V", false, {0, UNIT_NONE}, {0, UNIT_NONE}},
      {"", false, {0, UNIT_NONE}, {0, UNIT_NONE}},
      {nullptr, false, {0, UNIT_NONE}, {0, UNIT_NONE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    ValueUnitRange r{{7, 7}, {7, 7}};
    // Starts as the opposite of the expected answer, so a flag that is never written fails the
    // check.
    bool ok = !c.ok;
    parseValueUnitRange(&r, c.text, lookupKeywords, &ok);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(r.first.Unit, c.lo.Unit);
    EXPECT_FLOAT_EQ(r.first.Val, c.lo.Val);
    EXPECT_EQ(r.second.Unit, c.hi.Unit);
    EXPECT_FLOAT_EQ(r.second.Val, c.hi.Val);

    // On failure the range form above resets its result to 0 without unit, whereas this form
    // leaves both outputs alone; the 7s prove it.
    VALUEUNIT low{7, 7}, high{7, 7};
    EXPECT_EQ(parseValueUnitBounds(&low, &high, c.text, lookupKeywords) == &low, c.ok);
    EXPECT_EQ(low.Unit, c.ok ? c.lo.Unit : 7u);  // written only on success
    EXPECT_EQ(high.Unit, c.ok ? c.hi.Unit : 7u);
  }
  ValueUnitRange r{{7, 7}, {7, 7}};
  // Called with neither callback nor success flag, this form gives a range without unit even for
  // "5 V". The text form below reads the same text without a callback.
  parseValueUnitRange(&r, "5 V", nullptr, nullptr);
  EXPECT_EQ(r.first.Unit, UNIT_NONE);
  parseValueUnitRangeText(&r, "5 V", nullptr);
  EXPECT_EQ(r.second.Unit, kV);
}

// The item is the property name in any case, then "[asUnit(unit)]" with "asUnit" spelled exactly
// and nothing after the bracket. The value is converted to that unit: 250 mV as V gives 0.25.
// "noUNIT" returns the number as it stands, and a marker passes through unconverted. A value
// without unit, a unit of another kind or an unknown unit gives 100009. Names with pattern
// characters, even "\E", which ends a quoted stretch in some pattern languages, must match only
// themselves.
TEST(ValueTexts, AsUnitItems) {
  struct Case {
    const char* property;
    const char* item;
    VALUEUNIT value;
    int result;
    float out;
  } cases[] = {
      {"Range", "range[asUnit(mV)]", {1, kV}, 0, 1000},
      {"Range", "Range[asUnit(V)]", {250, kMilliV}, 0, 0.25f},
      {"Range", "Range[ASUNIT(mV)]", {1, kV}, 100009, 0},
      {"Range", "Range[asUnit(Hz)]", {1, kV}, 100009, 0},
      {"Range", "Range[asUnit(noUNIT)]", {3, kV}, 0, 3},
      {"Range", "Range[asUnit(mV)]", {kAuto, UNIT_NONE_MARKER}, 0, kAuto},
      {"Range", "Range[asUnit(mV)]", {3, UNIT_NONE}, 100009, 0},
      {"Range", "Range[asUnit(mv)]", {3, kV}, 100009, 0},
      {"Range", "Range[asUnit(%)]", {3, kV}, 100009, 0},
      {"Range", "Range[asUnit()]", {3, kV}, 100009, 0},
      {"Range", "XRange[asUnit(mV)]", {3, kV}, 100009, 0},
      {"Range", "Range[asUnit(mV)] ", {3, kV}, 100009, 0},
      {"Range", nullptr, {3, kV}, 100009, 0},
      // the property name is taken literally
      {"Gain.Max", "gain.max[asUnit(mV)]", {1, kV}, 0, 1000},
      {"Gain.Max", "GainXMax[asUnit(mV)]", {1, kV}, 100009, 0},
      {"A+", "AAA[asUnit(mV)]", {1, kV}, 100009, 0},
      {"A+", "a+[asUnit(mV)]", {1, kV}, 0, 1000},
      {"(x)\\E|.*", "(X)\\e|.*[asUnit(mV)]", {1, kV}, 0, 1000},
      {"(x)\\E|.*", "anything[asUnit(mV)]", {1, kV}, 100009, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item ? c.item : "(null)");
    float out = 0;
    EXPECT_EQ(valueForAsUnitItem(c.property, c.item, c.value, &out), c.result);
    EXPECT_FLOAT_EQ(out, c.out);
  }
}

// A number of an item in one unit: alone, in that unit or in another of its
// kind (converted); nothing else.
TEST(ValueTexts, NumbersInTheItemsUnit) {
  // Blanks around the text are allowed here, while parseValueUnit loses the unit to a trailing
  // blank. Only finite results count: "1e999 Hz" overflows when read, and "1e306 GHz" when
  // converted, since GHz to mHz multiplies by 1e12 and 1e318 exceeds a double. The words "inf" and
  // "nan" are refused as well.
  const struct {
    const char* text;
    const char* unit;
    bool read;
    double value;
  } cases[] = {
      {"1000", "Hz", true, 1000},
      {"1000 Hz", "Hz", true, 1000},
      {" 1000Hz ", "Hz", true, 1000},
      {"+2.5 kHz", "Hz", true, 2500},
      {"1500 mHz", "Hz", true, 1.5},
      {"3 MHz", "kHz", true, 3000},
      {"115200 bit/s", "bit/s", true, 115200},
      {"-4 ms", "sec", true, -0.004},
      {"1e3 Hz", "Hz", true, 1000},
      {"1 kHz", "", false, 0},
      {"1000 V", "Hz", false, 0},
      {"5x", "Hz", false, 0},
      {"1000 Hz Hz", "Hz", false, 0},
      {"1000 hz", "Hz", false, 0},
      {"inf Hz", "Hz", false, 0},
      {"nan", "Hz", false, 0},
      {"Hz", "Hz", false, 0},
      {"", "Hz", false, 0},
      {"1 bit/s", "Hz", false, 0},
      {"1e999 Hz", "Hz", false, 0},
      {"1e306 GHz", "mHz", false, 0},
      {"+-1 Hz", "Hz", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.unit);
    double value = -1.0;
    EXPECT_EQ(readNumberInUnit(c.text, c.unit, value), c.read);
    if (c.read) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
  double value = 0.0;
  EXPECT_FALSE(readNumberInUnit(nullptr, "Hz", value));
}

// Value texts are read with a decimal point whatever the process locale says.
TEST(ValueTexts, IndependentOfTheProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the text it returned.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // Systems name this locale differently, so two spellings are tried. If both fail, the locale is
  // unchanged and skipping leaves nothing to restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE") == nullptr) {
    GTEST_SKIP() << "no German locale installed";
  }
  // Everything is read and printed under the decimal comma but checked only after the locale is
  // restored. A failing ASSERT in between would leave the test early and pass the comma on to
  // later tests.
  const VALUEUNIT v = parseValueUnit("1.5 mV");
  double inUnit = 0.0;
  const bool read = readNumberInUnit("1.5 kHz", "Hz", inUnit);
  float lo = 0, hi = 0;
  const float* range = parseFloatRange(&lo, &hi, "-0.5..2.25", nullptr);
  const std::string printed = formatValueUnit(VALUEUNIT{0.005f, kV});
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(v.Unit, kMilliV);
  EXPECT_FLOAT_EQ(v.Val, 1.5f);
  ASSERT_NE(range, nullptr);
  EXPECT_FLOAT_EQ(lo, -0.5f);
  EXPECT_FLOAT_EQ(hi, 2.25f);
  EXPECT_EQ(printed, "0.005 V");
  EXPECT_TRUE(read);
  EXPECT_DOUBLE_EQ(inUnit, 1500.0);
}

}  // namespace
