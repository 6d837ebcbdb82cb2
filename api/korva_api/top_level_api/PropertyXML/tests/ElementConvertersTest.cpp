// The element list converters: values, IDs, the gap check, rejected values
// and their log lines, attributes and settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ElementConverters.h"
#include "korva_test/captured_dev_log.h"

namespace {

using Prop::IDElementVec;

// The readers return unsigned codes, so the negative code -500001 arrives as 4294967296 - 500001 =
// 4294467295. The cast here keeps the comparisons below unsigned on both sides.
constexpr uint32_t kConverterUnmappable = static_cast<uint32_t>(-500001);

// Stands in for a keyword table. Text it does not know gives 0x7FFFF800, which the converters take
// as "not in the table". "Auto" and "Off" give marker numbers, while "Fast" gives the plain number
// 3, which the unsigned converter stores and the float converter refuses.
uint32_t converterKeywordLookup(const char* text, uint32_t) {
  const std::string t(text);
  if (t == "Auto") return 0x7FFFF400u;
  if (t == "Off") return 0x7FFFF200u;
  if (t == "Fast") return 3u;
  return 0x7FFFF800u;
}

// Holds the parsed document and the target list for one test. gtest makes a new fixture per test,
// so both start empty; inside a test the list keeps its elements until it is cleared.
class ElementConverters : public ::testing::Test {
 protected:
  // The returned node points into doc, and the next call loads new XML into that same doc. A node
  // from an earlier call must therefore not be used after a later one.
  pugi::xml_node listOf(const char* xml) {
    EXPECT_TRUE(doc.load_string(xml));
    return doc.document_element();
  }
  // Dereferences the result of find without a check, so the element must have an "ID" attribute.
  // Elements from the ID list converters have one; those from XML2NamedElements_DW do not.
  static uint32_t idOf(const Prop::IDElement& e) { return e.attributes.find("ID")->asUInt(); }

  pugi::xml_document doc;
  IDElementVec list;
};

TEST_F(ElementConverters, UnsignedListsNumberTheirElements) {
  // The result 0 means that no ID is missing: the highest ID is 2 and three values were stored.
  EXPECT_EQ(XML2Elements_DW(list, listOf("<L><ID0>5</ID0><ID1 Availability='x'>6</ID1><ID2>7</ID2></L>"), 0, nullptr),
            0u);
  ASSERT_EQ(list.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].value.tag(), Prop::ValueVariant::UInt);
    EXPECT_EQ(list[i].value.asUInt(), 5 + i);
    EXPECT_EQ(idOf(list[i]), i);
  }
  // The document writes "Availability" and the lookup asks for "availability", so attribute names
  // are found without regard to case.
  EXPECT_EQ(list[1].attributes.find("availability")->toString(), "x");
}

