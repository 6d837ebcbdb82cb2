// The offset compensation measurement's per-channel "Check" document, built
// from hand-made cases evaluated the way a run evaluates them.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "OffsetCompensationMeasurement.h"
#include "SelfTestAI.h"
#include "ValueUnit.h"

// Named: the unity build joins this file with the other result tests.
namespace offset_check {
namespace {

constexpr std::uint32_t kVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kMillivolt = makeUnitCode(UNITKIND_VOLTAGE, -3);

struct CaseRow {
  const char* range;
  VALUEUNIT limit;
  // Measured when it has a unit; the case is left Running otherwise.
  VALUEUNIT measured;
  int kind = kHwOffsetCompensation;
};

std::vector<std::string> childNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_node child : node.children()) names.emplace_back(child.name());
  return names;
}

class OffsetCompensationCheck : public ::testing::Test {
 protected:
  pugi::xml_node build(const std::vector<CaseRow>& rows) {
    tests.clear();
    tests.reserve(rows.size());
    for (const CaseRow& row : rows) {
      HWChecksAITestTest& test = tests.emplace_back(2, 0, 5);
      test.kind = row.kind;
      test.operation = kOperationMeas;
      EXPECT_EQ(test.parseValue(row.range), 0);
      test.Limit = row.limit;
      test.state = kStateRunning;
      if (row.measured.Unit != UNIT_NONE) test.setMeasuredValue(row.measured);
    }
    std::vector<HWChecksAITestTest*> pointers;
    for (HWChecksAITestTest& test : tests) pointers.push_back(&test);
    document = buildOffsetCompensationCheckXML(5, -1, pointers);
    EXPECT_TRUE(document);
    return document ? document->document_element() : pugi::xml_node();
  }

  std::vector<HWChecksAITestTest> tests;
  std::shared_ptr<pugi::xml_document> document;
};

// The absolute value is held against the limit in the base unit.
TEST_F(OffsetCompensationCheck, TheMeasuredValueAgainstTheLimit) {
  const struct {
    VALUEUNIT limit;
    VALUEUNIT measured;
    const char* passed;
    const char* limitText;
    const char* valueText;
  } cases[] = {
      {{5.0f, kMillivolt}, {-0.004f, kVolt}, "True", "5 mV", "-0.004 V"},
      {{0.003f, kVolt}, {-0.004f, kVolt}, "OverLimit", "0.003 V", "-0.004 V"},
      {{3.0f, kMillivolt}, {0.004f, kVolt}, "OverLimit", "3 mV", "0.004 V"},
      {{5.0f, kMillivolt}, {0.0f, kVolt}, "True", "5 mV", "0 V"},
  };
  for (const auto& c : cases) {
    const pugi::xml_node check = build({{"10 V", c.limit, c.measured}});
    SCOPED_TRACE(c.valueText + std::string(" against ") + c.limitText);
    EXPECT_STREQ(check.name(), "Check");
    EXPECT_STREQ(check.attribute("Target").value(), "AI5");
    EXPECT_STREQ(check.attribute("Type").value(), "OffsetCompensation");
    EXPECT_STREQ(check.attribute("Passed").value(), c.passed);
    EXPECT_EQ(childNames(check), (std::vector<std::string>{"Date", "Time", "ID0"}));
    const pugi::xml_node entry = check.child("ID0");
    EXPECT_STREQ(entry.attribute("Device").value(), "ADC");
    EXPECT_STREQ(entry.attribute("Range").value(), "10 V");
    EXPECT_STREQ(entry.attribute("Passed").value(), c.passed);
    EXPECT_EQ(childNames(entry), std::vector<std::string>{"OffsetCompensation"});
    const pugi::xml_node value = entry.child("OffsetCompensation");
    EXPECT_STREQ(value.attribute("Limit").value(), c.limitText);
    EXPECT_STREQ(value.child_value(), c.valueText);
  }
}

// Anything but exactly one offset compensation case says nothing about the
// channel's offset: the check keeps its date and time only.
TEST_F(OffsetCompensationCheck, OnlyOneOffsetCompensationCaseGivesAnEntry) {
  const VALUEUNIT limit{5.0f, kMillivolt};
  const VALUEUNIT measured{0.001f, kVolt};
  const std::vector<std::vector<CaseRow>> tables = {
      {{"10 V", limit, measured}, {"10 V", limit, measured}},
      {{"10 V", limit, measured}, {"1 V", limit, measured}},
      {{"10 V", limit, measured, kHwOffset}},
  };
  for (const auto& table : tables) {
    const pugi::xml_node check = build(table);
    EXPECT_EQ(childNames(check), (std::vector<std::string>{"Date", "Time"})) << table.size() << " cases";
    EXPECT_STREQ(check.attribute("Passed").value(), "True");
  }
}

TEST_F(OffsetCompensationCheck, ACaseLeftRunningEndsSetupErrorWithoutValue) {
  const pugi::xml_node check = build({{"10 V", {5.0f, kMillivolt}, kNoValue}});
  EXPECT_EQ(tests[0].state, kStateSetupError);
  EXPECT_STREQ(check.attribute("Passed").value(), "SetupError");
  const pugi::xml_node entry = check.child("ID0");
  EXPECT_STREQ(entry.attribute("Passed").value(), "SetupError");
  EXPECT_FALSE(entry.child("OffsetCompensation"));
}

}  // namespace
}  // namespace offset_check
