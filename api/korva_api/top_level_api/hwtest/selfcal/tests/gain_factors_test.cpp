// The gain factors in the self-calibration document and the channel's
// result element, against hand-computed factors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GainFactors.h"
#include "vmpxi_api_codes.h"

namespace gain_factors_test {

using korva_selfjustage::buildSelfJustageCheckXML;
using korva_selfjustage::findSelfCalGainNode;
using korva_selfjustage::updateGainFactor;

constexpr std::uint32_t kV = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kMV = makeUnitCode(UNITKIND_VOLTAGE, -3);
constexpr std::uint32_t kPct = makeUnitCode(UNITKIND_PERCENTAGE, 0);

// A hardware range list with a child that holds 2 but is no range id, a
// comment and a text that is no number, and the self-calibration nodes of
// AI3 (ID12 has no "Gain").
constexpr const char* kRanges = R"(<Range><ID10>10</ID10><Spare>2</Spare><!-- 2 --><ID4>abc</ID4>
  <ID8>2</ID8><ID5>0.2</ID5><ID12>50</ID12></Range>)";
constexpr const char* kSelfCal = R"(<E><SelfCal><AI3><ADC><Range>
  <ID10><Gain>1.000000</Gain></ID10><ID8><Gain>1.01</Gain></ID8><ID5><Gain>abc</Gain></ID5><ID12/>
  </Range></ADC></AI3></SelfCal></E>)";

struct Documents : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(ranges.load_string(kRanges));
    ASSERT_TRUE(selfCal.load_string(kSelfCal));
  }
  pugi::xml_node gainOf(const char* id) {
    return selfCal.document_element().first_element_by_path("SelfCal/AI3/ADC/Range").child(id).child("Gain");
  }
  pugi::xml_document ranges, selfCal;
};

TEST_F(Documents, GainNodeOfARange) {
  const struct {
    VALUEUNIT range;
    int channel;
    const char* id;  // null: 100010
  } cases[] = {{{10, kV}, 3, "ID10"}, {{2, kV}, 3, "ID8"},    {{200, kMV}, 3, "ID5"},
               {{5, kV}, 3, nullptr}, {{50, kV}, 3, nullptr}, {{10, kV}, 4, nullptr}};
  for (const auto& c : cases) {
    pugi::xml_node gain;
    const int rc = findSelfCalGainNode(ranges.document_element(), selfCal.document_element(), c.channel, c.range, gain);
    if (c.id) {
      EXPECT_EQ(rc, 0) << c.id;
      EXPECT_EQ(gain, gainOf(c.id)) << c.id;
    } else {
      EXPECT_EQ(rc, ERR_INTERNAL_ERROR) << c.range.Val;
      EXPECT_FALSE(gain);
    }
  }
  pugi::xml_node gain;
  EXPECT_EQ(findSelfCalGainNode(pugi::xml_node(), selfCal.document_element(), 3, {10, kV}, gain), ERR_INTERNAL_ERROR);
}

HWChecksAITestTest gainCase(float errorPercent, int state, std::uint32_t unit = kPct) {
  HWChecksAITestTest test(2, 0, 3);
  test.kind = kHwGain;
  test.operation = kOperationMeas;
  test.setValue = {10, kV};
  test.setValueText = "10V";
  test.Limit = {1, kPct};
  test.referenceValue = {8, kV};
  test.resultValue = {errorPercent, unit};
  test.state = state;
  return test;
}

TEST_F(Documents, NewFactorReplacesOnlyAValidOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* id;
    float error;
    int state;
    const char* text;   // the node afterwards
    double old, fresh;  // old / (1 + error / 100), by hand
    int endState;
  } cases[] = {
      {"ID10", 0.5f, kStateTrue, "0.995025", 1.0, 1.0 / 1.005, kStateTrue},
      {"ID5", 0.5f, kStateTrue, "0.995025", 1.0, 1.0 / 1.005, kStateTrue},  // "abc" counts as 1.0
      {"ID8", 1.0f, kStateTrue, "1.000000", 1.01, 1.0, kStateTrue},
      {"ID8", 3.0f, kStateOverLimit, "1.01", 1.01, 1.01 / 1.03, kStateOverLimit},
      {"ID8", 0.5f, kStateSetupError, "1.01", 1.01, 1.01 / 1.005, kStateSetupError},
      {"ID10", -100.0f, kStateTrue, "1.000000", 1.0, INFINITY, kStateFalse},
      {"ID10", -150.0f, kStateTrue, "1.000000", 1.0, -2.0, kStateFalse},
  };
  for (const auto& c : cases) {
    SetUp();
    HWChecksAITestTest test = gainCase(c.error, c.state);
    updateGainFactor(test, gainOf(c.id));
    EXPECT_STREQ(gainOf(c.id).child_value(), c.text) << c.id << " " << c.error;
    EXPECT_DOUBLE_EQ(test.previousGain, c.old);
    if (std::isinf(c.fresh))
      EXPECT_EQ(test.newGain, c.fresh);
    else
      EXPECT_NEAR(test.newGain, c.fresh, 1e-7) << c.error;
    EXPECT_EQ(test.state, c.endState) << c.error;
  }
  SetUp();
  HWChecksAITestTest notANumber = gainCase(nan, kStateTrue);
  updateGainFactor(notANumber, gainOf("ID10"));
  EXPECT_STREQ(gainOf("ID10").child_value(), "1.000000");
  EXPECT_EQ(notANumber.state, kStateFalse);
}