TEST_F(ElementConverters, UnsignedTextReadings) {
  struct Case {
    const char* text;
    bool stored;
    uint32_t value;
  };
  // Bounds of the unsigned reading: 4294967295 is the largest value taken and 4294967296 is
  // refused, yet "-1" wraps to 0xFFFFFFFF instead of being refused. "12abc" shows that trailing
  // letters spoil the whole text.
  const Case cases[] = {
      {"4294967295", true, 0xFFFFFFFFu},
      {"-1", true, 0xFFFFFFFFu},
      {"+12", true, 12u},
      {"4294967296", false, 0},
      {"99999999999999999999", false, 0},
      {"12abc", false, 0},
      {"", false, 0},
      {"Auto", true, 0x7FFFF400u},
      {"Fast", true, 3u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The converters append, so without this the size check would also count the values of earlier
    // cases.
    list.clear();
    const std::string xml = std::string("<L><ID0>") + c.text + "</ID0></L>";
    const uint32_t result = XML2Elements_DW(list, listOf(xml.c_str()), 0xFFFF0000u, converterKeywordLookup);
    ASSERT_EQ(list.size(), c.stored ? 1u : 0u);
    // A lone rejected ID0 leaves highest ID 0 and no value, the same as an empty list, which the
    // unsigned converter accepts. The gap check stays quiet and the unmappable code comes through.
    EXPECT_EQ(result, c.stored ? 0u : kConverterUnmappable);
    if (c.stored) {
      EXPECT_EQ(list[0].value.asUInt(), c.value);
    }
  }
}

TEST_F(ElementConverters, GapsAndEmptyLists) {
  // The highest ID is 2, which calls for three values, but two are stored. Those two stay in the
  // list for the calls below, whose codes therefore depend on the XML just read and not on what
  // the target already holds.
  EXPECT_EQ(XML2Elements_DW(list, listOf("<L><ID0>1</ID0><ID2>2</ID2></L>"), 0, nullptr), 500000u);
  EXPECT_EQ(XML2Elements_DW(list, listOf("<L/>"), 0, nullptr), 0u);
  // An empty list is an error for the float, string, span and rational converters, whereas the
  // unsigned converter above returns 0 for it.
  EXPECT_EQ(XML2Elements_F(list, listOf("<L/>"), 0, nullptr), 500000u);
  EXPECT_EQ(XML2Elements_STR(list, listOf("<L/>")), 500000u);
  EXPECT_EQ(XML2Elements_Span(list, listOf("<L/>")), 500000u);
  // The Unit attribute is given so that the code comes from the empty list and not from a missing
  // unit, which has its own code, 100010.
  EXPECT_EQ(XML2Elements_RationalScalar(list, listOf("<L Unit='V'/>")), 500000u);
  // A rejected value still counts for the highest ID.
  list.clear();
  EXPECT_EQ(XML2Elements_DW(list, listOf("<L><ID0>1</ID0><ID1>x</ID1></L>"), 0, nullptr), 500000u);
}

TEST_F(ElementConverters, UnmappableUnsignedValueIsLoggedTwice) {
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(XML2Elements_DW(list, listOf("<L><ID0>abc</ID0></L>"), 0, nullptr), kConverterUnmappable);
  EXPECT_TRUE(list.empty());
  const auto errors = log.recordsAt(SpdLevel::err);
  // One rejected text leaves two error records, and their order is fixed: first the failed
  // mapping, then the failed number conversion.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].text.find("Unmappable Value in XML:  std::string value_to_map = 'abc',"), std::string::npos);
  EXPECT_NE(errors[1].text.find("uint32 conversion failed for:  std::string value_to_map = 'abc',"), std::string::npos);
}

TEST_F(ElementConverters, IdNamesAreReadWithBounds) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  const uint32_t result =
      XML2Elements_STR(list, listOf("<L><ID0>a</ID0><Info>i</Info><ID99999999999>big</ID99999999999><ID1>b</ID1></L>"));
  // Skipped nodes do not count for the gap check. ID0 and ID1 give highest ID 1 and two values;
  // had the overlong number been taken as an ID, the result would be 500000.
  EXPECT_EQ(result, 0u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].value.toString(), "b");
  const std::string all = log.all();
  // The search text stops at "(0x", so the digits that follow are not pinned by the test.
  EXPECT_NE(all.find("Skipping Node starting with:  const char* pElement.name() = 'Info' (0x"), std::string::npos);
  EXPECT_NE(all.find("'ID99999999999'"), std::string::npos);
  const auto debug = log.recordsAt(SpdLevel::debug);
  // One debug record for each skipped node, "Info" and the overlong ID.
  EXPECT_EQ(debug.size(), 2u);
}

TEST_F(ElementConverters, TheDocumentsIdAttributeIsReplaced) {
  XML2Elements_STR(list, listOf("<L><ID0>a</ID0><ID1>b</ID1><ID2>c</ID2><ID3 ID='9'>d</ID3></L>"));
  ASSERT_EQ(list.size(), 4u);
  // The ID comes from the element name "ID3", not from the attribute value 9. The size of 1 below
  // shows that the attribute was overwritten and not added a second time.
  EXPECT_EQ(idOf(list[3]), 3u);
  EXPECT_EQ(list[3].attributes.size(), 1u);
}

