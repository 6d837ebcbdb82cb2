// Fuzzes the self-measurement test definitions of the board descriptions:
// every element of the document read as a hardware-check and as a
// mode-check test case (at a set value from its "Set" attribute) and as a
// setup rule, and a test case read evaluated on a measured value from its
// "Meas" attribute; each element read as a hardware-check definition of a
// channel whose cases, measured or calculated, then give the channel's
// result document. The rules meet a few property rows, so that the items
// they may reach are read too.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <type_traits>

#include "PropertyTable.h"
#include "SelfMeasTestCases.h"
#include "SelfTestAI.h"
#include "SelfTestTestList.h"
#include "TargetInfo.h"
#include "ValueText.h"

namespace {

int setNothing(int, int, const char*) { return 0; }
int getNothing(int, int, std::string&) { return 0; }

void registerRows(PropertyTableBuilder& tables) {
  static constexpr PropertyTableEntry kAcq[] = {{callSpec(&setNothing), callSpec(&getNothing), "SampleRate"}};
  static constexpr PropertyTableEntry kAi[] = {{callSpec(&setNothing), callSpec(&getNothing), "range"},
                                               {callSpec(&setNothing), callSpec(&getNothing), "Mode"},
                                               {kNoCall, callSpec(&getNothing), "bridgeres", kMatchPrefix}};
  tables.add(TargetKind::AcqProp, kAcq);
  tables.add(TargetKind::AI, kAi);
}

template <class Test>
void readAndEvaluate(const pugi::xml_node& element) {
  Test test(2, 0, 1);
  test.parseValue(element.attribute("Set").value());
  if (test.readDefinition(element) != 0) return;
  if constexpr (std::is_same_v<Test, ModeChecksAITestTest>) test.setMeasuredCurrent({0.01f, 0x00021003});
  test.setReferenceValue({2.0f, 0x00010000});
  VALUEUNIT measured{};
  if (!parseValueUnitChecked(&measured, element.attribute("Meas").value())) measured = {1.0f, 0x00010000};
  test.setMeasuredValue(measured);
}

// The element as a channel's definition, its cases finished as a run would
// finish them, and the channel's document.
void readAsDefinition(const pugi::xml_node& element) {
  HWChecksAITestList list;
  if (list.read(0, 1, element, 2, {}) != 0) return;
  const CalcValues values = {{"D0.02", 1.0}, {"A1_B1", 2.0}};
  for (HWChecksAITestTest& test : list.tests) {
    if (test.isCalc()) {
      evaluateCalcTest(test, values);
    } else if (test.isPending()) {
      test.setReferenceValue({8.0f, 0x00010000});
      test.setMeasuredValue({8.0f, 0x00010000});
    }
  }
  buildAICheckResultXML(0, 1, -1, list.getTestsOfChannel(0, 1), "25.0", "False");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  buildPropertyTables({&registerRows});
  pugi::xml_document document;
  if (!document.load_buffer(data, size)) return 0;
  for (const pugi::xpath_node& found : document.select_nodes("//*")) {
    const pugi::xml_node element = found.node();
    readAndEvaluate<HWChecksAITestTest>(element);
    readAndEvaluate<ModeChecksAITestTest>(element);
    HWChecksAITestSetupRule rule;
    readSetupRule(rule, element);
    readAsDefinition(element);
  }
  return 0;
}