TEST_F(Documents, StoringTwiceChangesNothing) {
  HWChecksAITestTest test = gainCase(0.5f, kStateTrue);
  updateGainFactor(test, gainOf("ID10"));
  ASSERT_STREQ(gainOf("ID10").child_value(), "0.995025");
  updateGainFactor(test, gainOf("ID10"));
  EXPECT_STREQ(gainOf("ID10").child_value(), "0.995025") << "not 0.995025 / 1.005";
  EXPECT_DOUBLE_EQ(test.previousGain, 1.0);

  HWChecksAITestTest offset = gainCase(0.5f, kStateTrue);
  offset.kind = kHwOffset;
  updateGainFactor(offset, gainOf("ID8"));
  EXPECT_STREQ(gainOf("ID8").child_value(), "1.01");
  EXPECT_TRUE(std::isnan(offset.newGain));
  // An error in another unit is no gain error.
  HWChecksAITestTest volts = gainCase(0.5f, kStateTrue, kV);
  updateGainFactor(volts, gainOf("ID8"));
  EXPECT_STREQ(gainOf("ID8").child_value(), "1.010000");
}

TEST(SelfJustageCheck, GroupsByRangeInOrderOfFirstAppearance) {
  std::vector<HWChecksAITestTest> cases;
  const auto add = [&](int kind, VALUEUNIT range, const char* text, int state) {
    HWChecksAITestTest test = gainCase(0.5f, state);
    test.kind = kind;
    test.setValue = range;
    test.setValueText = text;
    test.previousGain = 1.0;
    test.newGain = 1.0 / 1.005;
    if (kind == kHwOffset) test.resultValue = {1.5f, kMV};
    cases.push_back(test);
  };
  add(kHwOffset, {2, kV}, "2V", kStateTrue);
  add(kHwGain, {10, kV}, "10V", kStateOverLimit);
  add(kHwGain, {2000, kMV}, "2V", kStateTrue);
  add(kHwExcitationVoltage, {10, kV}, "10V", kStateFalse);
  add(kHwGain, {0.2f, kV}, "0.2V", kStatePending);
  std::vector<HWChecksAITestTest*> pointers;
  for (auto& c : cases) pointers.push_back(&c);

  const auto document = buildSelfJustageCheckXML(3, -1, pointers, "31.5", "False");
  ASSERT_TRUE(document);
  const pugi::xml_node check = document->child("Check");
  EXPECT_STREQ(check.attribute("Target").value(), "AI3");
  EXPECT_STREQ(check.attribute("Test").value(), "SelfJustageCheck");
  EXPECT_STREQ(check.attribute("Passed").value(), "False") << "the excitation case's state counts";
  EXPECT_TRUE(check.child("Date"));
  EXPECT_TRUE(check.child("Time"));
  EXPECT_STREQ(check.child_value("BaseBoardTemp"), "31.5");
  EXPECT_STREQ(check.child_value("ConPanelTemp"), "False");
  EXPECT_EQ(cases[4].state, kStateSetupError);

  const struct {
    const char* id;
    const char* range;
    const char* passed;
    std::vector<std::string> children;
  } groups[] = {{"ID0", "2V", "True", {"Offset", "Gain"}},
                {"ID1", "10V", "OverLimit", {"Gain"}},
                {"ID2", "0.2V", "SetupError", {"Gain"}}};
  for (const auto& g : groups) {
    const pugi::xml_node group = check.child(g.id);
    ASSERT_TRUE(group) << g.id;
    EXPECT_STREQ(group.attribute("Device").value(), "ADC");
    EXPECT_STREQ(group.attribute("Range").value(), g.range);
    EXPECT_STREQ(group.attribute("Passed").value(), g.passed) << g.id;
    std::vector<std::string> names;
    for (pugi::xml_node child : group.children()) names.emplace_back(child.name());
    EXPECT_EQ(names, g.children) << g.id;
  }
  EXPECT_FALSE(check.child("ID3"));

  const pugi::xml_node offset = check.child("ID0").child("Offset");
  EXPECT_STREQ(offset.attribute("Limit").value(), "1 %");
  EXPECT_STREQ(offset.attribute("RefValRaw").value(), "0 V");
  EXPECT_STREQ(offset.child_value(), "1.5 mV");
  const struct {
    const char* id;
    const char* fresh;  // New_Gain: what the document keeps
  } gains[] = {{"ID0", "0.995025"}, {"ID1", "1.000000"}};
  for (const auto& g : gains) {
    const pugi::xml_node gain = check.child(g.id).child("Gain");
    EXPECT_STREQ(gain.attribute("Limit").value(), "1 %");
    EXPECT_STREQ(gain.attribute("RefValRaw").value(), "8 V");
    EXPECT_STREQ(gain.attribute("Old_Gain").value(), "1.000000");
    EXPECT_STREQ(gain.attribute("New_Gain").value(), g.fresh) << g.id;
    EXPECT_STREQ(gain.attribute("Meas_Gain").value(), "0.995025");
  }
  std::vector<std::string> order;
  for (pugi::xml_attribute a : check.child("ID0").child("Gain").attributes()) order.emplace_back(a.name());
  EXPECT_EQ(order, (std::vector<std::string>{"Limit", "RefValRaw", "Old_Gain", "New_Gain", "Meas_Gain"}));

  const auto empty = buildSelfJustageCheckXML(0, -1, {}, "False", "False");
  ASSERT_TRUE(empty);
  EXPECT_STREQ(empty->child("Check").attribute("Passed").value(), "NA");
  EXPECT_FALSE(empty->child("Check").child("ID0"));
  EXPECT_TRUE(empty->child("Check").child("ConPanelTemp"));
}

}  // namespace gain_factors_test
