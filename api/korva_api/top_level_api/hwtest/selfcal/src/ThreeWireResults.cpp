// The three-wire line-resistance measurement's result document and texts.
#include "ThreeWireResults.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>

#include "ApiLog.h"
#include "SelfTestAI.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "XMLResults.h"

namespace korva_threewire {

namespace {

constexpr std::uint32_t kMilliampere = 0x00021003;
constexpr std::uint32_t kOhm = 0x00030000;

std::string numberText(double value, std::chars_format format, int precision) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// A case whose measurement was evaluated: True up to HardwareError, or False.
bool evaluated(const HWChecksAITestTest& test) {
  return (test.state >= kStateTrue && test.state <= kStateHardwareError) || test.state == kStateFalse;
}

struct Entry {
  pugi::xml_node element;
  std::vector<const HWChecksAITestTest*> tests;
};

void writeMeasurements(std::map<std::string, Entry>& entries) {
  for (auto& [range, entry] : entries)
    for (const HWChecksAITestTest* test : entry.tests) {
      if (!evaluated(*test)) continue;
      pugi::xml_node item = entry.element.append_child("ThreeWireInternalLineResistance");
      if (test->Limit.Unit != UNIT_NONE) item.append_attribute("Limit") = valueUnitToText(test->Limit).c_str();
      const std::string excitation = excitationText(test->auxiliaryValue);
      if (excitation.empty()) throw std::runtime_error("Cannot convert to mA");
      item.append_attribute("Excitation") = (excitation + " mA").c_str();
      item.text() = valueUnitToText(test->resultValue).c_str();
    }
}

}  // namespace

std::string resultStateText(int state) { return state == kStateNone ? std::string("NA") : TestStateAsString(state); }

std::string excitationText(const VALUEUNIT& excitation) {
  if (excitation.Unit == UNIT_NONE || !isSameUnitKind(excitation, kMilliampere)) return {};
  return numberText(convertValueUnit(excitation, kMilliampere).Val, std::chars_format::general, 9);
}

std::string resistanceText(const VALUEUNIT& resistance) {
  return numberText(convertValueUnit(resistance, kOhm).Val, std::chars_format::fixed, 6);
}

int buildLineResistanceEntries(pugi::xml_node check, const std::vector<HWChecksAITestTest*>& tests) {
  int count = 0;
  try {
    std::vector<const HWChecksAITestTest*> selected;
    for (const HWChecksAITestTest* test : tests)
      if (test->kind == kHwLineResistance) selected.push_back(test);
    if (selected.size() != 2) throw std::runtime_error("Exactly two LineResistance test cases expected");
    // std::string orders its characters as unsigned bytes.
    std::map<std::string, Entry> entries;
    for (const HWChecksAITestTest* test : selected) entries[test->setValueText].tests.push_back(test);
    for (auto& [range, entry] : entries) {
      int highest = kStateNone;
      for (const HWChecksAITestTest* test : entry.tests) highest = std::max(highest, test->state);
      entry.element = check.append_child(fmt::format("ID{}", count++).c_str());
      entry.element.append_attribute("Device") = "ADC";
      entry.element.append_attribute("Range") = range.c_str();
      entry.element.append_attribute("Passed") = resultStateText(highest).c_str();
    }
    writeMeasurements(entries);
  } catch (const std::runtime_error& e) {
    // Only cuts the document short.
    KORVA_LOG(LogDeveloperDebug, "Line resistance entries of {}: {}", check.attribute("Target").value(), e.what());
  }
  return count;
}

std::shared_ptr<pugi::xml_document> buildThreeWireCheckXML(int channel, int errorValue,
                                                           const std::vector<HWChecksAITestTest*>& tests,
                                                           const std::string& baseTemp, const std::string& conTemp) {
  const int highest = finishOpenTests(tests, errorValue);
  try {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node check = document->append_child("Check");
    check.append_attribute("Target") = fmt::format("AI{}", channel).c_str();
    check.append_attribute("Type") = "ThreeWireInternalLineResistance";
    check.append_attribute("Passed") = resultStateText(highest).c_str();
    addDateTimeNodes(check);
    check.append_child("ConPanelTemp").text() = conTemp.c_str();
    check.append_child("BaseBoardTemp").text() = baseTemp.c_str();
    buildLineResistanceEntries(check, tests);
    return document;
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "ThreeWireInternalLineResistance check of AI{} not built: {}", channel, e.what());
    return nullptr;
  }
}

}  // namespace korva_threewire
