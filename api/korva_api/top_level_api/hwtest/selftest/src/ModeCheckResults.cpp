// The mode checks' per-channel result document.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ModeChecksAI.h"
#include "XMLResults.h"

namespace {

// The first three values index the grouped array in buildModeCheckChannelXML. None has no slot
// there and must be filtered out before indexing.
enum class Family { Adc, Excitation, Completion, None };

Family modeFamilyOf(int kind) {
  switch (kind) {
    case kModeGain:
    case kModeOffset:
      return Family::Adc;
    case kModeExcitationVoltage:
    case kModeExcitationCurrent:
      return Family::Excitation;
    case kModeCompletionVoltage:
    case kModeLineResistance:
      return Family::Completion;
    default:
      return Family::None;
  }
}

// Indexes by distance from kModeGain, so the names have to follow the order of the kind constants
// without gaps. There is no range check; callers pass only kinds that modeFamilyOf assigns to a
// family.
const char* modeMemberElementName(int kind) {
  static constexpr const char* kNames[] = {
      "Gain", "Offset", "ExcitationVoltage", "ExcitationVoltage-Current", "CompletionVoltage", "LineResistance"};
  return kNames[kind - kModeGain];
}

// A reading that is no number (a division by a current of 0) reads "NA".
std::string readingText(const VALUEUNIT& value) {
  return std::isfinite(value.Val) ? valueUnitToText(value) : std::string("NA");
}

void appendModeMember(pugi::xml_node group, const ModeChecksAITestTest& member) {
  pugi::xml_node element = group.append_child(modeMemberElementName(member.kind));
  const bool limited = isValidValueUnit(member.Limit) && std::isfinite(member.Limit.Val);
  // Without a usable limit the result is withheld as well: element text and "Unit" read "NA" even
  // if a value was measured. "RawMeas" does not depend on the limit and still shows the reading.
  const bool result = limited && std::isfinite(member.resultValue.Val);
  element.append_attribute("Limit") = limited ? valueUnitToText(member.Limit).c_str() : "NA";
  element.append_attribute("RawMeas") = readingText(member.rawValue).c_str();
  if (member.kind == kModeGain) element.append_attribute("RefValRaw") = readingText(member.referenceValue).c_str();
  element.append_attribute("Unit") = result ? unitName(member.resultValue.Unit) : "NA";
  element.text() = result ? valueUnitToText(member.resultValue).c_str() : "NA";
  // The current is stated only for line resistance. If it is 0, the resistance is not finite and
  // reads "NA", while this attribute still shows the current that caused it.
  if (member.kind == kModeLineResistance) {
    const VALUEUNIT& current = member.getMeasuredCurrent();
    const bool measured = isValidValueUnit(current) && std::isfinite(current.Val);
    element.append_attribute("MeasuredCurrent") = measured ? formatValueUnit(current).c_str() : "NA";
  }
  if (isValidValueUnit(member.MeasTime))
    element.append_attribute("Averaging") = valueUnitToText(member.MeasTime).c_str();
}

}  // namespace

std::shared_ptr<pugi::xml_document> buildModeCheckChannelXML(int, int channel,
                                                             const std::vector<ModeChecksAITestTest*>& tests,
                                                             const std::string& baseTemp, const std::string& conTemp) {
  int highest = kStateNone;
  for (ModeChecksAITestTest* test : tests) {
    // Tests that never finished are closed as setup errors in the caller's own objects. This has
    // to precede the maximum and the groups below, which both read the state.
    if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, -1);
    highest = std::max(highest, test->state);
  }
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = document->append_child("Check");
  if (!root) return nullptr;
  root.append_attribute("Target") = fmt::format("AI{}", channel).c_str();
  root.append_attribute("Type") = "Mode Check";
  // The numerically highest state decides, so the order of the state constants is also their
  // precedence. kStateNone remains when the test list is empty.
  root.append_attribute("Passed") = highest == kStateNone ? "NA Check" : TestStateAsString(highest).c_str();
  addDateTimeNodes(root);
  root.append_child("BaseBoardTemp").text() = baseTemp.c_str();
  root.append_child("ConPanelTemp").text() = conTemp.c_str();

  // The completion-voltage family keeps a list of its own: an excitation
  // case at the same value must not swallow its group, whose "RawMeas"
  // other readers depend on.
  std::vector<VALUEUNIT> grouped[3];
  // Counts groups, not tests, so the IDs run without gaps. Gain and Offset at 10 V followed by
  // Gain at 5 V give ID0 with both members and ID1 with a Gain and an "NA" Offset.
  int k = -1;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const ModeChecksAITestTest& lead = *tests[i];
    const Family family = modeFamilyOf(lead.kind);
    if (family == Family::None) continue;
    std::vector<VALUEUNIT>& seen = grouped[static_cast<int>(family)];
    // This value already led a group of the same family, and that group collected every matching
    // test, including this one.
    if (std::any_of(seen.begin(), seen.end(), [&](const VALUEUNIT& v) { return valueUnitEqual(v, lead.setValue); }))
      continue;
    seen.push_back(lead.setValue);
    pugi::xml_node group = root.append_child(fmt::format("ID{}", ++k).c_str());
    switch (family) {
      case Family::Adc:
        group.append_attribute("Device") = "ADC";
        group.append_attribute("HWRange") = lead.setValueText.c_str();
        group.append_attribute("Range") = lead.rangeText.c_str();
        break;
      case Family::Excitation:
        group.append_attribute("Device") = "Excitation";
        group.append_attribute("Range") = lead.setValueText.c_str();
        break;
      default:
        group.append_attribute("Device") = "CompletionVoltage";
        group.append_attribute("Excitation") = lead.setValueText.c_str();
        break;
    }
    int groupHighest = kStateNone;
    bool gain = false, offset = false;
    // Starting at the lead is enough: an earlier test with the same family and value would have
    // opened the group itself. The lead is its own first member.
    for (std::size_t j = i; j < tests.size(); ++j) {
      const ModeChecksAITestTest& member = *tests[j];
      if (modeFamilyOf(member.kind) != family || valueUnitNotEqual(member.setValue, lead.setValue)) continue;
      groupHighest = std::max(groupHighest, member.state);
      appendModeMember(group, member);
      gain = gain || member.kind == kModeGain;
      offset = offset || member.kind == kModeOffset;
      // Overwrites the "CompletionVoltage" set above, so a single line resistance member renames
      // the whole group, even if completion voltage members share it.
      if (member.kind == kModeLineResistance) group.attribute("Device") = "LineResistance";
    }
    // ADC groups hold both elements even if only one kind was tested, with a plain "NA" and no
    // attributes for the absent one.
    if (family == Family::Adc) {
      if (!gain) group.append_child("Gain").text() = "NA";
      if (!offset) group.append_child("Offset").text() = "NA";
    }
    // Judged from this group's members alone, so one group can pass while the root's verdict
    // reports a failure elsewhere.
    group.append_attribute("Passed") = TestStateAsString(groupHighest).c_str();
  }
  return document;
}
