// Property values: conversions, text form, equality, attributes and the
// searches over allowed values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PropertyValue.h"

namespace {

using Prop::IDElement;
using Prop::IDElementVec;
using Prop::ValueSpan;
using Prop::ValueVariant;

// Wraps plain values as allowed values without attributes, keeping their order, so the positions
// expected below are those of the argument list.
IDElementVec allowedValuesOf(std::initializer_list<ValueVariant> values) {
  IDElementVec list;
  for (const auto& v : values) list.push_back(IDElement{v, {}});
  return list;
}

TEST(PropertyValueConversion, EmptyValuesConvertToZeroAndAreNeverEqual) {
  const ValueVariant a;
  const ValueVariant b;
  EXPECT_EQ(a.tag(), 0);
  EXPECT_EQ(a.asUInt(), 0u);
  EXPECT_EQ(a.asInt(), 0);
  EXPECT_EQ(a.asFloat(), 0.0f);
  EXPECT_FALSE(a.isNumeric());
  // Two empty values are not equal, so equality can't be used to test for emptiness; the tag of 0
  // does that.
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.toString(), "");
}

TEST(PropertyValueConversion, UnsignedAndFloatReadings) {
  struct Case {
    ValueVariant value;
    uint32_t asUInt;
    float asFloat;
  };
  // The unsigned reading goes through signed numbers: "  -5" wraps to 2^32 - 5, and -1.5f is cut
  // to -1 and gives 0xFFFFFFFF. 3e9f and NaN, outside the signed 32-bit range, give 0x80000000.
  // Texts are read up to the first character that does not fit, so "1e99" is 1 as an integer,
  // while as a float it is out of range and gives 0.
  const Case cases[] = {
      {ValueVariant("12abc"), 12u, 12.0f},
      {ValueVariant("abc"), 0u, 0.0f},
      {ValueVariant("  -5"), 0xFFFFFFFBu, -5.0f},
      {ValueVariant(".5"), 0u, 0.5f},
      {ValueVariant(-1.5f), 0xFFFFFFFFu, -1.5f},
      {ValueVariant(3e9f), 0x80000000u, 3e9f},
      {ValueVariant(std::numeric_limits<float>::quiet_NaN()), 0x80000000u, std::nanf("")},
      {ValueVariant(7u), 7u, 7.0f},
      {ValueVariant(VALUEUNIT{2.0f, 0x10000u}), 0u, 0.0f},
      // Digit runs beyond every integer type have no reading: 0, never a
      // wrapped or undefined value.
      {ValueVariant("99999999999999999999999999"), 0u, 1e26f},
      {ValueVariant("4294967296"), 0u, 4294967296.0f},
      {ValueVariant("4294967295"), 0xFFFFFFFFu, 4294967295.0f},
      {ValueVariant("1e99"), 1u, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toString());
    EXPECT_EQ(c.value.asUInt(), c.asUInt);
    // NaN is not equal to itself, so an equality check could never pass for that case.
    if (std::isnan(c.asFloat)) {
      EXPECT_TRUE(std::isnan(c.value.asFloat()));
    } else {
      EXPECT_EQ(c.value.asFloat(), c.asFloat);
    }
  }
}

TEST(PropertyValueConversion, NumericTextsStartWithADigit) {
  EXPECT_TRUE(ValueVariant("5").isNumeric());
  // "-5" converts to -5 all the same, as the table above shows; isNumeric says less than whether a
  // conversion works.
  EXPECT_FALSE(ValueVariant("-5").isNumeric());
  EXPECT_FALSE(ValueVariant(".5").isNumeric());
  EXPECT_FALSE(ValueVariant(ValueSpan{1, -1}).isNumeric());
  EXPECT_TRUE(ValueVariant(1.0f).isNumeric());
}

TEST(PropertyValueConversion, TypedAccessorsOfOtherTags) {
  // A plain number has no unit to give, so the result is 0 with UNIT_NONE. The rational accessor
  // below throws in the same situation.
  const VALUEUNIT none = ValueVariant(5u).asValueUnit();
  EXPECT_EQ(none.Val, 0.0f);
  EXPECT_EQ(none.Unit, UNIT_NONE);
  try {
    (void)ValueVariant(1.0f).asRationalScalar();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not a rational scalar");
  }
  // A single float reads as the symmetric span around zero, here -4 to 4. An unsigned value has no
  // such reading and gives NaN.
  const ValueSpan fromFloat = ValueVariant(4.0f).asSpan();
  EXPECT_EQ(fromFloat.high, 4.0f);
  EXPECT_EQ(fromFloat.low, -4.0f);
  EXPECT_TRUE(std::isnan(ValueVariant(4u).asSpan().high));
}

