// The AI record member registry: names, conversions, not-used marking and
// the default texts of the items.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AiMemberRegistry.h"

namespace {

// Checks the registry that reaches the members of an AI channel record by item name. The tests go
// from finding a name, through reading and writing a member with its conversions, to marking
// members not used and building the text of a default value. Records are built inside the tests,
// so no case depends on what an earlier one wrote. The percent unit code here is shared by the
// write test and the unit test.
constexpr uint32_t kPercent = 0x90000u;

TEST(AiMemberRegistry, NamesIgnoreCaseButMatchWhole) {
  const AiMemberMap& map = getAiMemberMap();
  EXPECT_EQ(map.size(), 31u);
  // Must come first: if the name were missing, the comparisons below would hold between two null
  // pointers.
  ASSERT_NE(map.find("shunttype"), nullptr);
  EXPECT_EQ(map.find("ShuntType"), map.find("shunttype"));
  EXPECT_EQ(map.find("SHUNTTYPE"), map.find("shunttype"));
  // One letter too few or too many must fail. "range" is no member either, although
  // markAiMemberNotUsed accepts it as the name of a group.
  for (const char* none : {"shunttyp", "shunttypes", "range", "rangemin", "Mode"}) {
    EXPECT_EQ(map.find(none), nullptr) << none;
  }
}

TEST(AiMemberRegistry, ValuesComeBackWithTheMemberType) {
  BOARD_AI_CHANNEL_PROP record;
  record.ShuntResistance = {350.0f, 0x50000u};
  record.ShuntType = 1;
  record.Excitation = 2.5f;
  const Prop::ValueVariant shunt = getAiMemberValue(record, "shuntresistance");
  // Stops the test on a wrong tag, before the value is read as a value with unit.
  ASSERT_EQ(shunt.tag(), Prop::ValueVariant::ValueUnit);
  EXPECT_EQ(shunt.asValueUnit().Val, 350.0f);
  EXPECT_EQ(shunt.asValueUnit().Unit, 0x50000u);
  EXPECT_EQ(getAiMemberValue(record, "shunttype"), Prop::ValueVariant(1u));
  EXPECT_EQ(getAiMemberValue(record, "Excitation"), Prop::ValueVariant(2.5f));
  // A name without a member gives an empty variant, not an error.
  EXPECT_EQ(getAiMemberValue(record, "range").tag(), Prop::ValueVariant::None);
}

// The last three fields hold the expected state of three members after the write, so a case also
// shows that a write to one leaves the others alone.
struct SetCase {
  const char* name;
  Prop::ValueVariant value;
  const char* unit;  // the property's "Unit", or null
  bool ok;
  uint32_t taps;     // FIRTapsLength afterwards
  VALUEUNIT duty;    // DutyCycle afterwards
  float excitation;  // Excitation afterwards
};

// For the unsigned length, 12.9 is cut to 12, while -1 and 2^32 are refused. A plain 50 for
// DutyCycle with unit "%" stores 0xFFFF0001; a value with unit takes the property's unit code,
// 0x90000, in place of its own. A true result does not prove a change: the text "5" for Excitation
// returns true and leaves 1.0.
TEST(AiMemberRegistry, WritesConvertOrRefuseWithoutChange) {
  const VALUEUNIT start{7.0f, 0xFFFF0000u};
  const SetCase cases[] = {
      {"firfilter_length", Prop::ValueVariant(0x80000000u), nullptr, false, 64, start, 1.0f},
      {"firfilter_length", Prop::ValueVariant(-1.0f), nullptr, false, 64, start, 1.0f},
      {"firfilter_length", Prop::ValueVariant(12.9f), nullptr, true, 12, start, 1.0f},
      {"firfilter_length", Prop::ValueVariant(4294967296.0f), nullptr, false, 64, start, 1.0f},
      {"FIRFILTER_LENGTH", Prop::ValueVariant(32u), nullptr, true, 32, start, 1.0f},
      {"DutyCycle", Prop::ValueVariant(50.0f), "%", true, 64, {50.0f, 0xFFFF0001u}, 1.0f},
      {"DutyCycle", Prop::ValueVariant(VALUEUNIT{50.0f, 0x10000u}), "%", true, 64, {50.0f, kPercent}, 1.0f},
      {"Excitation", Prop::ValueVariant(VALUEUNIT{5.0f, 0x10000u}), "V", true, 64, start, 1.0f},
      {"Excitation", Prop::ValueVariant(0x80000000u), nullptr, true, 64, start, -2147483648.0f},
      {"Excitation", Prop::ValueVariant("5"), nullptr, true, 64, start, 1.0f},
      {"rangemin", Prop::ValueVariant(1.0f), nullptr, false, 64, start, 1.0f},
  };
  for (const SetCase& c : cases) {
    // A fresh record per case, preset to values that differ from what the successful writes store,
    // so both a change and its absence show.
    BOARD_AI_CHANNEL_PROP record;
    record.FIRTapsLength = 64;
    record.DutyCycle = start;
    record.Excitation = 1.0f;
    Prop::Property property;
    if (c.unit) property.attributes.set("Unit", Prop::ValueVariant(c.unit));
    EXPECT_EQ(setAiMemberValue(record, c.name, c.value, property), c.ok) << c.name << " " << c.value.toString();
    EXPECT_EQ(record.FIRTapsLength, c.taps) << c.name;
    EXPECT_EQ(record.DutyCycle.Val, c.duty.Val) << c.name;
    EXPECT_EQ(record.DutyCycle.Unit, c.duty.Unit) << c.name;
    EXPECT_EQ(record.Excitation, c.excitation) << c.name;
  }
}

TEST(AiMemberRegistry, NotUsedMarksTheWholeResetGroup) {
  BOARD_AI_CHANNEL_PROP record;
  record.RangeMin = -10.0f;
  record.RangeMax = 10.0f;
  record.RangeUnit = 0x10000u;
  // A group name reaches several members at once: both limits get the float marker 2147482624 and
  // the unit gets the same marker as an integer, 0x7FFFFC00.
  markAiMemberNotUsed(record, "range");
  EXPECT_EQ(record.RangeMin, 2147482624.0f);
  EXPECT_EQ(record.RangeMax, 2147482624.0f);
  EXPECT_EQ(record.RangeUnit, 0x7FFFFC00u);

  // Naming one member marks its companions too, here the unit.
  markAiMemberNotUsed(record, "Excitation");
  EXPECT_EQ(record.Excitation, 2147482624.0f);
  EXPECT_EQ(record.ExcitationUnit, 0x7FFFFC00u);

  markAiMemberNotUsed(record, "SHUNTTYPE");
  EXPECT_EQ(record.ShuntType, 0x7FFFFC00u);
  EXPECT_EQ(record.ShuntResistance.Val, 2147482624.0f);
  // The unit inside a value-with-unit member becomes 0xFFFF0001, not the marker that the separate
  // unit members get.
  EXPECT_EQ(record.ShuntResistance.Unit, 0xFFFF0001u);

  BOARD_AI_CHANNEL_PROP other;
  markAiMemberNotUsed(other, "DutyCycle");
  EXPECT_EQ(other.DutyCycle.Val, 2147482624.0f);
  // Symmetry has the same type as DutyCycle but is not marked along with it.
  EXPECT_EQ(other.Symmetry.Val, 0.0f);
  // An unknown name must simply return; there is no result to check.
  markAiMemberNotUsed(other, "unknown");
}

struct FormatCase {
  const char* name;
  Prop::ValueVariant value;
  Prop::ValueVariant unit;
  const char* text;
};

// The item name decides how the unit is joined: "range" appends it without a space and leaves a
// text that already carries units alone, "shuntresistance" puts a space before it, and "bridgeres"
// ignores it. A unit that is not text is ignored. Numbers of named items become names, and a
// number without a name, such as 7 for "shunttype", gives an empty text. 2147479808 is 0x7FFFF100
// and reads "on" in lower case here.
TEST(AiMemberRegistry, DefaultsBecomeTheTextTheItemReads) {
  const FormatCase cases[] = {
      {"range", Prop::ValueVariant("-10..10"), Prop::ValueVariant("V"), "-10..10V"},
      {"range", Prop::ValueVariant("-10 V..10 V"), Prop::ValueVariant("V"), "-10 V..10 V"},
      {"range", Prop::ValueVariant(2147482624.0f), Prop::ValueVariant("V"), "PARAM_NOT_USED"},
      {"range", Prop::ValueVariant(2147479808.0f), Prop::ValueVariant("V"), "on"},
      {"shuntresistance", Prop::ValueVariant("350"), Prop::ValueVariant("Ohm"), "350 Ohm"},
      {"shuntresistance", Prop::ValueVariant("350"), Prop::ValueVariant(), "350"},
      {"shuntresistance", Prop::ValueVariant("350"), Prop::ValueVariant(3u), "350"},
      {"bridgeres", Prop::ValueVariant("350"), Prop::ValueVariant("Ohm"), "350"},
      {"shunttype", Prop::ValueVariant(1u), Prop::ValueVariant("Ohm"), "External"},
      {"shunttype", Prop::ValueVariant(7u), Prop::ValueVariant(), ""},
      {"firfilter_window", Prop::ValueVariant(2u), Prop::ValueVariant(), "HAMMING"},
      {"hpiirfilter_val", Prop::ValueVariant(2147482624.0f), Prop::ValueVariant("Hz"), "PARAM_NOT_USED"},
      {"WaveForm", Prop::ValueVariant("1"), Prop::ValueVariant("x"), "1 x"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(formatAiItemValue(c.value, c.unit, c.name), c.text) << c.name;
}

// A property without a unit and one whose unit is not recognised both give 0xFFFF0000, so a caller
// cannot tell them apart by the code.
TEST(AiMemberRegistry, PropertyUnitCodesUseTheExactName) {
  Prop::Property none;
  EXPECT_EQ(getPropertyUnitCode(none), 0xFFFF0000u);
  Prop::Property percent;
  percent.attributes.set("Unit", Prop::ValueVariant("%"));
  EXPECT_EQ(getPropertyUnitCode(percent), kPercent);
  Prop::Property wrongCase;
  wrongCase.attributes.set("unit", Prop::ValueVariant("HZ"));
  EXPECT_EQ(getPropertyUnitCode(wrongCase), 0xFFFF0000u);
}

}  // namespace
