// The gain self-adjustment's definition: what the list accepts, and the
// cases the 4130 LV boards' listing gives a channel.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SelfJustageAITestList.h"
#include "rule_tables.h"
#include "vmpxi_api_codes.h"

namespace selfjustage_list_test {

constexpr std::uint32_t kMs = makeUnitCode(UNITKIND_TIME, -3);
constexpr std::uint32_t kMV = makeUnitCode(UNITKIND_VOLTAGE, -3);
constexpr std::uint32_t kPct = makeUnitCode(UNITKIND_PERCENTAGE, 0);

TEST(SelfJustageDefinition, OnlyItsOwnElementAndVersion) {
  const struct {
    const char* text;
    int result;
  } cases[] = {{"<GainSelfJustage Version='2'/>", 0},
               {"<GainSelfJustage Version='+2'/>", 0},
               {"<GainSelfJustage Version='3'/>", 2},
               {"<GainSelfJustage Version='2x'/>", 2},
               {"<GainSelfJustage/>", 2},
               {"<GainSelfJustageX Version='2'/>", 2},
               {"<HardwareCheck Target='AI' Version='2'/>", 2}};
  const SelfJustageAITestList list;
  for (const auto& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.text));
    EXPECT_EQ(list.checkDefinition(document.document_element(), 2), c.result) << c.text;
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

}  // namespace selfjustage_list_test
