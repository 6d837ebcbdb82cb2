// Properties: defaults, prefix scans, settings and the availability of
// allowed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Property.h"
#include "korva_core/Seams.h"
#include "korva_test/captured_dev_log.h"

namespace {

using Prop::IDElement;
using Prop::Property;
using Prop::PropertyMap;
using Prop::ValueVariant;

// Builds an allowed value whose "ID" attribute is set separately from the value, so tests can tell
// the two apart.
IDElement elementWithId(uint32_t value, uint32_t id) {
  IDElement e{ValueVariant(value), {}};
  e.attributes.set("ID", ValueVariant(id));
  return e;
}

TEST(PropertyDefault, DefaultNamesTheElementId) {
  PropertyMap map;
  Property& p = map.getOrCreate("Mode");
  // Values are 10, 11 and 12 with IDs 0, 1 and 2, so an ID can't be mistaken for a value.
  for (uint32_t id = 0; id < 3; ++id) p.values.push_back(elementWithId(10 + id, id));
  p.attributes.set("Default", ValueVariant("2"));
  ASSERT_NE(p.defaultElement(), nullptr);
  EXPECT_EQ(p.defaultElement(), &p.values[2]);
  // Default "2" is a text that is matched against the numeric ID 2, which belongs to the value 12.
  EXPECT_EQ(map.defaultValueOf("Mode").asUInt(), 12u);

  // No element has ID 7. The default is then null, and its value the empty variant with tag 0, the
  // same answer as for a property that does not exist.
  p.attributes.set("Default", ValueVariant("7"));
  EXPECT_EQ(p.defaultElement(), nullptr);
  EXPECT_EQ(map.defaultValueOf("Mode").tag(), 0);
  EXPECT_EQ(map.defaultValueOf("Missing").tag(), 0);
}

TEST(PropertyMapNames, ExactLookupsAndCaseFoldingPrefixScans) {
  PropertyMap map;
  Property* first = &map.getOrCreate("Range");
  EXPECT_EQ(&map.getOrCreate("Range"), first);
  EXPECT_EQ(map.find("range"), nullptr);
  // The prefix scan folds case although find, one line above, does not.
  EXPECT_EQ(map.collectPrefixed("RANGE").size(), 1u);

  PropertyMap variants;
  for (const char* name : {"Range V", "Range mA", "RangeX"}) variants.getOrCreate(name);
  // The trailing space belongs to the prefix, and it is what keeps "RangeX" out.
  const PropertyMap picked = variants.collectPrefixed("Range ");
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_TRUE(picked.contains("Range V"));
  EXPECT_TRUE(picked.contains("Range mA"));
  EXPECT_FALSE(picked.contains("RangeX"));

  try {
    (void)map.at("Gain");
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    // The exception text is the bare name that was asked for, with nothing around it.
    EXPECT_STREQ(e.what(), "Gain");
  }
  // A null map is a valid argument and gives null, so lookups can be chained without a check in
  // between.
  EXPECT_EQ(Prop::findOrNull(nullptr, "Range"), nullptr);
  // "Gain" was missing until now, as the exception above showed; addValue creates the property
  // along with its first value.
  EXPECT_EQ(map.addValue("Gain", ValueVariant(3u)), 0);
  EXPECT_EQ(map.at("Gain").values.size(), 1u);
}

// Readers keep a property while they add its neighbours, and the dumps walk
// the map in byte order: neither may depend on how many came before.
// Taken all at once (a reader that counted its elements), in part, or not
// at all: the room a map reserves does not change what it holds.
class PropertyMapGrowth : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PropertyMapGrowth, AddressesHoldAndOrderIsByteOrderAcrossGrowth) {
  PropertyMap map;
  map.reserve(GetParam());
  std::vector<std::pair<std::string, const Property*>> kept;
  for (int n = 0; n < 100; ++n) {
    // Descending and mixed-case names, so that each lands in the middle;
    // some longer than the map keeps in place.
    const std::string name =
        (n % 2 == 0 ? "range " : "Range ") + std::to_string(1000 - n) + (n % 10 == 4 ? std::string(60, 'x') : "");
    // The number falls while n rises: n = 0 makes "range 1000", n = 1 "Range 999", n = 4 "range
    // 996" followed by 60 times x.
    Property* created = map.createIfAbsent(name);
    ASSERT_NE(created, nullptr) << name;
    // Each property stores its own name, so the loop below proves that a kept address still leads
    // to the right property, not merely to some property.
    created->attributes.set("Unit", ValueVariant(name));
    kept.emplace_back(name, created);
  }
  // This name was made at n = 0. Null means the name is already there; the existing property is
  // not handed back.
  EXPECT_EQ(map.createIfAbsent("range 1000"), nullptr);
  for (const auto& [name, address] : kept) {
    EXPECT_EQ(map.find(name), address) << name;
    EXPECT_EQ(address->findAttribute("Unit")->toString(), name);
  }

