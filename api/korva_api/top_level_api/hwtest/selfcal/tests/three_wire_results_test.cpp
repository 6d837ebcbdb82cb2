// The three-wire measurement's result texts and a channel's "Check"
// document, built from hand-made cases.
#include <gtest/gtest.h>

#include <clocale>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SelfTestAI.h"
#include "ThreeWireOffsetMeasurement.h"
#include "ThreeWireResults.h"
#include "ValueUnit.h"

namespace {

// The second argument is the power of ten of the unit, so -3 gives milli, -6 micro and 3 kilo, and
// 0 the plain unit.
constexpr std::uint32_t kMilliampere = makeUnitCode(UNITKIND_CURRENT, -3);
constexpr std::uint32_t kMicroampere = makeUnitCode(UNITKIND_CURRENT, -6);
constexpr std::uint32_t kAmpere = makeUnitCode(UNITKIND_CURRENT, 0);
constexpr std::uint32_t kVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kOhm = makeUnitCode(UNITKIND_RESISTANCE, 0);
constexpr std::uint32_t kMilliohm = makeUnitCode(UNITKIND_RESISTANCE, -3);
constexpr std::uint32_t kKiloohm = makeUnitCode(UNITKIND_RESISTANCE, 3);

// Fails the build if the packing changes: the kind fills the upper half of the code and the
// exponent the lower one, where 0 stays 0 and -3 becomes 0x1003.
static_assert(kMilliampere == 0x00021003 && kOhm == 0x00030000, "the codes the entries are written in");

// A text written with a decimal comma would not read back.
class CommaLocale {
 public:
  // Asking with a null name only reads the current locale. The first name the system accepts wins;
  // with none of them installed the locale stays as it was and the tests run in that one.
  CommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    previous_ = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
      if (std::setlocale(LC_ALL, name)) return;
  }
  // The locale belongs to the whole process, so it must be put back before later tests format or
  // parse numbers.
  ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

 private:
  // A copy, because a later setlocale call may overwrite the string the earlier one returned.
  std::string previous_;
};

// Excitations are scaled to milliampere, so 1500 uA reads "1.5", and another kind of unit gives an
// empty text. Resistances are scaled to Ohm with six decimals, so 0.25 kOhm reads "250.000000",
// but another kind gives "0.000000" and not an empty text.
TEST(ThreeWireTexts, ExcitationAndResistance) {
  const CommaLocale locale;
  const struct {
    VALUEUNIT excitation;
    const char* text;
  } excitations[] = {
      {{1.0f, kMilliampere}, "1"},
      {{0.5f, kMilliampere}, "0.5"},
      {{1500.0f, kMicroampere}, "1.5"},
      {{0.01f, kAmpere}, "10"},
      {{2.0f, kVolt}, ""},
      {{1.0f, UNIT_NONE}, ""},
      {{0.1f, kMilliampere}, "0.100000001"},  // the float's nine digits
  };
  for (const auto& c : excitations)
    EXPECT_EQ(korva_threewire::excitationText(c.excitation), c.text) << valueUnitTraceText(c.excitation);
  const struct {
    VALUEUNIT resistance;
    const char* text;
  } resistances[] = {
      {{12.5f, kOhm}, "12.500000"},
      {{12500.0f, kMilliohm}, "12.500000"},
      {{0.25f, kKiloohm}, "250.000000"},
      {{12.5f, kVolt}, "0.000000"},
  };
  for (const auto& c : resistances)
    EXPECT_EQ(korva_threewire::resistanceText(c.resistance), c.text) << valueUnitTraceText(c.resistance);
}

// A rate is a positive number, alone or followed by "Hz" with or without a space. Zero, negative
// and "nan" texts are refused, as are other units and a decimal comma, even under a locale that
// uses one.
TEST(ThreeWireTexts, SampleRate) {
  const CommaLocale locale;
  const struct {
    const char* text;
    bool read;
    float rate;
  } cases[] = {
      {"30000", true, 30000.0f},  {"30000 Hz", true, 30000.0f}, {"2500.5Hz", true, 2500.5f}, {"1e4", true, 10000.0f},
      {"", false, 0.0f},          {"abc", false, 0.0f},         {"0", false, 0.0f},          {"-5", false, 0.0f},
      {"30000 kHz", false, 0.0f}, {"nan", false, 0.0f},         {"30000,5", false, 0.0f},
  };
  for (const auto& c : cases) {
    // No row expects -1, so a parse that reports success without storing a rate is noticed. What a
    // refused text leaves in the rate is not checked.
    float rate = -1.0f;
    EXPECT_EQ(parseSampleRate(c.text, rate), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(rate, c.rate) << c.text;
    }
  }
}

