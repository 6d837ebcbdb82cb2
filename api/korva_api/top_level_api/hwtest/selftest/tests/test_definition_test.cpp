// Reading test cases from their definition elements: what a complete
// definition gives (state, times, Limit, built-in rules), the channel
// variants of a hardware definition, the composite limit of the mode
// checks, and what leaves a test case in SetupError.
#include <gtest/gtest.h>

#include <cmath>
#include <pugixml.hpp>
#include <string>

#include "SelfMeasTestCases.h"
#include "rule_tables.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;

// The property rows are needed because Setting elements inside a definition are checked against
// them while it is read. No boards are presented, since the rules are only collected here and not
// run.
class TestDefinitions : public ::testing::Test {
 protected:
  void SetUp() override { selftest_rows::buildRuleRows(); }

  template <class Test>
  int read(Test& test, const std::string& text) {
    EXPECT_TRUE(document_.load_string(text.c_str())) << text;
    // Loading replaces the former content of the shared document, so nodes of an earlier read are
    // gone. What a test case keeps has to be its own copy.
    return test.readDefinition(document_.first_child());
  }

  pugi::xml_document document_;
};

// The {op} is a mark replaced by hand, not a format argument; the rest is a complete definition
// that can be read as it stands.
constexpr const char* kOffset =
    "<Offset><Operation>{op}</Operation><PreTime Unit='ms'>100</PreTime><MeasTime Unit='ms'>200</MeasTime>"
    "<Limit Unit='mV'>0.5</Limit></Offset>";

std::string offsetWith(const std::string& operation) {
  std::string text = kOffset;
  // The 4 is the length of "{op}". If the mark were missing, replace would throw, as the position
  // found would lie beyond the text.
  return text.replace(text.find("{op}"), 4, operation);
}

TEST_F(TestDefinitions, AMeasuredOffsetGetsItsBuiltInRules) {
  HWChecksAITestTest test(2, 0, 3);
  // The set value comes before the definition, because the built-in range rule takes its text. It
  // appears there as written, "10V" without a blank.
  ASSERT_EQ(test.parseValue("10V"), 0);
  ASSERT_EQ(read(test, offsetWith("Meas")), 0);
  EXPECT_EQ(test.state, kStatePending);
  EXPECT_TRUE(test.isMeas());
  EXPECT_EQ(test.PreTime.Unit, kMs);
  EXPECT_EQ(test.PreTime.Val, 100.0f);
  EXPECT_EQ(test.MeasTime.Val, 200.0f);
  EXPECT_EQ(test.Limit.Unit, kMV);
  EXPECT_EQ(test.Limit.Val, 0.5f);
  // The order is compared along with the content: all inputs are shorted first, then the channel
  // gets its mode, input, range and a zero offset.
  const std::vector<std::tuple<int, std::string, std::string>> expected = {{kRuleAIAll, "InputType", "Short"},
                                                                           {kRuleAI, "Mode", "Calibration"},
                                                                           {kRuleAI, "InputType", "Short"},
                                                                           {kRuleAI, "range", "10V"},
                                                                           {kRuleAI, "inputoffset", "0 V"}};
  std::vector<std::tuple<int, std::string, std::string>> rules;
  for (const HWChecksAITestSetupRule& rule : test.inherentRules) rules.emplace_back(rule.type, rule.item, rule.value);
  EXPECT_EQ(rules, expected);

  // A calculated case has nothing to set up on a channel and so gets no built-in rules. It is also
  // read without a set value, and "calc" is accepted in lower case.
  HWChecksAITestTest calculated(2, 0, 3);
  ASSERT_EQ(read(calculated, offsetWith("calc")), 0);
  EXPECT_TRUE(calculated.isCalc());
  EXPECT_TRUE(calculated.inherentRules.empty());
}