  // Sorting waits until the addresses are checked. std::string orders by bytes, so all "Range"
  // names come before the "range" ones, and "range 1000" comes before "range 998".
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> walked;
  for (const auto& [name, property] : map) walked.push_back(name);
  ASSERT_EQ(walked.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(walked[i], kept[i].first);

  // A copy has properties of its own, in the same order.
  PropertyMap copy = map;
  // Made at n = 1, so this changes an existing entry of the copy and adds none; the walk at the
  // end still expects the same names.
  copy.getOrCreate("Range 999").attributes.set("Unit", ValueVariant("changed"));
  EXPECT_EQ(map.find("Range 999")->findAttribute("Unit")->toString(), "Range 999");
  EXPECT_NE(copy.find("Range 999"), map.find("Range 999"));
  std::size_t i = 0;
  for (const auto& [name, property] : copy) EXPECT_EQ(name, kept[i++].first);
}

// 0 reserves nothing, 7 is outgrown by the 100 insertions, and 100 has room for all of them.
INSTANTIATE_TEST_SUITE_P(Reserved, PropertyMapGrowth, ::testing::Values(0u, 7u, 100u));

// Names around the eight bytes the map compares as one number: shorter
// and longer ones, shared first bytes, bytes above 0x7F and an embedded
// NUL all take their byte order, and every one is found again.
TEST(PropertyMapNames, ByteOrderAroundTheFirstEightBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs, which a plain literal would end at. "\x80" and "abc" are
  // separate literals because a, b and c are hex digits and would be read as part of the escape.
  const std::vector<std::string> names = {
      "",
      "a",
      "ab",
      "abcdefg",
      "abcdefgh",
      "abcdefgh\x01",
      "abcdefgg~",
      "abcdefghi",
      "abcdefghij",
      "abcdefgi",
      "abcdefg\x80",
      "\xFF",
      "\x80"
      "abc",
      "ab\0"s,
      "ab\0c"s,
      "ab\0\0\0\0\0\0\0"s,
      "range Unit='V' Type='T1'",
      "range Unit='V'",
      "range Unit='mV' Type='T0'",
      "range",
      "firfilter_type Type='Lowpass'",
      "firfilter_passfreq Type='Lowpass'",
  };
  PropertyMap map;
  // Inserted from both ends towards the middle, so that each lands between others.
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Even i takes names from the front, odd i from the back: 0, 21, 1, 20 and so on until the 22
    // names meet at 10 and 11.
    const std::string& name = i % 2 == 0 ? names[i / 2] : names[names.size() - 1 - i / 2];
    ASSERT_NE(map.createIfAbsent(name), nullptr) << i;
  }
  std::vector<std::string> sorted = names;
  // std::string compares bytes as unsigned, which makes it the reference here: "ab" comes before
  // "ab\0", and "\xFF" comes last.
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> walked;
  for (const auto& [name, property] : map) walked.emplace_back(name);
  EXPECT_EQ(walked, sorted);
  for (const std::string& name : names) {
    EXPECT_EQ(map.createIfAbsent(name), nullptr) << name;
    ASSERT_NE(map.find(name), nullptr) << name;
  }
  // Shares its first eight bytes with several stored names, so only a comparison of the rest can
  // tell that it is absent.
  EXPECT_EQ(map.find("abcdefgh\x02"), nullptr);
  // Two NULs, between the stored names with one and with seven. Filled up with zeros to eight
  // bytes they would all look alike, so the length has to count as well.
  EXPECT_EQ(map.find("ab\0\0"s), nullptr);
}