TEST(PropertyValueText, TextForms) {
  struct Case {
    ValueVariant value;
    const char* text;
  };
  // A symmetric span prints only its high end, other spans print low..high. A lone float is
  // written with nine significant digits, enough to read the same float back, while the ends of a
  // span are shorter: 0.1f is "0.100000001" alone but "0.1" in a span.
  const Case cases[] = {
      {ValueVariant(0.1f), "0.100000001"},
      {ValueVariant(ValueSpan{10, -10}), "10"},
      {ValueVariant(ValueSpan{10, -5}), "-5..10"},
      {ValueVariant(ValueSpan{10, 2}), "2..10"},
      {ValueVariant(ValueSpan{0.1f, -0.25f}), "-0.25..0.1"},
      {ValueVariant(42u), "42"},
      {ValueVariant("Auto"), "Auto"},
      {ValueVariant(std::numeric_limits<float>::infinity()), "inf"},
      {ValueVariant(-std::numeric_limits<float>::infinity()), "-inf"},
      {ValueVariant(std::numeric_limits<float>::quiet_NaN()), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.toString(), c.text);
}

TEST(PropertyValueText, ValueWithUnitPrintsItsExactValue) {
  // 0.1f is exactly 13421773 / 2^27; the text is that Scalar's text.
  const uint32_t millivolt = makeUnitCode(1, -3);
  const Scalar exact(13421773, int64_t{1} << 27, millivolt);
  EXPECT_EQ(ValueVariant(VALUEUNIT{0.1f, millivolt}).toString(), exact.toString());
  // A whole number keeps the denominator 1 and is not written as a fraction over a power of two.
  EXPECT_EQ(ValueVariant(VALUEUNIT{1536.0f, millivolt}).toString(), Scalar(1536, 1, millivolt).toString());
  // One third has no exact float, so this text can only match if the fraction is kept as it is.
  const RationalScalar third = Scalar(1, 3, 0x10000u);
  EXPECT_EQ(ValueVariant(third).toString(), third.toString());
}

TEST(PropertyValueEquality, TableOfPairs) {
  const uint32_t volt = 0x10000u;
  const uint32_t millivolt = makeUnitCode(1, -3);
  struct Case {
    ValueVariant a;
    ValueVariant b;
    bool equal;
  };
  // A float equals the symmetric span it stands for, in either order of operands. Values with
  // units are compared after scaling, so 1 at the base unit equals 1000 at the -3 exponent, but a
  // different unit kind is never equal. The text "5" does not equal the number 5.
  const Case cases[] = {
      {ValueVariant(5.0f), ValueVariant(ValueSpan{5, -5}), true},
      {ValueVariant(ValueSpan{5, -5}), ValueVariant(5.0f), true},
      {ValueVariant(5.0f), ValueVariant(ValueSpan{5, 0}), false},
      {ValueVariant("5"), ValueVariant(5u), false},
      {ValueVariant("abc"), ValueVariant("ABC"), false},
      {ValueVariant("abc"), ValueVariant("abc"), true},
      {ValueVariant(std::nanf("")), ValueVariant(std::nanf("")), false},
      {ValueVariant(VALUEUNIT{1.0f, volt}), ValueVariant(VALUEUNIT{1000.0f, millivolt}), true},
      {ValueVariant(VALUEUNIT{1.0f, volt}), ValueVariant(VALUEUNIT{1.0f, 0x20000u}), false},
      {ValueVariant(RationalScalar(Scalar(1, 2, volt))), ValueVariant(RationalScalar(Scalar(500, 1, millivolt))), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " / " << c.b.toString();
  }
}

TEST(PropertyAttributeMap, NamesFoldCaseAndKeepTheFirstSpelling) {
  Prop::AttributeMap map;
  map.set("Unit", ValueVariant("V"));
  map.set("default", ValueVariant(1u));
  // Finds the entry "Unit", replaces its value and leaves the name as first written, so the size
  // stays 2.
  map.set("UNIT", ValueVariant("mV"));
  ASSERT_EQ(map.size(), 2u);
  ASSERT_NE(map.find("unit"), nullptr);
  EXPECT_EQ(map.find("unit")->toString(), "mV");
  // The order ignores case. By bytes "Unit" would come first, as U is 0x55 and d is 0x64.
  EXPECT_EQ(map.begin()->name, "default");
  EXPECT_EQ((map.begin() + 1)->name, "Unit");
  EXPECT_EQ(map.find("Range"), nullptr);
}

// The attributes of one element set at once give the map that setting them
// one after the other gives: order, first spelling and last text alike.
TEST(PropertyAttributeMap, TextsSetAtOnceAgreeWithOneAtATime) {
  using Texts = std::vector<std::pair<std::string_view, std::string_view>>;
  // Repeated names in different case are the hard part: the third list must end as Type = 4 and
  // unit = 3, with the first spelling and the last text. The lists of eight and nine names arrive
  // in descending order, so each entry belongs before the ones already seen.
  const Texts cases[] = {
      {{"Unit", "V"}, {"Type", "T0"}},
      {{"Type", "a"}, {"Unit", "b"}, {"Excitation", "c"}, {"InputType", "d"}},
      {{"unit", "1"}, {"Type", "2"}, {"UNIT", "3"}, {"type", "4"}},
      {{"b", "1"}, {"a", "2"}, {"B", "3"}, {"c", "4"}, {"A", "5"}, {"d", ""}},
      {{"h", "1"}, {"g", "2"}, {"f", "3"}, {"e", "4"}, {"d", "5"}, {"c", "6"}, {"b", "7"}, {"a", "8"}},
      {{"i", "1"}, {"h", "2"}, {"g", "3"}, {"f", "4"}, {"e", "5"}, {"d", "6"}, {"c", "7"}, {"b", "8"}, {"a", "9"}},
      {{"Name_", "x"}, {"name", "y"}, {"Name", "z"}},
  };
  // Plain pairs compare names byte by byte, so a wrong spelling shows, which a lookup that folds
  // case would hide.
  const auto entriesOf = [](const Prop::AttributeMap& map) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : map) entries.emplace_back(std::string(entry.name), entry.value.toString());
    return entries;
  };
  for (const Texts& texts : cases) {
    for (const bool startFilled : {false, true}) {
      Prop::AttributeMap oneByOne;
      Prop::AttributeMap atOnce;
      if (startFilled) {
        // "C" meets the "c" of several lists. The old spelling must then survive while "kept" is
        // replaced by the new text.
        oneByOne.setText("C", "kept");
        atOnce.setText("C", "kept");
      }
      for (const auto& [name, text] : texts) oneByOne.setText(name, text);
      atOnce.setTexts(texts.data(), texts.size());
      EXPECT_EQ(entriesOf(atOnce), entriesOf(oneByOne)) << texts.size() << " texts, filled " << startFilled;
    }
  }
}