TEST_F(ElementConverters, FloatListsTakeNumbersAndOffOrAuto) {
  korva_test::CapturedDevLog log(LogOnError);
  // Of six elements three are stored: "Auto", 1.5 and "Off". "Fast" is refused although the lookup
  // knows it, because 3 is not one of the two markers; 1e99 is too large for a float; ID4 has no
  // text.
  const uint32_t result = XML2Elements_F(
      list, listOf("<L><ID0>Auto</ID0><ID1>1.5</ID1><ID2>Fast</ID2><ID3>1e99</ID3><ID4></ID4><ID5>Off</ID5></L>"), 0,
      converterKeywordLookup);
  ASSERT_EQ(list.size(), 3u);
  // 0x7FFFF400 is 2147480576. Floats just below 2^31 lie 128 apart and both markers are multiples
  // of 128, so they survive the conversion exactly and can be compared with ==.
  EXPECT_EQ(list[0].value.asFloat(), 2147480576.0f);
  EXPECT_EQ(list[1].value.asFloat(), 1.5f);
  EXPECT_EQ(list[2].value.asFloat(), 2147480064.0f);
  EXPECT_EQ(result, 500000u);  // IDs up to 5, three values
  const std::string all = log.all();
  EXPECT_NE(all.find("Unmappable Value in XML:  const char* (pElement.name()) = 'ID2'"), std::string::npos);
  EXPECT_NE(all.find("Float conversion failed for:  std::string value_to_map = '1e99',"), std::string::npos);
  EXPECT_NE(all.find("Node without value const char* pElement.name() = 'ID4'"), std::string::npos);

  // The number of the not-in-table code is refused; the gap check then
  // replaces the warning.
  list.clear();
  // 2147481600 is 0x7FFFF800, the number the lookup gives for unknown text. It is refused even
  // with no lookup passed. That leaves highest ID 1 with one value, hence 500000.
  EXPECT_EQ(XML2Elements_F(list, listOf("<L><ID0>2147481600</ID0><ID1>2</ID1></L>"), 0, nullptr), 500000u);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].value.asFloat(), 2.0f);
  // The log still holds the records of the first call, so this searches for a text that the first
  // document does not contain.
  EXPECT_NE(log.all().find("Unmappable Value in XML:  std::string value_to_map = '2147481600',"), std::string::npos);
}

// Whole-number texts (the common case, read without the general float
// reader) give the nearest float like any other text.
TEST_F(ElementConverters, FloatListsReadWholeNumbersExactly) {
  struct Case {
    const char* text;
    float value;
  };
  // Whole numbers of up to seven digits lie below 2^24 = 16777216, where a float holds each of
  // them exactly. Leading zeros do not make the text octal: "0000100" is 100.
  const Case cases[] = {
      {"0", 0.0f},
      {"5", 5.0f},
      {"+42", 42.0f},
      {"0000100", 100.0f},
      {"9999999", 9999999.0f},
      {"-9999999", -9999999.0f},
      // Eight digits: 16777217 lies halfway between two floats and rounds to the even one.
      {"16777217", 16777216.0f},
      {"12345678", 12345678.0f},
      {"1000.5", 1000.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    list.clear();
    const std::string xml = std::string("<L><ID0>") + c.text + "</ID0></L>";
    EXPECT_EQ(XML2Elements_F(list, listOf(xml.c_str()), 0, nullptr), 0u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value.tag(), Prop::ValueVariant::Float);
    EXPECT_EQ(list[0].value.asFloat(), c.value);
  }
  list.clear();
  XML2Elements_F(list, listOf("<L><ID0>-0</ID0></L>"), 0, nullptr);
  ASSERT_EQ(list.size(), 1u);
  // -0.0f compares equal to 0.0f, so a table row could not catch a lost sign. Reading the digits
  // as an integer and then converting would drop it.
  EXPECT_TRUE(std::signbit(list[0].value.asFloat()));
}

// A list longer than the room a value list has in itself, with a rejected
// value in the middle: every accepted value keeps its place and its ID.
TEST_F(ElementConverters, LongListsKeepOrderAndIds) {
  EXPECT_EQ(XML2Elements_F(list,
                           listOf("<L><ID0>1</ID0><ID1>2</ID1><ID2>x</ID2><ID3>4</ID3><ID4>5</ID4>"
                                  "<ID5>6</ID5></L>"),
                           0, nullptr),
            500000u);  // IDs up to 5, five values
  ASSERT_EQ(list.size(), 5u);
  // ID 2 belongs to the rejected "x", so the third stored value carries ID 3. The IDs come from
  // the element names and not from the position in the list.
  const uint32_t ids[] = {0, 1, 3, 4, 5};
  const float values[] = {1.0f, 2.0f, 4.0f, 5.0f, 6.0f};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(idOf(list[i]), ids[i]);
    EXPECT_EQ(list[i].value.asFloat(), values[i]);
  }
  // A second call appends after what is there.
  EXPECT_EQ(XML2Elements_F(list, listOf("<L><ID0>7</ID0><ID1>8</ID1><ID2>9</ID2></L>"), 0, nullptr), 0u);
  // Five values from the first call plus three new ones. The IDs start over with each list, so the
  // element at index 7 has ID 2.
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[7].value.asFloat(), 9.0f);
  EXPECT_EQ(idOf(list[7]), 2u);
}