TEST(PropertyMapNames, PrefixedAttributeSearches) {
  PropertyMap map;
  map.getOrCreate("Range mA").attributes.set("Unit", ValueVariant("mA"));
  map.getOrCreate("Range V").attributes.set("Unit", ValueVariant("V"));
  // Both the prefix and the attribute name fold case in this search.
  EXPECT_EQ(map.findPrefixedWithAttribute("range ", "unit", ValueVariant("V")), map.find("Range V"));
  // The attribute value has to be equal as a whole: "mA" does not answer a search for "A".
  EXPECT_EQ(map.findPrefixedWithAttribute("Range ", "Unit", ValueVariant("A")), nullptr);
  const auto sameLength = [](const ValueVariant& a, const ValueVariant& b) {
    return a.toString().size() == b.toString().size();
  };
  // The matcher replaces equality: "xy" has two characters, as "mA" has, while "V" has one.
  EXPECT_EQ(map.nameOfPrefixedMatching("Range", "Unit", ValueVariant("xy"), sameLength), "Range mA");
  EXPECT_EQ(map.nameOfPrefixedMatching("Gain", "Unit", ValueVariant("xy"), sameLength), "");
  // An empty matcher is not taken as "no match"; calling it throws, so callers must pass a real
  // function.
  EXPECT_THROW(map.findPrefixedMatching("Range", "Unit", ValueVariant("V"), {}), std::bad_function_call);
}

TEST(PropertySettings, ByteOrderAndInsertOnLookup) {
  Prop::SettingMap settings;
  settings["b"].Type = "lower";
  settings["B"].Type = "upper";
  ASSERT_EQ(settings.size(), 2u);
  // "B" is 0x42 and "b" is 0x62, so the upper-case name comes first and the two stay separate
  // entries.
  EXPECT_EQ(settings.begin()->first, "B");
  EXPECT_EQ(settings.find("b")->Type, "lower");
  // Reading through the brackets inserts an empty setting, as the size of 3 below shows. Use find
  // to look without changing the map.
  EXPECT_EQ(settings["new"].Path, "");
  EXPECT_EQ(settings.size(), 3u);
}

TEST(PropertyShape, EmptinessAndDump) {
  Property p;
  EXPECT_TRUE(p.isEmpty());
  EXPECT_TRUE(Property::empty().isEmpty());
  // One attribute is enough to make a property count as not empty, even without values.
  p.attributes.set("Default", ValueVariant("0"));
  EXPECT_FALSE(p.isEmpty());
  p.values.push_back(elementWithId(5, 0));
  p.subProperties.getOrCreate("Sub").attributes.set("Unit", ValueVariant("V"));
  std::ostringstream os;
  // The dump goes through attributes, then elements, then sub-properties. Depth 1 indents by one
  // space, and the content of a sub-property by three.
  p.dump(os, 1);
  EXPECT_EQ(os.str(),
            " Attribute Default = 0\n"
            " Element 0 =  Attribute ID = 0\n"
            "  5\n"
            " Property Sub\n"
            "   Attribute Unit = V\n");
  EXPECT_THROW((void)p.subProperty("Other"), std::out_of_range);
}