TEST(PropertyValueSearch, FindNotBelow) {
  const IDElementVec list = allowedValuesOf({ValueVariant(1000u), ValueVariant(2000u), ValueVariant(5000u)});
  struct Case {
    ValueVariant request;
    int position;  // -1: the end
  };
  // 1500 gives 2000 at position 1, and 5000 gives itself, since an equal value counts as not
  // below. A float request is compared with the unsigned values, but a text finds nothing, even
  // when it reads as a number.
  const Case cases[] = {
      {ValueVariant(1500u), 1},   {ValueVariant(5000u), 2}, {ValueVariant(6000u), -1},
      {ValueVariant("1500"), -1}, {ValueVariant(0.5f), 0},  {ValueVariant("x"), -1},
  };
  for (const auto& c : cases) {
    const auto it = Prop::findNotBelow(list, c.request);
    EXPECT_EQ(it == list.end() ? -1 : static_cast<int>(it - list.begin()), c.position) << c.request.toString();
  }
  const IDElementVec spans = allowedValuesOf({ValueVariant(ValueSpan{1, -1}), ValueVariant(ValueSpan{10, 0})});
  // The span up to 1 is too small for a request up to 5. The span from 0 to 10 is taken although
  // it does not reach down to -5, so a low end that falls short does not rule a span out.
  EXPECT_EQ(Prop::findNotBelow(spans, ValueVariant(ValueSpan{5, -5})), spans.begin() + 1);
}

TEST(PropertyValueSearch, FindLargestAndIndexOf) {
  const IDElementVec list = allowedValuesOf({ValueVariant(5u), ValueVariant(7u), ValueVariant(7u)});
  // The two searches treat duplicates differently: of the equal sevens findLargest gives the last,
  // and indexOf below the first.
  EXPECT_EQ(Prop::findLargest(list) - list.begin(), 2);
  EXPECT_EQ(Prop::indexOf(list, ValueVariant(7u)), 1);
  EXPECT_EQ(Prop::indexOf(list, ValueVariant(8u)), -1);
  const IDElementVec empty;
  // An empty list gives its end, so the result must be compared with the end before it is
  // dereferenced.
  EXPECT_EQ(Prop::findLargest(empty), empty.end());
  const IDElementVec texts = allowedValuesOf({ValueVariant("a"), ValueVariant("b")});
  EXPECT_EQ(Prop::findLargest(texts) - texts.begin(), 1);
}

}  // namespace
