// The gain self-adjustment's factors and result element.
#include "GainFactors.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "SelfTestAI.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "XMLSupport.h"
#include "vmpxi_api_codes.h"

namespace korva_selfjustage {

namespace {

constexpr std::uint32_t kVoltCode = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kPercentCode = makeUnitCode(UNITKIND_PERCENTAGE, 0);

// The whole text as a number; a trailing word or an empty text is none.
template <typename T>
bool wholeNumber(const char* text, T& value) {
  // from_chars uses the point as decimal sign whatever the locale and skips no leading blanks, so
  // "10" is a number while " 10", "10 V" and "" are not.
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && ptr != text;
}

// "ID" and a decimal id, nothing after it.
bool rangeId(const char* name, int& id) {
  return std::strncmp(name, "ID", 2) == 0 && wholeNumber(name + 2, id) && id >= 0;
}

bool writable(double factor) { return std::isfinite(factor) && factor > 0.0; }

}  // namespace

// Rounds to six decimals with a point in any locale: 0.9950248 becomes "0.995025". A number too
// long for the buffer is returned as "nan".
std::string gainFactorText(double factor) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed, 6);
  if (ec != std::errc()) return "nan";
  return std::string(buffer, ptr);
}

// Works in two steps: the range list turns the voltage into an id, and the id selects the
// channel's Gain element. An element ID3 with the text 10 leads a 10 V range on AI0 to
// SelfCal/AI0/ADC/Range/ID3/Gain. The handle is emptied first, so after an error the caller holds
// an empty node.
int findSelfCalGainNode(const pugi::xml_node& rangeList, const pugi::xml_node& selfCalRoot, int channel,
                        const VALUEUNIT& range, pugi::xml_node& gain) {
  gain = pugi::xml_node();
  if (rangeList.type() != pugi::node_element) {
    KORVA_LOG(LogOnError, "No hardware range list for AI{}", channel);
    return korva_trace::logResult(ERR_INTERNAL_ERROR);
  }
  int id = -1;
  for (pugi::xml_node child = rangeList.first_child(); child; child = child.next_sibling()) {
    float volts = 0.0f;
    if (child.type() != pugi::node_element || !wholeNumber(child.child_value(), volts)) continue;
    if (!valueUnitEqual(VALUEUNIT{volts, kVoltCode}, range)) continue;
    // rangeId stores the parsed number even when it then refuses it as negative, so id goes back
    // to -1 and the search moves on to the next element.
    if (rangeId(child.name(), id)) break;
    id = -1;
  }
  if (id < 0) {
    KORVA_LOG(LogOnError, "No hardware range id for {} on AI{}", formatValueUnit(range), channel);
    return korva_trace::logResult(ERR_INTERNAL_ERROR);
  }
  gain = selectXPathNode(selfCalRoot, fmt::format("SelfCal/AI{}/ADC/Range/ID{}/Gain", channel, id));
  if (!gain) {
    KORVA_LOG(LogOnError, "No self-calibration gain of range ID{} on AI{}", id, channel);
    return korva_trace::logResult(ERR_INTERNAL_ERROR);
  }
  return ERR_NONE;
}

// Works once per case: when both factors are numbers a further call returns at once, which keeps
// an already corrected factor from being divided again. With an old factor of 1.0 and a measured
// error of 0.5 % the new one is 1.0 / 1.005 = 0.995025.
void updateGainFactor(HWChecksAITestTest& test, pugi::xml_node gain) {
  if (test.kind != kHwGain || !(std::isnan(test.previousGain) || std::isnan(test.newGain))) return;
  double old = 1.0;
  // Needed although old starts at 1: for a text such as "1.2x" the parser has already stored 1.2
  // before the trailing character makes it fail.
  if (!wholeNumber(gain.child_value(), old)) old = 1.0;
  const VALUEUNIT percent = convertValueUnit(test.resultValue, kPercentCode);
  const double error = percent.Unit == kPercentCode ? static_cast<double>(percent.Val) : 0.0;
  test.previousGain = old;
  test.newGain = old / (1.0 + error / 100.0);
  // Both factors are in the case by now, so the check document can show them for a failed case
  // too, while the self-calibration node keeps its old text.
  if (test.state != kStateTrue) return;
  // NaN, infinity, zero and negative factors never reach the node; the case turns from passed to
  // failed, and the check document then reports the previous factor as New_Gain.
  if (!writable(test.newGain)) {
    KORVA_LOG(LogOnError, "Gain factor {} of {} on AI{} not written", test.newGain, test.setValueText, test.channel);
    test.setFinalState(kStateFalse, -1);
    return;
  }
  gain.text() = gainFactorText(test.newGain).c_str();
}

