// Self-test definition look-ups and check point edits.
#include "SelfTestDefinitions.h"

#include <cctype>
#include <charconv>

#include "ApiLog.h"
#include "XMLSupport.h"
#include "xpugi/element.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {

// The definition element `step` below the parent's "Variable" child.
pugi::xml_node selfTestDefinition(const pugi::xml_node& parent, const std::string& step) {
  if (!parent) return {};
  const pugi::xml_node variable = FindNode(parent, "Variable").node();
  if (!variable) return {};
  // The step may carry predicates, as the one from GetHardwareCheckNode does. A missing parent,
  // "Variable" child or definition gives an empty handle, which the callers test before they touch
  // the version.
  return FindNode(variable, step).node();
}

// The "Version" attribute as a signed decimal integer after trailing white
// space; -1 when it is none (a leading blank included).
int selfTestVersion(const pugi::xml_node& element) {
  std::string_view digits = element.attribute("Version").value();
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back()))) digits.remove_suffix(1);
  // from_chars takes a leading minus but no plus, so "+5" has to lose its sign to read as 5.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be consumed: "12a" stops at the "a" and gives -1, as does a number too
  // large for int.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return -1;
  return value;
}

// Leaves `version` untouched when the definition is missing, so callers must test the returned
// node first. An absent attribute counts as 0, while one that is present but unreadable gives -1.
pugi::xml_node definitionWithVersionZeroWhenMissing(const pugi::xml_node& parent, const std::string& step,
                                                    int& version) {
  const pugi::xml_node element = selfTestDefinition(parent, step);
  if (!element) return {};
  version = element.attribute("Version") ? selfTestVersion(element) : 0;
  return element;
}

// Differs from the look-up above in that an absent attribute gives -1, just like an unreadable
// one. `version` may be null when only the node is wanted.
pugi::xml_node definitionWithVersionRequired(const pugi::xml_node& parent, const std::string& step, int* version) {
  const pugi::xml_node element = selfTestDefinition(parent, step);
  if (element && version) *version = element.attribute("Version") ? selfTestVersion(element) : -1;
  return element;
}

}  // namespace

pugi::xml_node GetHardwareCheckNode(const pugi::xml_node& parent, int& version, const std::string& testType) {
  // The test type goes in as an XPath literal because a quote in the raw text would end the
  // predicate's string early.
  return definitionWithVersionZeroWhenMissing(
      parent, "HardwareCheck[@Target='AI' and @TestType=" + xpugi::xpathLiteral(testType) + "]", version);
}

pugi::xml_node GetGainSelfJustageNode(const pugi::xml_node& parent, int& version) {
  return definitionWithVersionZeroWhenMissing(parent, "GainSelfJustage", version);
}

pugi::xml_node GetOffsetCompensationNode(const pugi::xml_node& parent, int* version) {
  return definitionWithVersionRequired(parent, "OffsetCompensationMeasurement", version);
}

pugi::xml_node GetThreeWireLineResistanceNode(const pugi::xml_node& parent, int* version) {
  return definitionWithVersionRequired(parent, "ThreeWireInternalLineResistance", version);
}

// Turns the children renamed by InvalidateCheckpointByUnit back into check points. The earlier
// name is not kept anywhere, so each comes back as "Checkpoint".
pugi::xml_node RestoreInvalidCheckpoints(pugi::xml_node node) {
  if (!node) return node;
  for (pugi::xml_node child : node.children()) {
    pugi::xml_node element = xpugi::toElement(child);
    if (std::string_view(element.name()).find("Invalid") != std::string_view::npos) element.set_name("Checkpoint");
  }
  return node;
}

// Must run before SetCheckpointExcitation, which overwrites the "Unit" values compared here and
// passes over the children renamed to "Invalid".
pugi::xml_node InvalidateCheckpointByUnit(pugi::xml_node node, const std::map<std::string, std::string>& units,
                                          const std::string& key) {
  const auto unit = units.find(key);
  if (unit == units.end() || !node) return node;
  for (pugi::xml_node child : node.children()) {
    pugi::xml_node element = xpugi::toElement(child);
    if (!element.first_attribute() || !element.attribute("Excitation") || !element.attribute("Unit")) continue;
    // Every one of them: a check point left in would be rewritten to the
    // channel's excitation and measured twice.
    if (xpugi::trim(element.attribute("Unit").value()) == unit->second) element.set_name("Invalid");
  }
  return node;
}

pugi::xml_node SetCheckpointExcitation(pugi::xml_node node, const std::map<std::string, std::string>& excitations,
                                       const std::string& key) {
  const auto setting = excitations.find(key);
  if (!node || setting == excitations.end()) return node;
  const std::size_t blank = setting->second.find(' ');
  if (blank == std::string::npos) {
    KORVA_LOG(LogOnError, "Excitation '{}' of {} has no unit: check points left as they are", setting->second, key);
    return node;
  }
  // "10 V" splits at index 2 into "10" and "V"; the second part starts with the blank itself,
  // which trim takes off.
  const std::string excitation = xpugi::trim(setting->second.substr(0, blank));
  const std::string unitText = xpugi::trim(setting->second.substr(blank));
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::string_view(child.name()).find("Checkpoint") == std::string_view::npos) continue;
    pugi::xml_attribute unit = child.attribute("Unit");
    if (!child.attribute("Excitation") || !unit) continue;
    const std::string_view unitValue = unit.value();
    // The match is case-sensitive and by substring: "V", "mV" and "mA" are rewritten, a plain "A"
    // is left alone.
    if (unitValue.find('V') == std::string_view::npos && unitValue.find("mA") == std::string_view::npos) continue;
    child.attribute("Excitation").set_value(excitation.c_str());
    // `unitValue` views this attribute's own text, so it must not be read after this call.
    unit.set_value(unitText.c_str());
  }
  return node;
}
