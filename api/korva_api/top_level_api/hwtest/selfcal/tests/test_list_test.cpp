// The definitions of the gain self-adjustment and the three-wire
// measurement: what their lists accept, and the cases the listings give a
// channel.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SelfJustageAITestList.h"
#include "ThreeWireOffsetMeasurement.h"
#include "rule_tables.h"
#include "vmpxi_api_codes.h"

namespace selfjustage_list_test {

constexpr std::uint32_t kMs = makeUnitCode(UNITKIND_TIME, -3);
constexpr std::uint32_t kMV = makeUnitCode(UNITKIND_VOLTAGE, -3);
constexpr std::uint32_t kPct = makeUnitCode(UNITKIND_PERCENTAGE, 0);

TEST(SelfCalDefinitions, EachListTakesOnlyItsOwnElementAndVersion) {
  const SelfJustageAITestList gain;
  const ThreeWireOffsetMeasurementTestList threeWire;
  const struct {
    const HWChecksAITestList& list;
    const char* text;
    int result;
  } cases[] = {{gain, "<GainSelfJustage Version='2'/>", 0},
               {gain, "<GainSelfJustage Version='+2'/>", 0},
               {gain, "<GainSelfJustage Version='3'/>", 2},
               {gain, "<GainSelfJustage Version='2x'/>", 2},
               {gain, "<GainSelfJustage/>", 2},
               {gain, "<GainSelfJustageX Version='2'/>", 2},
               {gain, "<HardwareCheck Target='AI' Version='2'/>", 2},
               {threeWire, "<ThreeWireInternalLineResistance Version='2'/>", 0},
               {threeWire, "<ThreeWireInternalLineResistance Version='+2'/>", 0},
               {threeWire, "<ThreeWireInternalLineResistance Version='1'/>", 2},
               {threeWire, "<ThreeWireInternalLineResistance Version='two'/>", 2},
               {threeWire, "<ThreeWireInternalLineResistance/>", 2},
               {threeWire, "<GainSelfJustage Version='2'/>", 2}};
  for (const auto& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.text));
    EXPECT_EQ(c.list.checkDefinition(document.document_element(), 2), c.result) << c.text;
  }
}

TEST(SelfJustageDefinition, TheListingGivesEachRangeItsCases) {
  selftest_rows::buildRuleRows();
  pugi::xml_document listing;
  ASSERT_TRUE(listing.load_file(KORVA_4130_LISTING));
  const struct {
    const char* range;
    int kind;
    int operation;
    VALUEUNIT limit;
    const char* reference;  // the ARef "Value" of a measured gain
  } expected[] = {
      {"10V", kHwOffset, kOperationMeas, {2, kMV}, nullptr},
      {"10V", kHwGain, kOperationMeas, {1, kPct}, "8 V"},
      {"2V", kHwOffset, kOperationMeas, {0.4f, kMV}, nullptr},
      {"2V", kHwGain, kOperationMeas, {1, kPct}, "1.6 V"},
      {"1V", kHwOffset, kOperationMeas, {0.2f, kMV}, nullptr},
      {"1V", kHwGain, kOperationMeas, {1, kPct}, "0.8 V"},
      {"0.2V", kHwOffset, kOperationMeas, {0.04f, kMV}, nullptr},
      {"0.2V", kHwGain, kOperationMeas, {1, kPct}, "0.16 V"},
      {"100V", kHwGain, kOperationCalc, {1, kPct}, nullptr},
      {"50V", kHwGain, kOperationCalc, {1, kPct}, nullptr},
  };
  for (const char* board : {"4130-LV", "4130-LV-L1B"}) {
    const pugi::xml_node definition =
        listing
            .select_node((std::string("//Board[@BoardName='") + board + "']/General/Variable/GainSelfJustage").c_str())
            .node();
    ASSERT_TRUE(definition) << board;
    SelfJustageAITestList list;
    ASSERT_EQ(list.read(0, 3, definition, 2, {}), 0) << board;
    ASSERT_EQ(list.tests.size(), std::size(expected)) << board;
    for (std::size_t i = 0; i < list.tests.size(); ++i) {
      const HWChecksAITestTest& test = list.tests[i];
      const auto& e = expected[i];
      EXPECT_EQ(test.setValueText, e.range) << board << " " << i;
      EXPECT_EQ(test.kind, e.kind) << i;
      EXPECT_EQ(test.operation, e.operation) << i;
      EXPECT_EQ(test.state, kStatePending) << i;
      EXPECT_EQ(test.channel, 3);
      EXPECT_TRUE(valueUnitEqual(test.Limit, e.limit)) << i << " " << test.Limit.Val;
      if (e.operation == kOperationMeas) {
        EXPECT_TRUE(valueUnitEqual(test.PreTime, {20, kMs})) << i;
        EXPECT_TRUE(valueUnitEqual(test.MeasTime, {100, kMs})) << i;
      }
      std::string reference;
      for (const auto& rule : test.settingRules)
        if (rule.item == "Value") reference = rule.value;
      EXPECT_EQ(reference, e.reference ? e.reference : "") << i;
    }
  }
}

// Only the S1 variant of the 5212 MULTI has three-wire inputs: two cases
// in its 100 Ohm range, each at its own excitation current.
TEST(ThreeWireDefinition, TheListingGivesTheS1ChannelTwoCases) {
  selftest_rows::buildRuleRows();
  pugi::xml_document listing;
  ASSERT_TRUE(listing.load_file(KORVA_5212_MULTI_LISTING));
  const auto definitionOf = [&listing](const char* board) {
    return listing
        .select_node(
            (std::string("//Board[@BoardName='") + board + "']/General/Variable/ThreeWireInternalLineResistance")
                .c_str())
        .node();
  };
  EXPECT_FALSE(definitionOf("5212-MULTI"));
  const pugi::xml_node definition = definitionOf("5212-MULTI-S1");
  ASSERT_TRUE(definition);
  ThreeWireOffsetMeasurementTestList list;
  ASSERT_EQ(list.read(0, 5, definition, 2, {}), 0);
  ASSERT_EQ(list.tests.size(), 2u);
  const char* excitations[] = {"1 mA", "10 mA"};
  for (std::size_t i = 0; i < 2; ++i) {
    const HWChecksAITestTest& test = list.tests[i];
    EXPECT_EQ(test.kind, kHwLineResistance) << i;
    EXPECT_EQ(test.operation, kOperationMeas) << i;
    EXPECT_EQ(test.setValueText, "100Ohm") << i;
    EXPECT_TRUE(valueUnitEqual(test.Limit, {50, makeUnitCode(UNITKIND_RESISTANCE, 0)})) << i;
    EXPECT_TRUE(valueUnitEqual(test.PreTime, {20, kMs})) << i;
    EXPECT_TRUE(valueUnitEqual(test.MeasTime, {100, kMs})) << i;
    std::string mode, excitation;
    for (const auto& rule : test.settingRules) {
      if (rule.item == "Mode") mode = rule.value;
      if (rule.item == "Excitation") excitation = rule.value;
    }
    EXPECT_EQ(mode, "Resistance") << i;
    EXPECT_EQ(excitation, excitations[i]) << i;
  }
  EXPECT_EQ(list.read(0, 5, definition, 1, {}), 1) << "only version 2 gives cases";
}

}  // namespace selfjustage_list_test