std::shared_ptr<pugi::xml_document> buildSelfJustageCheckXML(int channel, int errorValue,
                                                             const std::vector<HWChecksAITestTest*>& tests,
                                                             const std::string& baseTemp, const std::string& conTemp) {
  const int highest = finishOpenTests(tests, errorValue);
  const auto passedText = [](int state) { return state == kStateNone ? std::string("NA") : TestStateAsString(state); };
  const auto isAdc = [](const HWChecksAITestTest* test) { return test->kind == kHwGain || test->kind == kHwOffset; };
  try {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node root = appendCheckElement(*document, channel, "HardwareCheckRange", "SelfJustageCheck",
                                             passedText(highest), baseTemp, conTemp);
    // Collects the ranges already written, in the order of their first case; its size numbers the
    // next group. Cases for 10 V gain, 10 V offset and 0.2 V gain give ID0 with Gain and Offset
    // and ID1 with Gain. These numbers are positions, not the hardware range ids that
    // findSelfCalGainNode looks up.
    std::vector<VALUEUNIT> seen;
    for (std::size_t i = 0; i < tests.size(); ++i) {
      const HWChecksAITestTest& first = *tests[i];
      if (!isAdc(&first)) continue;
      if (std::any_of(seen.begin(), seen.end(), [&](const VALUEUNIT& v) { return valueUnitEqual(v, first.setValue); }))
        continue;
      pugi::xml_node group = root.append_child(fmt::format("ID{}", seen.size()).c_str());
      seen.push_back(first.setValue);
      group.append_attribute("Device") = "ADC";
      group.append_attribute("Range") = first.setValueText.c_str();
      int groupHighest = kStateNone;
      // Starting at i is enough: an earlier ADC case of this range would have put it into seen.
      for (std::size_t j = i; j < tests.size(); ++j) {
        const HWChecksAITestTest& test = *tests[j];
        if (!isAdc(&test) || !valueUnitEqual(test.setValue, first.setValue)) continue;
        groupHighest = std::max(groupHighest, test.state);
        pugi::xml_node item = group.append_child(test.kind == kHwGain ? "Gain" : "Offset");
        if (test.Limit.Unit != UNIT_NONE) item.append_attribute("Limit") = formatValueUnit(test.Limit).c_str();
        if (test.kind == kHwGain) {
          item.append_attribute("RefValRaw") = formatValueUnit(test.referenceValue).c_str();
          item.append_attribute("Old_Gain") = gainFactorText(test.previousGain).c_str();
          // What the document keeps: the new factor only where it was written.
          const bool written = test.state == kStateTrue && writable(test.newGain);
          item.append_attribute("New_Gain") = gainFactorText(written ? test.newGain : test.previousGain).c_str();
          // The calculated factor, whether or not it was written. A failed case with 1.0 before
          // and 1.2 calculated shows New_Gain 1.000000 beside Meas_Gain 1.200000.
          item.append_attribute("Meas_Gain") = gainFactorText(test.newGain).c_str();
        } else {
          item.append_attribute("RefValRaw") = formatValueUnit(VALUEUNIT{0.0f, kVoltCode}).c_str();
          item.text() = formatValueUnit(test.resultValue).c_str();
        }
      }
      group.append_attribute("Passed") = passedText(groupHighest).c_str();
    }
    return document;
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "SelfJustageCheck of AI{} not built: {}", channel, e.what());
    return nullptr;
  }
}

}  // namespace korva_selfjustage