struct CaseRow {
  const char* range;
  int state;
  VALUEUNIT excitation;
  int kind = kHwLineResistance;
};

constexpr VALUEUNIT k1mA{1.0f, kMilliampere};
constexpr VALUEUNIT kHalfmA{0.5f, kMilliampere};

class ThreeWireCheck : public ::testing::Test {
 protected:
  // Returns a handle into the tree that the document member owns, so a node is valid only until
  // the next build. The checks in here are EXPECT ones because gtest's ASSERT macros need a
  // function returning void.
  pugi::xml_node build(const std::vector<CaseRow>& rows) {
    tests.clear();
    tests.reserve(rows.size());
    for (const CaseRow& row : rows) {
      HWChecksAITestTest& test = tests.emplace_back(2, 0, 3);
      test.kind = row.kind;
      test.operation = kOperationMeas;
      EXPECT_EQ(test.parseValue(row.range), 0);
      // The state is taken from the row and not worked out from limit and result: an OverLimit row
      // carries 12.5 Ohm against 50 Ohm just like a passed one.
      test.state = row.state;
      test.Limit = {50.0f, kOhm};
      test.auxiliaryValue = row.excitation;
      test.resultValue = {12.5f, kOhm};
    }
    // The addresses are collected only once the vector is full, since growing it could move the
    // cases.
    std::vector<HWChecksAITestTest*> pointers;
    for (HWChecksAITestTest& test : tests) pointers.push_back(&test);
    // The base board's temperature goes in before the connection panel's, while the document lists
    // them the other way round.
    document = korva_threewire::buildThreeWireCheckXML(3, -1, pointers, "31.5", "29.25");
    EXPECT_TRUE(document);
    return document ? document->document_element() : pugi::xml_node();
  }

  // Names come in document order, so comparing the lists checks the order as well as the set. A
  // null node gives an empty list.
  static std::vector<std::string> childNames(const pugi::xml_node& node) {
    std::vector<std::string> names;
    for (const pugi::xml_node child : node.children()) names.emplace_back(child.name());
    return names;
  }
  static std::vector<std::string> attributeNames(const pugi::xml_node& node) {
    std::vector<std::string> names;
    for (const pugi::xml_attribute attribute : node.attributes()) names.emplace_back(attribute.name());
    return names;
  }

  // Kept after the build because building can change the cases, and a test reads their state and
  // error value afterwards.
  std::vector<HWChecksAITestTest> tests;
  std::shared_ptr<pugi::xml_document> document;
};

// Cases with the same range text share one ID element, with one child per case in the order of the
// list.
TEST_F(ThreeWireCheck, TwoPassedCasesOfOneRange) {
  const pugi::xml_node check = build({{"10 V", kStateTrue, k1mA}, {"10 V", kStateTrue, kHalfmA}});
  EXPECT_EQ(attributeNames(check), (std::vector<std::string>{"Target", "Type", "Passed"}));
  EXPECT_STREQ(check.attribute("Target").value(), "AI3");
  EXPECT_STREQ(check.attribute("Type").value(), "ThreeWireInternalLineResistance");
  EXPECT_STREQ(check.attribute("Passed").value(), "True");
  EXPECT_EQ(childNames(check), (std::vector<std::string>{"Date", "Time", "ConPanelTemp", "BaseBoardTemp", "ID0"}));
  EXPECT_STREQ(check.child_value("ConPanelTemp"), "29.25");
  EXPECT_STREQ(check.child_value("BaseBoardTemp"), "31.5");
  const pugi::xml_node entry = check.child("ID0");
  EXPECT_EQ(attributeNames(entry), (std::vector<std::string>{"Device", "Range", "Passed"}));
  EXPECT_STREQ(entry.attribute("Device").value(), "ADC");
  EXPECT_STREQ(entry.attribute("Range").value(), "10 V");
  EXPECT_STREQ(entry.attribute("Passed").value(), "True");
  const char* excitations[] = {"1 mA", "0.5 mA"};
  int n = 0;
  for (const pugi::xml_node item : entry.children("ThreeWireInternalLineResistance")) {
    // Stops before a third child would index past the two expected texts; the count after the loop
    // catches too few children, which the loop alone would let pass.
    ASSERT_LT(n, 2);
    EXPECT_EQ(attributeNames(item), (std::vector<std::string>{"Limit", "Excitation"}));
    EXPECT_STREQ(item.attribute("Limit").value(), "50 Ohm");
    EXPECT_STREQ(item.attribute("Excitation").value(), excitations[n++]);
    EXPECT_STREQ(item.child_value(), "12.5 Ohm");
  }
  EXPECT_EQ(n, 2);
}