TEST_F(ElementConverters, SpansAndRationals) {
  // A single number n stands for the span -n..n, so "10" gives low -10. The refused "x" leaves two
  // values for highest ID 2, which gives 500000.
  EXPECT_EQ(XML2Elements_Span(list, listOf("<L><ID0>-5..10</ID0><ID1>10</ID1><ID2>x</ID2></L>")), 500000u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].value.asSpan().high, 10.0f);
  EXPECT_EQ(list[0].value.asSpan().low, -5.0f);
  EXPECT_EQ(list[1].value.asSpan().low, -10.0f);

  list.clear();
  EXPECT_EQ(XML2Elements_RationalScalar(list, listOf("<L Unit='mV'><ID0>1/3</ID0><ID1>2.5</ID1></L>")), 0u);
  ASSERT_EQ(list.size(), 2u);
  // Numerator and denominator are compared exactly: 1/3 is not rounded through a float, and 2.5
  // becomes 5/2.
  EXPECT_EQ(list[0].value.asRationalScalar(), Scalar(1, 3, unitFromCName("mV")));
  EXPECT_EQ(list[1].value.asRationalScalar(), Scalar(5, 2, unitFromCName("mV")));

  list.clear();
  korva_test::CapturedDevLog log(LogOnError);
  // A missing Unit changes the result code but not the reading: the value is stored all the same.
  EXPECT_EQ(XML2Elements_RationalScalar(list, listOf("<L><ID0>1</ID0></L>")), 100010u);
  EXPECT_EQ(list.size(), 1u);
  list.clear();
  // "x" and the zero denominator are refused, so the one value left has ID 2 and the gap check
  // reports 500000.
  EXPECT_EQ(XML2Elements_RationalScalar(list, listOf("<L Unit='V'><ID0>x</ID0><ID1>1/0</ID1><ID2>3</ID2></L>")),
            500000u);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_NE(log.all().find("Float conversion failed for:  std::string text = '1/0',"), std::string::npos);
}

TEST_F(ElementConverters, NamedElementsKeepTheFirstOfAName) {
  Prop::NamedElement named;
  korva_test::CapturedDevLog log(LogOnError);
  // With no lookup the refused "x" is logged but the result stays 0. The second Source is dropped,
  // so the value 4 and its attribute survive.
  EXPECT_EQ(XML2NamedElements_DW(named, listOf("<L><Source a='1'>4</Source><Source>5</Source><Divider>x</Divider></L>"),
                                 nullptr),
            0u);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named["Source"].value.asUInt(), 4u);
  EXPECT_EQ(named["Source"].attributes.find("a")->toString(), "1");
  EXPECT_EQ(named["Source"].attributes.find("ID"), nullptr);
  EXPECT_NE(log.all().find("uint32 conversion failed for:  std::string value_to_map = 'x',"), std::string::npos);

  Prop::NamedElement mapped;
  // With a lookup, a text outside the table is refused even when it is a number: "7" gives the
  // unmappable code here, whereas XML2Elements_DW reads "+12" with the same lookup.
  EXPECT_EQ(
      XML2NamedElements_DW(mapped, listOf("<L><Source>Fast</Source><Divider>7</Divider></L>"), converterKeywordLookup),
      kConverterUnmappable);
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped["Source"].value.asUInt(), 3u);
}

TEST_F(ElementConverters, AttributesAndSettings) {
  Prop::AttributeMap attributes;
  copyXMLAttributes(attributes, listOf("<P Unit='V' unit='mV' Default='1'/>"));
  // "Unit" and "unit" are one key and the later value stays. Default comes last in the document
  // but first in the map, so the map does not iterate in document order.
  EXPECT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes.find("UNIT")->toString(), "mV");
  EXPECT_EQ(attributes.begin()->name, "Default");

  Prop::SettingMap settings;
  readSettings(settings, listOf("<P>"
                                "<Setting VariableName='a' Type='t' Path='p' Item='i' Unit='u'/>"
                                "<Setting VariableName='b' Type='t' Path='p' Item='i'/>"
                                "<Setting VariableName='a' Type='t2' Path='p2' Item='i2' Unit='u2'/>"
                                "</P>"));
  // "b" has no Unit and is left out. The second "a" replaces the first, so one setting remains
  // with the values "t2" and "u2".
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings.find("a")->Type, "t2");
  EXPECT_EQ(settings.find("a")->Unit, "u2");
}

}  // namespace