// The test case is for channel 2. A Limit naming that channel wins over one with an empty name,
// whether it stands before or after it; one for another channel is passed over. Case does not
// matter in the name, and a sign before the number is accepted, so 'AI+2' is channel 2. A name
// that is not AI followed by a number, or has a blank after it, spoils the whole definition.
TEST_F(TestDefinitions, ChannelVariantsOfAHardwareDefinition) {
  struct Case {
    const char* limits;
    float limit;  // NaN: SetupError
  } cases[] = {
      {"<Limit ApplicableChannel='AI1' Unit='mV'>1</Limit><Limit ApplicableChannel='AI2' Unit='mV'>2</Limit>", 2},
      {"<Limit ApplicableChannel='AI1' Unit='mV'>1</Limit><Limit ApplicableChannel='ai2' Unit='mV'>2</Limit>"
       "<Limit ApplicableChannel='' Unit='mV'>3</Limit>",
       2},
      {"<Limit ApplicableChannel='' Unit='mV'>3</Limit><Limit ApplicableChannel='AI2' Unit='mV'>2</Limit>", 2},
      {"<Limit ApplicableChannel='' Unit='mV'>3</Limit><Limit ApplicableChannel='AI1' Unit='mV'>1</Limit>", 3},
      {"<Limit ApplicableChannel='AI+2' Unit='mV'>2</Limit>", 2},
      {"<Limit ApplicableChannel='AIx' Unit='mV'>2</Limit>", NAN},
      {"<Limit ApplicableChannel='AI' Unit='mV'>2</Limit>", NAN},
      {"<Limit ApplicableChannel='CH2' Unit='mV'>2</Limit>", NAN},
      {"<Limit ApplicableChannel='AI2 ' Unit='mV'>2</Limit>", NAN},
  };
  for (const Case& c : cases) {
    HWChecksAITestTest test(2, 0, 2);
    const std::string text = std::string(
                                 "<Offset><Operation>Meas</Operation><PreTime Unit='ms'>0</PreTime>"
                                 "<MeasTime Unit='ms'>200</MeasTime>") +
                             c.limits + "</Offset>";
    const int result = read(test, text);
    // NaN marks the expected failure and has to be found with isnan, as a comparison with NaN
    // would be false.
    if (std::isnan(c.limit)) {
      EXPECT_EQ(result, 2) << c.limits;
      EXPECT_EQ(test.state, kStateSetupError) << c.limits;
    } else {
      EXPECT_EQ(result, 0) << c.limits;
      EXPECT_EQ(test.Limit.Val, c.limit) << c.limits;
    }
  }
}

// A definition is taken as a whole or not at all. An unknown child element, kind or operation, a
// Setting for an item that does not exist, a missing part and a Limit with an empty unit each end
// in SetupError. PreTime may be 0 but not negative; MeasTime has to be above 0.
TEST_F(TestDefinitions, DefinitionsThatCannotRun) {
  const char* meas = "<Operation>Meas</Operation>";
  const std::string times = "<PreTime Unit='ms'>100</PreTime><MeasTime Unit='ms'>200</MeasTime>";
  const std::string limit = "<Limit Unit='mV'>0.5</Limit>";
  const std::string cases[] = {
      "<Offset>" + std::string(meas) + times + limit + "<Comment>x</Comment></Offset>",
      "<Gain>" + std::string(meas) + times + "<Limit Unit='%'>0.5</Limit>" +
          "<Setting Type='AcqProp' Path='AcqProp' Item='SampleRate'>100000</Setting></Gain>",
      "<Offset>" + std::string(meas) + times + "<Setting Type='AI' Path='' Item='nothing'>1</Setting>" + limit +
          "</Offset>",
      "<Shunt>" + std::string(meas) + times + limit + "</Shunt>",
      "<Offset>" + times + limit + "</Offset>",
      "<Offset>" + std::string(meas) + limit + "</Offset>",
      "<Offset>" + std::string(meas) + times + "</Offset>",
      "<Offset>" + std::string(meas) + times + "<Limit Unit=''>0.5</Limit></Offset>",
      "<Offset><Operation>Measure</Operation>" + times + limit + "</Offset>",
      // No time to average over, or none that is a number.
      "<Offset>" + std::string(meas) + "<PreTime Unit='ms'>100</PreTime><MeasTime Unit='ms'>0</MeasTime>" + limit +
          "</Offset>",
      "<Offset>" + std::string(meas) + "<PreTime Unit='ms'>100</PreTime><MeasTime Unit='ms'>nan</MeasTime>" + limit +
          "</Offset>",
      "<Offset>" + std::string(meas) + "<PreTime Unit='ms'>-1</PreTime><MeasTime Unit='ms'>200</MeasTime>" + limit +
          "</Offset>",
  };
  for (const std::string& text : cases) {
    HWChecksAITestTest test(2, 0, 0);
    // The set value is valid, so the failure is due to the element and not to a missing range.
    test.parseValue("10 V");
    EXPECT_EQ(read(test, text), 2) << text;
    EXPECT_EQ(test.state, kStateSetupError) << text;
  }
  // An excitation current needs no Limit; an element of format 1 is not read.
  HWChecksAITestTest current(2, 0, 0);
  // Such a case, without a Limit, passes with whatever current is measured when it is evaluated.
  EXPECT_EQ(read(current, "<ExcitationCurrent>" + std::string(meas) + times + "</ExcitationCurrent>"), 0);
  // The first constructor argument is the format of the definition. For format 1 the reader
  // returns 1, not the 2 of an error, and leaves the test case as it was: no state, no Limit.
  HWChecksAITestTest old(1, 0, 0);
  EXPECT_EQ(read(old, offsetWith("Meas")), 1);
  EXPECT_EQ(old.state, kStateNone);
  EXPECT_EQ(old.Limit.Unit, kNone);
}

