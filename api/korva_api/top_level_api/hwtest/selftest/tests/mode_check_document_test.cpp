// The mode checks' channel result document: the groups a channel's test
// cases form, what each member shows and the verdicts.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ModeChecksAI.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;

struct CaseRow {
  int kind;
  VALUEUNIT setValue;
  int state;
};

// The channel's groups as "ID0[Device=..]:Gain,Offset" lines.
std::string groupsOf(const pugi::xml_node& check) {
  std::string out;
  for (const pugi::xml_node group : check.children()) {
    const std::string name = group.name();
    if (name.rfind("ID", 0) != 0) continue;
    out += name + "[" + group.attribute("Device").value() + "]:";
    for (const pugi::xml_node member : group.children()) out += std::string(member.name()) + ",";
    out += " ";
  }
  return out;
}

std::shared_ptr<pugi::xml_document> build(std::vector<ModeChecksAITestTest>& cases, const std::vector<CaseRow>& rows,
                                          int channel = 0) {
  for (const CaseRow& s : rows) {
    ModeChecksAITestTest test(2, 0, channel);
    test.kind = s.kind;
    test.setValue = s.setValue;
    test.setValueText = valueUnitToText(s.setValue);
    test.state = s.state;
    test.operation = kOperationMeas;
    cases.push_back(test);
  }
  std::vector<ModeChecksAITestTest*> pointers;
  for (ModeChecksAITestTest& c : cases) pointers.push_back(&c);
  return buildModeCheckChannelXML(0, channel, pointers, "24.5", "False");
}

TEST(ModeCheckDocument, AChannelWithoutCasesHasNoGroup) {
  std::vector<ModeChecksAITestTest> cases;
  const auto doc = build(cases, {}, 5);
  ASSERT_TRUE(doc);
  const pugi::xml_node check = doc->document_element();
  EXPECT_STREQ(check.name(), "Check");
  std::vector<std::string> attributes;
  for (const pugi::xml_attribute a : check.attributes()) attributes.push_back(std::string(a.name()) + "=" + a.value());
  EXPECT_EQ(attributes, (std::vector<std::string>{"Target=AI5", "Type=Mode Check", "Passed=NA Check"}));
  std::vector<std::string> children;
  for (const pugi::xml_node c : check.children()) children.push_back(c.name());
  EXPECT_EQ(children, (std::vector<std::string>{"Date", "Time", "BaseBoardTemp", "ConPanelTemp"}));
  EXPECT_STREQ(check.child("BaseBoardTemp").text().get(), "24.5");
  EXPECT_STREQ(check.child("ConPanelTemp").text().get(), "False");
}

