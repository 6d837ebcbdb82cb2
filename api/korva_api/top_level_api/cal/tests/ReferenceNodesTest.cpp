// Property reference nodes: the reference list rule, the referencing entry
// of a map, and the resolution of the governing element by the current
// value's "Type" (with the unit test and the prefix rule).
#include <gtest/gtest.h>

#include "ReferenceNodes.h"

namespace reference_node_test {

using Prop::ValueVariant;

TEST(ReferenceList, TokensMatchInAnyCaseButUntrimmed) {
  const struct {
    const char* name;
    const char* list;
    bool matches;
  } cases[] = {
      {"range", "Range;Excitation", true},
      {"EXCITATION", "Range;Excitation", true},
      {"range", "Excitation; range", false},
      {"range;excitation", "range;excitation", false},
      {"range", ";;range;", true},
      {"range", "", false},
      {"", ";;", false},
      {"rang", "range", false},
  };
  for (const auto& c : cases) EXPECT_EQ(referenceListMatches(c.name, c.list), c.matches) << c.name << " in " << c.list;
}

// A mode's map: "InputType" refers to "range"; its allowed values 0 and 1
// carry the types "SE" and "DIFF"; three range elements follow.
class ReferenceNodeMap : public ::testing::Test {
 protected:
  void SetUp() override {
    Prop::Property& inputType = map.getOrCreate("InputType");
    inputType.attributes.set("ReferenceNode", ValueVariant("excitation;Range"));
    Prop::AttributeMap se;
    se.set("Type", ValueVariant("SE"));
    Prop::AttributeMap diff;
    diff.set("Type", ValueVariant("DIFF"));
    inputType.values.push_back({ValueVariant(uint32_t{0}), se});
    inputType.values.push_back({ValueVariant(uint32_t{1}), diff});
    inputType.values.push_back({ValueVariant(uint32_t{2}), {}});
    addRange("range A", "DIFF", nullptr);
    addRange("range B", "*", "mV");
    addRange("range C", "SE", "A");
    addRange("rangeZ", nullptr, nullptr);
  }
  void addRange(const char* name, const char* type, const char* unit) {
    Prop::Property& p = map.getOrCreate(name);
    p.attributes.set("Tag", ValueVariant(name));
    if (type) p.attributes.set("Type", ValueVariant(type));
    if (unit) p.attributes.set("Unit", ValueVariant(unit));
  }
  // Each range element names itself in "Tag".
  static std::string resolvedName(const Prop::Property& p) {
    if (p.isEmpty()) return "<empty>";
    const ValueVariant* tag = p.findAttribute("Tag");
    return tag ? tag->toString() : "<other>";
  }
  Prop::PropertyMap map;
};

TEST_F(ReferenceNodeMap, TheReferencingEntryIsFoundByItem) {
  ASSERT_NE(getReferenceNodeType(map, "RANGE"), nullptr);
  EXPECT_EQ(getReferenceNodeType(map, "RANGE"), map.find("InputType"));
  EXPECT_EQ(getReferenceNodeUnit(map, "range"), "InputType");
  EXPECT_EQ(getReferenceNodeType(map, "mode"), nullptr);
  EXPECT_EQ(getReferenceNodeUnit(map, "mode"), "");
}

// The lists read once find what the walk of the map finds, with a second
// entry naming "range" and one naming "shunt" beside "InputType".
TEST_F(ReferenceNodeMap, TheListsReadOnceFindTheSameEntry) {
  map.getOrCreate("AType").attributes.set("ReferenceNode", ValueVariant("Shunt;RANGE"));
  map.getOrCreate("ZType").attributes.set("ReferenceNode", ValueVariant("range;Bridge"));
  const ReferenceLists lists(map);
  for (const char* item : {"range", "Range", "EXCITATION", "shunt", "bridge", "mode", "", "rang"}) {
    const Prop::PropertyMap::value_type* walked = findReferencingEntry(map, item);
    EXPECT_EQ(lists.referencing(item), walked) << item;
    EXPECT_EQ(getReferenceNodeType(map, item), walked ? &walked->second : nullptr) << item;
  }
  ASSERT_NE(lists.referencing("bridge"), nullptr);
  EXPECT_EQ(lists.referencing("bridge")->first.view(), "ZType");
  EXPECT_EQ(lists.referencing("excitation")->first.view(), "InputType");
}

TEST_F(ReferenceNodeMap, TheCurrentValueSelectsByType) {
  const Prop::Property& inputType = *map.find("InputType");
  const struct {
    uint32_t value;
    std::optional<uint32_t> unit;
    const char* name;
  } cases[] = {
      {1, std::nullopt, "range A"},  // exact type, first in map order
      {0, std::nullopt, "range B"},  // "*" stands before the exact "SE"
      {0, 0x20000u, "range C"},      // unit A: "range A" has no unit, "range B" is mV
      {1, 0x11003u, "range B"},      // unit mV: "*" matches any type
      {2, std::nullopt, "<empty>"},  // the value's element has no type
      {7, std::nullopt, "<empty>"},  // not an allowed value
  };
  for (const auto& c : cases) {
    const Prop::Property p = resolveChannelPropertyNode(inputType, ValueVariant(c.value), map, "range", c.unit);
    EXPECT_EQ(resolvedName(p), c.name) << c.value;
  }
  EXPECT_EQ(resolvedName(resolveReferenceNode(inputType, 1, map, "range")), "range A");
}

TEST_F(ReferenceNodeMap, WithoutReferenceThePrefixDecides) {
  Prop::Property plain;
  const Prop::Property p = resolveChannelPropertyNode(plain, ValueVariant(uint32_t{1}), map, "range");
  EXPECT_EQ(resolvedName(p), "range A");
  EXPECT_TRUE(resolveChannelPropertyNode(plain, ValueVariant(uint32_t{1}), map, "gain").isEmpty());
}

TEST_F(ReferenceNodeMap, TheRecordMemberIsTheCurrentValue) {
  BOARD_AI_CHANNEL_PROP record;
  record.InputType = 0;
  EXPECT_EQ(resolvedName(resolveModeByReference(map, record, "range")), "range B");
  record.InputType = 1;
  EXPECT_EQ(resolvedName(resolveModeByReference(map, record, "range")), "range A");
  EXPECT_EQ(getAiChannelMember(record, "InputType"), ValueVariant(uint32_t{1}));
  EXPECT_EQ(getAiChannelMember(record, "NoSuchMember").tag(), ValueVariant::None);
  EXPECT_TRUE(resolveModeByReference(map, record, "gain").isEmpty());
}

TEST(ChannelPropertyElement, ModeElementFirstThenTheReference) {
  Prop::Board board(0);
  ASSERT_EQ(board.addChannel(0, Prop::kChannelAI), 0);
  ASSERT_EQ(board.addMode(0, Prop::kChannelAI, "Voltage"), 0);
  board.findMode(0, Prop::kChannelAI, "Voltage")
      ->properties.getOrCreate("gain")
      .attributes.set("Unit", ValueVariant("V"));
  Prop::Property& item = board.findChannelElement(0, Prop::kChannelAI)->properties.getOrCreate("filter");
  Prop::Property& referencing = item.subProperties.getOrCreate("Mode");
  referencing.attributes.set("ReferenceNode", ValueVariant("Bridge"));
  Prop::AttributeMap fast;
  fast.set("Type", ValueVariant("fast"));
  referencing.values.push_back({ValueVariant(uint32_t{5}), fast});
  item.subProperties.getOrCreate("Bridge fast").attributes.set("Type", ValueVariant("fast"));

  BOARD_AI_CHANNEL_PROP record;
  record.Mode = 5;
  EXPECT_NE(findChannelPropertyElement(board, 0, Prop::kChannelAI, "gain", record, "Voltage").findAttribute("Unit"),
            nullptr);
  EXPECT_NE(findChannelPropertyElement(board, 0, Prop::kChannelAI, "filter", record, "Bridge").findAttribute("Type"),
            nullptr);
  record.Mode = 1;
  EXPECT_TRUE(findChannelPropertyElement(board, 0, Prop::kChannelAI, "filter", record, "Bridge").isEmpty());
  EXPECT_TRUE(findChannelPropertyElement(board, 0, Prop::kChannelAI, "nothing", record, "Voltage").isEmpty());
}

}  // namespace reference_node_test
