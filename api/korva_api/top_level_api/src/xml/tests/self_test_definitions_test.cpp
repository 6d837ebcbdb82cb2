// Test definition look-ups and the check point edits of the mode checks.
#include <gtest/gtest.h>

#include "ApiLog.h"
#include "SelfTestDefinitions.h"
#include "korva_test/captured_dev_log.h"
#include "xpugi/serialize.h"

namespace {

// The tests here cover look-ups that find a definition node and report its version, and edits that
// rename or rewrite check points by unit. The look-ups read this constant document, and version
// starts at 42 so that an output left alone can be told from one that was written. The edits run
// one after another on a single document, so each expectation builds on the calls before it.
constexpr const char* kSelfTestDocument =
    "<Tests><Variable>"
    "<HardwareCheck Target='AI' TestType='Gain' Tag='gain'/>"
    "<HardwareCheck Target='AI' TestType='Lead' Version=' 3' Tag='lead'/>"
    "<HardwareCheck Target='AI' TestType='Quiet' Version='3 ' Tag='quiet'/>"
    "<HardwareCheck Target='AI' TestType=\"it's &quot;odd&quot;\" Version='7' Tag='odd'/>"
    "<OffsetCompensationMeasurement Tag='offset'/>"
    "<GainSelfJustage Version='-2' Tag='justage'/>"
    "</Variable></Tests>";

TEST(SelfTestDefinitionLookups, VersionsPerLookup) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(kSelfTestDocument));
  const pugi::xml_node tests = document.document_element();
  // A missing Version gives 0 here, a leading blank (' 3') gives -1, and a trailing blank ('3 ')
  // still gives 3. With no matching TestType the returned node is empty, its Tag reads as "", and
  // version keeps its 42.
  const struct {
    const char* testType;
    const char* tag;
    int version;
  } hardwareChecks[] = {
      {"Gain", "gain", 0}, {"Lead", "lead", -1}, {"Quiet", "quiet", 3}, {"it's \"odd\"", "odd", 7}, {"None", "", 42},
  };
  for (const auto& c : hardwareChecks) {
    int version = 42;
    EXPECT_STREQ(GetHardwareCheckNode(tests, version, c.testType).attribute("Tag").value(), c.tag) << c.testType;
    EXPECT_EQ(version, c.version) << c.testType;
  }
  int version = 42;
  EXPECT_STREQ(GetGainSelfJustageNode(tests, version).attribute("Tag").value(), "justage");
  EXPECT_EQ(version, -2);
  version = 42;
  // Unlike the hardware check without a Version, which gives 0, this element without one gives -1.
  // The version pointer may also be left out, as the call below does.
  EXPECT_STREQ(GetOffsetCompensationNode(tests, &version).attribute("Tag").value(), "offset");
  EXPECT_EQ(version, -1);
  EXPECT_TRUE(GetOffsetCompensationNode(tests));
  version = 42;
  EXPECT_FALSE(GetThreeWireLineResistanceNode(tests, &version));
  EXPECT_EQ(version, 42);
  EXPECT_FALSE(GetGainSelfJustageNode(pugi::xml_node(), version));
}

TEST(SelfTestCheckpointEdits, InvalidateSetAndRestore) {
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<D>"
                           "<Checkpoint Range='1' Unit=' mA ' Excitation='1'/>"
                           "<Checkpoint Range='2' Unit='mA' Excitation='1'/>"
                           "<Checkpoint Range='3' Unit='MA' Excitation='1'/>"
                           "<Checkpoint Range='4' Unit='mV' Excitation='1'/>"
                           "<Checkpoint Range='5' Unit='Ohm' Excitation='1'/>"
                           "<Checkpoint Range='6' Unit='V'/>"
                           "</D>"));
  pugi::xml_node definition = document.document_element();
  const std::map<std::string, std::string> units{{"AI0", "mA"}};
  // Units compare trimmed but case-sensitively: ' mA ' and 'mA' become Invalid, 'MA' stays. A
  // channel that is not in the map, such as AI9, changes nothing.
  InvalidateCheckpointByUnit(definition, units, "AI0");
  InvalidateCheckpointByUnit(definition, units, "AI9");
  // "5 V" is split into value and unit, so the mV check point ends with Unit V and Excitation 5.
  // The Ohm one and the V one without an Excitation attribute stay as they were.
  SetCheckpointExcitation(definition, {{"AI0", "5 V"}}, "AI0");
  EXPECT_EQ(xpugi::toString(definition, false),
            "<D><Invalid Range=\"1\" Unit=\" mA \" Excitation=\"1\"/>"
            "<Invalid Range=\"2\" Unit=\"mA\" Excitation=\"1\"/>"
            "<Checkpoint Range=\"3\" Unit=\"MA\" Excitation=\"1\"/>"
            "<Checkpoint Range=\"4\" Unit=\"V\" Excitation=\"5\"/>"
            "<Checkpoint Range=\"5\" Unit=\"Ohm\" Excitation=\"1\"/>"
            "<Checkpoint Range=\"6\" Unit=\"V\"/></D>");
  // Restoring goes by the element name Invalid, with no unit or channel given, so it brings back
  // both renamed check points.
  RestoreInvalidCheckpoints(definition);
  EXPECT_STREQ(definition.first_child().name(), "Checkpoint");
  EXPECT_STREQ(definition.first_child().next_sibling().name(), "Checkpoint");

  // A value without unit changes nothing and says why.
  korva_test::CapturedDevLog log(LogOnError);
  const std::string before = xpugi::toString(definition, false);
  EXPECT_NO_THROW(SetCheckpointExcitation(definition, {{"AI0", "5"}}, "AI0"));
  EXPECT_EQ(xpugi::toString(definition, false), before);
  EXPECT_NE(log.all().find("has no unit"), std::string::npos) << log.all();
}

}  // namespace