TEST(ModeCheckDocument, CasesGroupByFamilyAndSetValue) {
  struct Case {
    const char* what;
    std::vector<CaseRow> rows;
    const char* groups;
    const char* passed;
  };
  // clang-format off
  const Case cases[] = {
      {"offset then gain", {{kModeOffset, {10, kV}, kStateTrue}, {kModeGain, {10, kV}, kStateOverLimit}},
       "ID0[ADC]:Offset,Gain, ", "OverLimit"},
      {"a lone gain", {{kModeGain, {2, kV}, kStateTrue}}, "ID0[ADC]:Gain,Offset, ", "True"},
      {"one value in two units", {{kModeGain, {10, kV}, kStateTrue}, {kModeGain, {10000, kMV}, kStateTrue}},
       "ID0[ADC]:Gain,Gain,Offset, ", "True"},
      {"two families", {{kModeGain, {10, kV}, kStateTrue}, {kModeExcitationVoltage, {10, kV}, kStateTrue}},
       "ID0[ADC]:Gain,Offset, ID1[Excitation]:ExcitationVoltage, ", "True"},
      {"excitation and completion voltage",
       {{kModeExcitationVoltage, {5, kV}, kStateTrue}, {kModeCompletionVoltage, {5, kV}, kStateNA}},
       "ID0[Excitation]:ExcitationVoltage, ID1[CompletionVoltage]:CompletionVoltage, ", "NA"},
      {"completion voltage and line resistance",
       {{kModeCompletionVoltage, {5, kV}, kStateTrue}, {kModeLineResistance, {5, kV}, kStateTrue}},
       "ID0[LineResistance]:CompletionVoltage,LineResistance, ", "True"},
      {"a case left running", {{kModeGain, {10, kV}, kStateRunning}, {kModeOffset, {10, kV}, kStateTrue}},
       "ID0[ADC]:Gain,Offset, ", "SetupError"},
      {"false stays worst", {{kModeGain, {10, kV}, kStatePending}, {kModeOffset, {10, kV}, kStateFalse}},
       "ID0[ADC]:Gain,Offset, ", "False"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ModeChecksAITestTest> tests;
    const auto doc = build(tests, c.rows);
    ASSERT_TRUE(doc);
    const pugi::xml_node check = doc->document_element();
    EXPECT_EQ(groupsOf(check), c.groups);
    EXPECT_STREQ(check.attribute("Passed").value(), c.passed);
    for (const ModeChecksAITestTest& t : tests) EXPECT_GT(t.state, kStateRunning);
  }
}

TEST(ModeCheckDocument, MembersShowTheirValues) {
  std::vector<ModeChecksAITestTest> tests;
  std::vector<CaseRow> rows{{kModeGain, {2, kV}, kStateTrue},
                            {kModeCompletionVoltage, {5, kV}, kStateTrue},
                            {kModeLineResistance, {5, kV}, kStateTrue},
                            {kModeLineResistance, {5, kV}, kStateTrue}};
  for (const CaseRow& s : rows) {
    ModeChecksAITestTest t(2, 0, 0);
    t.kind = s.kind;
    t.setValue = s.setValue;
    t.setValueText = valueUnitToText(s.setValue);
    t.state = s.state;
    tests.push_back(t);
  }
  tests[0].rangeText = "2 V";
  tests[0].Limit = {0.5f, kPercent};
  tests[0].rawValue = {2.002f, kV};
  tests[0].referenceValue = {2, kV};
  tests[0].resultValue = {0.1f, kPercent};
  tests[0].MeasTime = {100, kMs};
  tests[1].rawValue = {2.5f, kV};  // no limit: the value shows "NA"
  tests[2].setMeasuredCurrent({2.0f / 350.0f, kA});
  tests[2].Limit = {1, kPercent};
  tests[2].resultValue = {1, kOhm};
  std::vector<ModeChecksAITestTest*> pointers;
  for (ModeChecksAITestTest& t : tests) pointers.push_back(&t);
  const auto doc = buildModeCheckChannelXML(0, 0, pointers, "", "");
  ASSERT_TRUE(doc);
  const pugi::xml_node check = doc->document_element();

  const pugi::xml_node adc = check.child("ID0");
  std::vector<std::string> attributes;
  for (const pugi::xml_attribute a : adc.attributes()) attributes.push_back(a.name());
  EXPECT_EQ(attributes, (std::vector<std::string>{"Device", "HWRange", "Range", "Passed"}));
  EXPECT_EQ(std::string(adc.attribute("HWRange").value()), valueUnitToText({2, kV}));
  EXPECT_STREQ(adc.attribute("Range").value(), "2 V");
  const pugi::xml_node gain = adc.child("Gain");
  attributes.clear();
  for (const pugi::xml_attribute a : gain.attributes()) attributes.push_back(a.name());
  EXPECT_EQ(attributes, (std::vector<std::string>{"Limit", "RawMeas", "RefValRaw", "Unit", "Averaging"}));
  EXPECT_EQ(std::string(gain.attribute("Limit").value()), valueUnitToText({0.5f, kPercent}));
  EXPECT_EQ(std::string(gain.attribute("RawMeas").value()), valueUnitToText({2.002f, kV}));
  EXPECT_EQ(std::string(gain.attribute("Unit").value()), unitName(kPercent));
  EXPECT_EQ(std::string(gain.text().get()), valueUnitToText({0.1f, kPercent}));
  EXPECT_STREQ(adc.child("Offset").text().get(), "NA");

  const pugi::xml_node bridge = check.child("ID1");
  EXPECT_STREQ(bridge.attribute("Device").value(), "LineResistance");
  EXPECT_EQ(std::string(bridge.attribute("Excitation").value()), valueUnitToText({5, kV}));
  const pugi::xml_node completion = bridge.child("CompletionVoltage");
  EXPECT_STREQ(completion.attribute("Limit").value(), "NA");
  EXPECT_STREQ(completion.attribute("Unit").value(), "NA");
  EXPECT_STREQ(completion.text().get(), "NA");
  EXPECT_EQ(std::string(completion.attribute("RawMeas").value()), valueUnitToText({2.5f, kV}));
  EXPECT_FALSE(completion.attribute("MeasuredCurrent"));
  const pugi::xml_node line = bridge.child("LineResistance");
  // 2 / 350 = 0.005714285..., six significant digits.
  EXPECT_STREQ(line.attribute("MeasuredCurrent").value(), "0.00571429 A");
  EXPECT_STREQ(line.next_sibling("LineResistance").attribute("MeasuredCurrent").value(), "NA");
}

}  // namespace
