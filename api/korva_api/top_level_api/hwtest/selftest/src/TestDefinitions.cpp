// Reading a test case from its definition element: the kind from the
// element's name, the Operation, times, Limit and rules from its children,
// the completeness check and the built-in setup rules of the kind.
#include <strings.h>

#include <charconv>
#include <cmath>
#include <string_view>

#include "DefinitionNumbers.h"
#include "SelfMeasTestCases.h"
#include "StringUtils.h"
#include "ValueText.h"
#include "xpugi/text.h"

namespace {

// A row's kind must not be 0, because kindOf returns 0 for an unknown name.
struct KindName {
  const char* name;
  int kind;
};

// Both line resistance elements share one kind, so code that looks only at the kind cannot tell
// them apart.
constexpr KindName kHardwareKinds[] = {
    {"Gain", kHwGain},
    {"Offset", kHwOffset},
    {"ExcitationVoltage", kHwExcitationVoltage},
    {"ExcitationCurrent", kHwExcitationCurrent},
    {"LineResistance0", kHwLineResistance},
    {"LineResistance1", kHwLineResistance},
    {"OffsetCompensation", kHwOffsetCompensation},
    {"IEPEBias", kHwIEPEBias},
    {"OpenInputOffset", kHwOpenInputOffset},
};

constexpr KindName kModeKinds[] = {
    {"Gain", kModeGain},
    {"Offset", kModeOffset},
    {"ExcitationVoltage", kModeExcitationVoltage},
    {"ExcitationCurrent", kModeExcitationCurrent},
    {"CompletionVoltage", kModeCompletionVoltage},
    {"LineResistance", kModeLineResistance},
};

// Ignores case, so "gain" finds "Gain". The array is taken by reference to let the compiler deduce
// its length, and new rows need no other change.
template <std::size_t N>
int kindOf(const char* name, const KindName (&table)[N]) {
  for (const KindName& row : table)
    if (StringUtils::equalsNoCase(name, row.name)) return row.kind;
  return 0;
}

// The shortest text that reads back as the same float, locale-free.
std::string floatText(float value) {
  char buffer[32];
  // to_chars writes no terminating zero, so the string is built from the returned end pointer.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

using Rule = HWChecksAITestSetupRule;

// The built-in rules of a measured kind, in the order they run.
void appendBuiltInRules(SelfMeasTestTest& test, std::initializer_list<Rule> rules) {
  for (const Rule& rule : rules) test.appendSetupRule(rule);
}

// Shared by the hardware and mode offset tests. The rule for all AI channels comes before those
// for the tested one, and the range rule copies setValueText, which therefore must already be set.
void appendOffsetRules(SelfMeasTestTest& test) {
  appendBuiltInRules(test, {Rule(kRuleAIAll, "", "InputType", "Short"), Rule(kRuleAI, "", "Mode", "Calibration"),
                            Rule(kRuleAI, "", "InputType", "Short"), Rule(kRuleAI, "", "range", test.setValueText),
                            Rule(kRuleAI, "", "inputoffset", "0 V")});
}

}  // namespace

// Accepts one leading plus but no blanks or trailing text: "+12" gives 12, while " 12" and "12a"
// fail. Use `out` only after a true result, since "12a" has already stored 12 when the end check
// rejects it.
bool parseWholeNumber(std::string_view text, int& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Tolerates surrounding blanks and tabs and one plus, so " +2.5 " gives 2.5. "2,5" fails whatever
// the locale, because parsing stops at the comma.
bool parseNumber(std::string_view text, float& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars also accepts "inf" and "nan", hence the finite check, which keeps them out of
  // limits.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Ignores case. Any other text gives kOperationNone, which setDefinitionElement turns into an
// unusable definition.
int parseOperation(const std::string& text) {
  if (StringUtils::equalsNoCase(text, "Meas")) return kOperationMeas;
  if (StringUtils::equalsNoCase(text, "Calc")) return kOperationCalc;
  return kOperationNone;
}

// --- hardware checks ------------------------------------------------------------

int HWChecksAITestTest::readDefinition(const pugi::xml_node& element) {
  // An unsupported version returns 1 and leaves the state alone; later failures return 2 and set
  // kStateSetupError.
  if (formatVersion != 2) return 1;
  kind = kindOf(element.name(), kHardwareKinds);
  int result = kind == 0 ? 2 : 0;
  // Stops at the first child that makes the definition unusable. Comments and text between the
  // elements are passed over.
  for (pugi::xml_node child = element.first_child(); result == 0 && child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) result = readDefinitionChild(child);
  }
  // Completeness can be judged only after the loop, as the children may come in any order.
  if (result == 0 && !isDefinitionComplete()) result = 2;
  if (result != 0) {
    state = kStateSetupError;
    return 2;
  }
  // Calculated tests get no built-in rules. Measured kinds not listed here get none either and
  // rely on the rules in their definition.
  if (!isCalc()) {
    if (kind == kHwGain) {
      appendBuiltInRules(*this, {Rule(kRuleAIAll, "", "InputType", "CalSource"),
                                 Rule(kRuleAI, "", "Mode", "Calibration"), Rule(kRuleAI, "", "InputType", "CalSource"),
                                 Rule(kRuleAI, "", "range", setValueText), Rule(kRuleAI, "", "inputoffset", "0 V")});
    } else if (kind == kHwOffset) {
      appendOffsetRules(*this);
    } else if (kind == kHwOpenInputOffset) {
      // Unlike the other two kinds, this one has no rule for all AI channels and leaves the input
      // in differential mode instead of shorting it.
      appendBuiltInRules(*this, {Rule(kRuleAI, "", "Mode", "Voltage"), Rule(kRuleAI, "", "InputType", "DIFF"),
                                 Rule(kRuleAI, "", "range", setValueText), Rule(kRuleAI, "", "inputoffset", "0 V")});
    }
  }
  // Pending is the state that the list's pending queries look for, so it is set only once the
  // rules are in place.
  state = kStatePending;
  return 0;
}

// 0 when the child was read or does not apply to this channel, 2 when it
// makes the definition unusable.
int HWChecksAITestTest::readDefinitionChild(const pugi::xml_node& child) {
  // Handled before the channel check, so an ApplicableChannel attribute on a PropFilter has no
  // effect.
  if (StringUtils::equalsNoCase(child.name(), "PropFilter")) {
    for (const pugi::xpath_node& rule : child.select_nodes("GetSetting"))
      appendSetupRuleFromNode(rule.node(), filterRules);
    return 0;
  }
  if (const pugi::xml_attribute applicable = child.attribute("ApplicableChannel")) {
    const std::string_view a = applicable.value();
    // An empty attribute differs from a missing one: without the attribute the child applies
    // unconditionally.
    if (a.empty()) {
      // A default: only while no channel's own Limit has been read.
      if (isValidValueUnit(Limit)) return 0;
    } else {
      int number = 0;
      // For channel 5, "AI5" and "ai5" apply and "AI6" is skipped with 0. "AI" without a number,
      // or another prefix, makes the whole definition unusable.
      if (!StringUtils::startsWithNoCase(a, "AI") || !parseWholeNumber(a.substr(2), number)) return 2;
      if (number != channel) return 0;
    }
  }
  if (std::string_view(child.name()) == "Setting") {
    HWChecksAITestSetupRule rule;
    if (readSetupRule(rule, child) != 0) return 2;
    settingRules.push_back(std::move(rule));
    return 0;
  }
  return setDefinitionValue(child.name(), xpugi::getText(child), child.attribute("Unit").value()) == 0 ? 0 : 2;
}

// --- mode checks ----------------------------------------------------------------

int ModeChecksAITestTest::readDefinition(const pugi::xml_node& element) {
  if (formatVersion != 2) return 1;
  // The kind must be known before the children are read, because setDefinitionElement uses it to
  // choose between a plain and a composite Limit.
  kind = kindOf(element.name(), kModeKinds);
  int result = kind == 0 ? 2 : 0;
  for (pugi::xml_node child = element.first_child(); result == 0 && child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (std::string_view(child.name()) == "Setting") {
      HWChecksAITestSetupRule rule;
      result = readSetupRule(rule, child);
      if (result == 0) settingRules.push_back(std::move(rule));
    } else if (setDefinitionElement(child, child.name(), xpugi::getText(child),
                                    xpugi::getValue(child.attribute("Unit"))) != 0) {
      result = 2;
    }
  }
  if (result == 0 && !isDefinitionComplete()) result = 2;
  if (result != 0) {
    state = kStateSetupError;
    return 2;
  }
  if (!isCalc()) {
    // Completion voltage and line resistance fall to the default and get no built-in rules.
    switch (kind) {
      case kModeGain:
        appendBuiltInRules(*this,
                           {Rule(kRuleAIAll, "", "Mode", "Calibration"), Rule(kRuleAIAll, "", "InputType", "CalSource"),
                            Rule(kRuleAI, "", "InputType", "CalSource"), Rule(kRuleAI, "", "range", setValueText),
                            Rule(kRuleAI, "", "inputoffset", "0 V"), Rule(kRuleARef, "", "Mode", "RefPosOutDis")});
        break;
      case kModeOffset:
        appendOffsetRules(*this);
        break;
      case kModeExcitationVoltage:
        appendSetupRule(Rule(kRuleAI, "", "Mode", "ExcVoltMonitor"));
        break;
      case kModeExcitationCurrent:
        appendSetupRule(Rule(kRuleAI, "", "Mode", "ExcCurrentMonitor"));
        break;
      default:
        break;
    }
  }
  state = kStatePending;
  return 0;
}

// Excitation kinds take their Limit from Abs and Rel children, the other kinds from the element's
// own text. An element with any other name is also tried as a composite limit, so one without a
// usable Abs part makes the definition unusable.
int ModeChecksAITestTest::setDefinitionElement(const pugi::xml_node& element, const std::string& name,
                                               const std::string& valueText, const std::string& unitText) {
  if (name == "Operation") {
    operation = parseOperation(valueText);
    return operation == kOperationNone ? 2 : 0;
  }
  if (name == "PreTime" || name == "MeasTime") return setDefinitionValue(name, valueText, unitText);
  if (name == "Limit" && kind != kModeExcitationVoltage && kind != kModeExcitationCurrent)
    return setDefinitionValue(name, valueText, unitText);
  return setCompositeLimit(element);
}

// abs + rel % of the set value, both in the abs unit: a relative part taken
// in the set value's unit and added to abs in its own would mix 10 V with
// 5 mV. A number that does not read makes the definition unusable.
int ModeChecksAITestTest::setCompositeLimit(const pugi::xml_node& element) {
  // Both parts start at zero, so a definition without a Rel child gets a purely absolute limit.
  float abs = 0.0f, rel = 0.0f;
  std::string absUnit, relUnit;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view n = child.name();
    const pugi::xml_attribute unit = child.attribute("Unit");
    if (n.size() >= 3 && n.find("Abs") != std::string_view::npos) {
      // A part without a Unit is ignored. For the Abs part this leaves absUnit empty, and the
      // check after the loop then returns 2.
      if (!unit) continue;
      absUnit = unit.value();
      if ((absUnit.find("mA") != std::string::npos || absUnit.find('V') != std::string::npos) &&
          !parseNumber(xpugi::getText(child), abs))
        return 2;
    } else if (n.find("Rel") != std::string_view::npos) {
      if (!unit) continue;
      relUnit = unit.value();
      if (relUnit.find('%') != std::string::npos && !parseNumber(xpugi::getText(child), rel)) return 2;
    }
  }
  VALUEUNIT absValue{};
  // The "1" only makes the unit parseable, as in "1mV". Just the resulting unit is used
  // afterwards, not the value.
  const std::string absText = "1" + absUnit;
  if (absUnit.empty() || !parseValueUnitChecked(&absValue, absText.c_str()) || !isValidValueUnit(absValue)) return 2;
  // With a set value of 10 V, Rel 0.1 % and Abs 5 mV, the relative part is 0.01 V, converted to 10
  // mV, and the limit becomes about 15 mV.
  VALUEUNIT relPart{rel / 100.0f * setValue.Val, setValue.Unit};
  if (isValidValueUnit(setValue)) {
    relPart = convertValueUnit(relPart, absValue.Unit);
    if (!isValidValueUnit(relPart)) return 2;  // a set value of another kind than abs
  }
  // Goes through the same setter as a plain Limit. floatText writes a decimal point in any locale,
  // so the text does not depend on the machine's settings.
  return setDefinitionValue("Limit", floatText(relPart.Val + abs), absUnit);
}