// Settings, named elements and sub-properties are made with their first
// entry; a copy owns all of them, and so does a property assigned over one
// that had others.
TEST(PropertyShape, CopiesOwnEveryPart) {
  Property p;
  p.settings["Gain"].Type = "Board";
  p.namedElements["Source"] = IDElement{ValueVariant(74u), {}};
  p.subProperties.getOrCreate("Enable").attributes.set("Unit", ValueVariant("V"));
  IDElement element = elementWithId(5, 0);
  element.attributes.set("Availability", ValueVariant("HasOption"));
  p.values.push_back(element);

  // Every part of the copy is changed below and the source checked afterwards, so a part shared
  // between the two would show up.
  Property copy = p;
  copy.settings["Gain"].Type = "changed";
  copy.namedElements["Source"].value = ValueVariant(1u);
  copy.subProperties.getOrCreate("Enable").attributes.set("Unit", ValueVariant("mV"));
  copy.values[0].attributes.set("Availability", ValueVariant("changed"));
  EXPECT_EQ(p.settings.find("Gain")->Type, "Board");
  EXPECT_EQ(p.namedElements.at("Source").value.toString(), "74");
  EXPECT_EQ(p.subProperty("Enable").findAttribute("Unit")->toString(), "V");
  EXPECT_EQ(p.values[0].attributes.find("Availability")->toString(), "HasOption");
  EXPECT_EQ(p.values[0].attributes.find("ID")->toString(), "0");

  Property assigned = copy;
  // Assigning an empty property has to remove the parts the target already had, not just leave
  // them in place.
  assigned = Property();
  EXPECT_TRUE(assigned.isEmpty());
  EXPECT_TRUE(Property(assigned).isEmpty());
  // With no named elements left, lookups must still behave like those of an ordinary empty map: at
  // throws and find gives the end.
  EXPECT_THROW((void)assigned.namedElements.at("Source"), std::out_of_range);
  EXPECT_EQ(assigned.namedElements.find("Source"), assigned.namedElements.end());
  assigned = p;
  EXPECT_EQ(assigned.namedElements.size(), 1u);
  EXPECT_EQ(assigned.settings.size(), 1u);
  // The assigned property began as a copy of this one. Emptying and refilling it must not reach
  // back here, so the value changed above is still 1.
  EXPECT_EQ(copy.namedElements.at("Source").value.toString(), "1");
}

// The availability of allowed values, with the checker seam filled by the
// test.
class PropertyAvailability : public ::testing::Test {
 protected:
  void SetUp() override {
    // Value and ID are both 0 for the first element and both 1 for the second; only the second
    // gets an expression.
    for (uint32_t id = 0; id < 2; ++id) p.values.push_back(elementWithId(id, id));
    p.values[1].attributes.set("Availability", ValueVariant("HasOption"));
  }
  // The seam is shared by the whole program and outlives the fixture. Left filled, it would answer
  // for later tests, including the one that needs it empty.
  void TearDown() override { korva_seams::availabilityCheck.clear(); }

  void answerWith(double result) {
    // The return value 0 reports that the call itself worked, while the answer travels through
    // out. The result is captured by value because the lambda runs after answerWith has returned.
    korva_seams::availabilityCheck.refill([result](int, const Prop::SettingMap&, const std::string&, double& out) {
      out = result;
      return 0;
    });
  }

  Property p;
};

TEST_F(PropertyAvailability, ValuesWithoutExpressionAreOfferedAndUnknownOnesAreNot) {
  EXPECT_TRUE(p.isValueAvailable(0, ValueVariant(0u)));
  // 9 is not among the values, so it is refused without any checker being set.
  EXPECT_FALSE(p.isValueAvailable(0, ValueVariant(9u)));
}

TEST_F(PropertyAvailability, TheCheckerDecides) {
  answerWith(1.0);
  EXPECT_TRUE(p.isValueAvailable(0, ValueVariant(1u)));
  // The second refill replaces the first answer, so the same value changes from offered to not
  // offered.
  answerWith(0.0);
  EXPECT_FALSE(p.isValueAvailable(0, ValueVariant(1u)));
}

TEST_F(PropertyAvailability, AFailedExpressionDoesNotOfferTheValue) {
  korva_test::CapturedDevLog log(LogOnWarning);
  // The call succeeds but yields NaN, which marks a failed expression. NaN compares unequal to 0,
  // so a plain test for nonzero would offer the value.
  answerWith(std::nan(""));
  EXPECT_FALSE(p.isValueAvailable(3, ValueVariant(1u)));
  EXPECT_NE(log.all().find("Availability expression 'HasOption' failed on board 3"), std::string::npos);
}

TEST_F(PropertyAvailability, WithoutTheCheckerTheValueIsNotOffered) {
  korva_test::CapturedDevLog log(LogOnWarning);
  // With the seam empty, the value that carries an expression is refused and a warning logged.
  // Values without an expression do not depend on the checker.
  EXPECT_FALSE(p.isValueAvailable(0, ValueVariant(1u)));
  EXPECT_NE(log.all().find("not checked (result 100011)"), std::string::npos);
}

}  // namespace