// The limit is the absolute part plus a percentage of the set value, given in the unit of the
// absolute part. The relative part cannot stand alone, and both numbers must be readable as a
// whole: "0,1" is refused and not taken as 0. A set value in mA cannot be combined with an
// absolute part in mV. The short names Abs and Rel are accepted as well.
TEST_F(TestDefinitions, TheCompositeLimitOfTheModeChecks) {
  struct Case {
    const char* kind;
    const char* set;
    const char* limit;
    int result;
    // Used for the cases that succeed; where reading fails, the Limit is not looked at.
    VALUEUNIT expected = {0, kNone};
  } cases[] = {
      // 1 % of 4 mA plus 5 mA.
      {"ExcitationCurrent", "4 mA", "<LimitAbs Unit='mA'>5</LimitAbs><LimitRel Unit='%'>1</LimitRel>", 0, {5.04f, kMA}},
      // 0.1 % of 10 V = 10 mV, plus 5 mV: in the unit of abs.
      {"ExcitationVoltage", "10 V", "<LimitAbs Unit='mV'>5</LimitAbs><LimitRel Unit='%'>0.1</LimitRel>", 0, {15, kMV}},
      {"ExcitationVoltage", "10 V", "<Abs Unit='V'>0.01</Abs><Rel Unit='%'>0.1</Rel>", 0, {0.02f, kV}},
      {"ExcitationVoltage", "10 V", "<LimitRel Unit='%'>0.1</LimitRel>", 2},
      {"ExcitationVoltage", "10 V", "<LimitAbs Unit='mV'>five</LimitAbs>", 2},
      {"ExcitationVoltage", "10 V", "<LimitAbs Unit='mV'>5</LimitAbs><LimitRel Unit='%'>0,1</LimitRel>", 2},
      {"ExcitationVoltage", "10 mA", "<LimitAbs Unit='mV'>5</LimitAbs><LimitRel Unit='%'>0.1</LimitRel>", 2},
  };
  for (const Case& c : cases) {
    ModeChecksAITestTest test(2, 0, 0);
    // Must precede the read, since the percentage is taken from this value: 1 % of 4 mA is 0.04
    // mA, which with 5 mA makes 5.04 mA.
    ASSERT_EQ(test.parseValue(c.set), 0);
    const std::string text = std::string("<") + c.kind + "><Operation>Meas</Operation><PreTime Unit='ms'>1</PreTime>" +
                             "<MeasTime Unit='ms'>2</MeasTime><Limit>" + c.limit + "</Limit></" + c.kind + ">";
    EXPECT_EQ(read(test, text), c.result) << c.limit;
    if (c.result != 0) continue;
    EXPECT_EQ(test.Limit.Unit, c.expected.Unit) << c.limit;
    EXPECT_NEAR(test.Limit.Val, c.expected.Val, 1e-5f) << c.limit;
    ASSERT_EQ(test.inherentRules.size(), 1u);
  }
}

// The reference of a mode gain comes from the definition itself, through a Setting for the Value
// of the analog reference, here 2.5 V.
TEST_F(TestDefinitions, AModeGainNeedsItsReference) {
  const std::string body =
      "<Operation>Meas</Operation><PreTime Unit='ms'>1</PreTime><MeasTime Unit='ms'>2</MeasTime>"
      "<Limit Unit='%'>0.5</Limit>";
  ModeChecksAITestTest without(2, 0, 0);
  EXPECT_EQ(read(without, "<Gain>" + body + "</Gain>"), 2);
  EXPECT_EQ(without.state, kStateSetupError);
  ModeChecksAITestTest with(2, 0, 0);
  with.parseValue("5 V");
  EXPECT_EQ(read(with, "<Gain>" + body + "<Setting Type='ARef' Path='' Item='Value'>2.5 V</Setting></Gain>"), 0);
  ASSERT_EQ(with.inherentRules.size(), 6u);
  // The position is checked and not just the presence: the rule for the reference's mode has to be
  // the last of the six built-in ones.
  EXPECT_EQ(with.inherentRules.back().type, kRuleARef);
  EXPECT_EQ(with.inherentRules.back().value, "RefPosOutDis");
}

// Names of values are compared with case, and a value without a unit is refused. A refused call
// changes nothing, so PreTime has no unit until the third call succeeds.
TEST_F(TestDefinitions, ValuesAndTheirUnits) {
  HWChecksAITestTest test(2, 0, 0);
  EXPECT_EQ(test.setDefinitionValue("pretime", "100", "ms"), 2);
  EXPECT_EQ(test.setDefinitionValue("PreTime", "100", ""), 2);
  EXPECT_EQ(test.PreTime.Unit, kNone);
  EXPECT_EQ(test.setDefinitionValue("PreTime", "100", "ms"), 0);
  EXPECT_EQ(test.PreTime.Val, 100.0f);
  EXPECT_EQ(test.parseValue("10 V"), 0);
  // A text that cannot be read leaves the former set value whole, both its text and its number
  // with unit.
  EXPECT_EQ(test.parseValue("ten V"), 2);
  EXPECT_EQ(test.setValueText, "10 V");
  EXPECT_EQ(test.setValue.Unit, kV);
}

}  // namespace