// Compared as text, "10 V" sorts before "2 V" because '1' is less than '2', although the 2 V case
// comes first in the list. One case over its limit decides the verdict of the whole check, while
// the other range's entry stays "True".
TEST_F(ThreeWireCheck, EntriesFollowTheRangeTextsInByteOrder) {
  const pugi::xml_node check = build({{"2 V", kStateOverLimit, k1mA}, {"10 V", kStateTrue, kHalfmA}});
  EXPECT_STREQ(check.attribute("Passed").value(), "OverLimit");
  EXPECT_STREQ(check.child("ID0").attribute("Range").value(), "10 V");
  EXPECT_STREQ(check.child("ID0").attribute("Passed").value(), "True");
  EXPECT_STREQ(check.child("ID1").attribute("Range").value(), "2 V");
  EXPECT_STREQ(check.child("ID1").attribute("Passed").value(), "OverLimit");
  EXPECT_STREQ(check.child("ID1").child("ThreeWireInternalLineResistance").attribute("Excitation").value(), "1 mA");
}

// The count runs over the channel's line-resistance cases: three, one, or one beside an offset
// case leave only the date, time and temperature elements.
TEST_F(ThreeWireCheck, OnlyTwoLineResistanceCasesGiveEntries) {
  const std::vector<std::vector<CaseRow>> tables = {
      {{"10 V", kStateTrue, k1mA}, {"10 V", kStateTrue, kHalfmA}, {"10 V", kStateTrue, k1mA}},
      {{"10 V", kStateTrue, k1mA}},
      {{"10 V", kStateTrue, k1mA}, {"10 V", kStateTrue, k1mA, kHwOffset}},
  };
  for (const auto& table : tables) {
    const pugi::xml_node check = build(table);
    EXPECT_EQ(childNames(check), (std::vector<std::string>{"Date", "Time", "ConPanelTemp", "BaseBoardTemp"}))
        << table.size() << " cases";
  }
}

// The element of the case whose excitation is no current keeps only its
// Limit, and nothing is written after it.
TEST_F(ThreeWireCheck, AnExcitationInVoltsCutsTheEntryShort) {
  // The volts case stands first on purpose: the single child expected below shows that the valid
  // 0.5 mA case after it was dropped too.
  const pugi::xml_node check = build({{"10 V", kStateTrue, {2.0f, kVolt}}, {"10 V", kStateTrue, kHalfmA}});
  const pugi::xml_node entry = check.child("ID0");
  ASSERT_TRUE(entry);
  std::vector<std::string> items;
  for (const pugi::xml_node item : entry.children()) {
    EXPECT_EQ(attributeNames(item), std::vector<std::string>{"Limit"});
    EXPECT_STREQ(item.child_value(), "");
    items.emplace_back(item.name());
  }
  EXPECT_EQ(items, std::vector<std::string>{"ThreeWireInternalLineResistance"});
}

// Unfinished cases end SetupError; a case that never measured has no
// element.
TEST_F(ThreeWireCheck, ACaseLeftRunningEndsSetupError) {
  // The running case still counts as one of the two, so ID0 is made, but only the passed case gets
  // a child. Its SetupError outweighs the other's True in both the entry and the check.
  const pugi::xml_node check = build({{"10 V", kStateTrue, k1mA}, {"10 V", kStateRunning, kHalfmA}});
  EXPECT_EQ(tests[1].state, kStateSetupError);
  EXPECT_EQ(tests[1].getErrorValue(), -1);
  EXPECT_STREQ(check.attribute("Passed").value(), "SetupError");
  EXPECT_STREQ(check.child("ID0").attribute("Passed").value(), "SetupError");
  EXPECT_EQ(childNames(check.child("ID0")), std::vector<std::string>{"ThreeWireInternalLineResistance"});
}

TEST(ThreeWireResultStateText, NeverRunIsNA) {
  EXPECT_EQ(korva_threewire::resultStateText(kStateNone), "NA");
  EXPECT_EQ(korva_threewire::resultStateText(kStateTrue), "True");
  EXPECT_EQ(korva_threewire::resultStateText(kStateSetupError), "SetupError");
}

}  // namespace
