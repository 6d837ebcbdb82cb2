// The check-result formatters: result words, device labels and the
// measurement lines with their limits and errors.
#include "report/check_result_formatters.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "uni/value_unit.h"
#include "xpugi/text.h"

namespace {

// Works on its own copy, so the caller's text keeps its letter case; the lowered text serves for
// comparing only and is not shown.
std::string lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a byte above 127 would be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Letter case counts: "ID0" passes, "id5" does not. A name shorter than two characters gives a
// shorter view and fails, as do text and comment nodes, whose name is empty.
bool hasIdPrefix(const pugi::xml_node& node) { return std::string_view(node.name()).substr(0, 2) == "ID"; }

std::string attribute(const pugi::xml_node& node, const char* name) { return xpugi::getAttributeValue(node, name); }

// fmt writes numbers without the process locale: "1.900000", never
// "1,900000" under a comma locale.
std::string numberText(double value, const std::string& unit) { return fmt::format("{:.6f} {}", value, unit); }

// A number split from its unit. The value and the unit mean something only when `read` is true, so
// callers test that first.
struct Operand {
  bool read = false;
  double value = 0;
  std::string unit;
};

Operand operand(const std::string& text) {
  Operand o;
  o.read = uni::splitValueAndUnit(text, o.value, o.unit);
  return o;
}

// The reference moved by the limit, down for sign -1 and up for +1. "2 V" with "5 %" gives a
// deviation of 2 * 5 / 100 = 0.1, hence "1.900000 V" and "2.100000 V"; "0.1 V" is taken as the
// deviation itself and gives the same two texts. "NA" when either text holds no number.
std::string limitText(const std::string& ref, const std::string& limit, int sign) {
  const Operand r = operand(ref);
  const Operand l = operand(limit);
  if (!r.read || !l.read) return "NA";
  const double deviation = l.unit == "%" ? r.value * l.value / 100 : l.value;
  return numberText(r.value + sign * deviation, r.unit);
}

// A device row: its label and its result word ("EmptyState" without one).
ReportItemPtr deviceRow(const pugi::xml_node& device, std::string label) {
  auto row = std::make_shared<ReportItem>();
  row->name = std::move(label);
  const std::string passed = attribute(device, "Passed");
  // The test for an empty word matters: resultDisplayText would turn it into " NOT APPLICABLE",
  // and a device without a result could not be told from one with an unknown word.
  if (!passed.empty()) row->result = resultDisplayText(passed);
  // The result is empty here only without a "Passed" word, as resultDisplayText returns a text for
  // any input. The label worked out by the caller is then given up: Device='Ch4' without "Passed"
  // shows as "EmptyState".
  if (row->result.empty()) row->name = "EmptyState";
  return row;
}

// The same with a measurement row per element child, its line from `line`.
template <typename MakeLine>
ReportItemPtr deviceRow(const pugi::xml_node& device, std::string label, MakeLine line) {
  // The overload without a line maker settles name and result first; an "EmptyState" row still
  // gets its measurement rows.
  ReportItemPtr row = deviceRow(device, std::move(label));
  for (const pugi::xml_node& measurement : device.children()) {
    // pugixml also lists text and comments among the children; they would become rows without a
    // name.
    if (measurement.type() != pugi::node_element) continue;
    auto child = std::make_shared<ReportItem>();
    child->name = measurement.name();
    child->result = line(measurement);
    row->children.push_back(std::move(child));
  }
  return row;
}

// A row of the element's name and own text.
ReportItemPtr plainRow(const pugi::xml_node& element) {
  auto row = std::make_shared<ReportItem>();
  row->name = element.name();
  // The result column carries the reading itself here, such as "31.5 degC", not a result word.
  row->result = xpugi::getChildText(element);
  return row;
}

// The values a measurement line is made of.
struct Measurement {
  // The initializers follow the order of the member declaration, which is the order C++ runs them
  // in. The two limits are set in the body because they need refValRaw and limit to be read
  // already.
  explicit Measurement(const pugi::xml_node& element)
      : text(xpugi::getChildText(element)),
        refValRaw(attribute(element, "RefValRaw")),
        rawMeas(attribute(element, "RawMeas")),
        offsetCorrected(attribute(element, "OffsetCorrected")),
        limit(attribute(element, "Limit")) {
    // A missing limit and the word "NA" give the same shown limits, while `limit` keeps what was
    // read, so legacyLine can still tell the two apart.
    const bool noLimit = limit.empty() || limit == "NA";
    lowerLimit = noLimit ? "NA" : lowerLimitText(refValRaw, limit);
    upperLimit = noLimit ? "NA" : upperLimitText(refValRaw, limit);
  }

  // The error is passed in because the callers compare the true value with different things:
  // balanceLine with RawMeas, selfJustageLine with the element's own text. The width of 10 only
  // pads: "0.05 V" gets four blanks in front, a text of 13 characters is shown whole.
  std::string oneLine(const std::string& error) const {
    return fmt::format("{:>10s} (True Value: {}, Test Result: {}, Lower Limit: {}, Upper Limit: {}, Error: {})", text,
                       refValRaw, rawMeas, lowerLimit, upperLimit, error);
  }

  std::string text, refValRaw, rawMeas, offsetCorrected, limit, lowerLimit, upperLimit;
};

// The result holds line breaks: the own text stands alone, the values and limits follow indented
// by four blanks. An offset-corrected value is only shown beside the others; the error is still
// the true value minus RawMeas.
std::string aiLine(const pugi::xml_node& element) {
  const Measurement m(element);
  const std::string error = errorText(m.refValRaw, m.rawMeas);
  if (!m.offsetCorrected.empty())
    return fmt::format(
        "{:>10s}\n    True Value: {}, Test Result: {}, Offset Corrected: {},\n    Lower Limit: {}, Upper Limit: {}, "
        "Error: {}",
        m.text, m.refValRaw, m.rawMeas, m.offsetCorrected, m.lowerLimit, m.upperLimit, error);
  return fmt::format("{:>10s}\n    True Value: {}, Test Result: {},\n    Lower Limit: {}, Upper Limit: {}, Error: {}",
                     m.text, m.refValRaw, m.rawMeas, m.lowerLimit, m.upperLimit, error);
}

std::string balanceLine(const pugi::xml_node& element) {
  const Measurement m(element);
  return m.oneLine(errorText(m.refValRaw, m.rawMeas));
}

// A "Gain" element is shown from its four attributes, with its own text ignored and nothing
// calculated. For other elements the own text is the measured value: a true value of "1 mV" and
// the text "0.5 mV" give an error of "0.500000 mV".
std::string selfJustageLine(const pugi::xml_node& element) {
  if (std::string_view(element.name()) == "Gain")
    return fmt::format("{:>10s} (Limit: {}, Meas Gain: {}, Prev Gain: {})", attribute(element, "New_Gain"),
                       attribute(element, "Limit"), attribute(element, "Meas_Gain"), attribute(element, "Old_Gain"));
  const Measurement m(element);
  return m.oneLine(errorText(m.refValRaw, m.text));
}

// The values are copied as read, with no limits or error calculated. Without a limit the raw
// values are left out too, even if present, and the bare text remains.
std::string legacyLine(const pugi::xml_node& element) {
  const Measurement m(element);
  if (m.limit.empty()) return m.text;
  std::string line = m.text + " (Limit: " + m.limit;
  if (!m.rawMeas.empty()) line += " RawMeas: " + m.rawMeas;
  if (!m.refValRaw.empty()) line += " RefValRaw: " + m.refValRaw;
  return line + ")";
}

// The limit takes the place of the true value: "12 V" with a measured "11 V" gives an error of
// "1.000000 V". The element's own text is not used; ten blanks fill its column so that the bracket
// lines up with the other one-line forms.
std::string iepeBiasLine(const pugi::xml_node& element) {
  const std::string rawMeas = attribute(element, "RawMeas");
  const std::string limit = attribute(element, "Limit");
  return fmt::format("{:>10s} (Test Result: {}, Limit: {}, Error: {})", "", rawMeas, limit, errorText(limit, rawMeas));
}

// A row for each element child named "ID…", labelled by `label`.
template <typename Label, typename MakeLine>
auto idDevices(Label label, MakeLine line) {
  // The label and line functions are captured by copy, since the lambda is used after idDevices
  // has returned. A null row tells formatCheck to skip the element.
  return [label, line](const pugi::xml_node& device) -> ReportItemPtr {
    if (!hasIdPrefix(device)) return nullptr;
    return deviceRow(device, label(device), line);
  };
}

}  // namespace

// The leading blank is part of each word, and the rows show it after the name. Whatever is not
// listed, the empty text included, becomes " NOT APPLICABLE", so the result is never empty;
// deviceRow relies on that.
std::string resultDisplayText(const std::string& passed) {
  const std::string value = lower(passed);
  if (value == "true") return " PASSED";
  if (value == "false" || value == "etr_failure") return " FAILED!!";
  if (value == "timeout") return " TIMEOUT";
  if (value == "undone") return " NOT PERFORMED";
  if (value == "overlimit") return " CALIBRATION ERROR";
  if (value == "setuperror") return " CONFIG ERROR";
  if (value == "hardwareerror") return " HARDWARE FAILURE";
  return " NOT APPLICABLE";
}

// The frame shared by the formatters: `device` is called for the element children in document
// order and decides by a null return which of them get no row. The check's own row always has a
// result word; without "Passed" it is " NOT APPLICABLE", not the "EmptyState" of a device.
template <typename MakeRow>
ReportItemPtr TestResultFormatter::formatCheck(const std::string& name, MakeRow device) const {
  auto row = std::make_shared<ReportItem>();
  row->name = name;
  row->result = resultDisplayText(attribute(check_, "Passed"));
  for (const pugi::xml_node& child : check_.children()) {
    if (child.type() != pugi::node_element) continue;
    if (ReportItemPtr deviceItem = device(child)) row->children.push_back(std::move(deviceItem));
  }
  return row;
}

// What selects a device here is a "Device" attribute, not the "ID" prefix, so a "Temperature"
// element with Device='Sensor' gets a row too. "IEPEBias" is compared exactly, with neither blanks
// nor letter case evened out.
ReportItemPtr AICheckFormatter::format() {
  return formatCheck(attribute(check_, "Target"), [](const pugi::xml_node& device) -> ReportItemPtr {
    const std::string name = attribute(device, "Device");
    if (name.empty()) return nullptr;
    return name == "IEPEBias" ? formatIEPEBiasDevice(device) : formatAIDevice(device);
  });
}

// This formatter and the next two differ only in the function that makes the measurement line.
ReportItemPtr BalanceCheckFormatter::format() {
  return formatCheck(attribute(check_, "Target"), idDevices(deviceLabel, balanceLine));
}

ReportItemPtr SelfJustageCheckFormatter::format() {
  return formatCheck(attribute(check_, "Target"), idDevices(deviceLabel, selfJustageLine));
}

ReportItemPtr LegacyCheckFormatter::format() {
  return formatCheck(attribute(check_, "Target"), idDevices(deviceLabel, legacyLine));
}

// The label is built here and not by deviceLabel: a range is not shown, "Excitation" is not
// shortened, and a missing device name stays empty. " EEPROM " with three tries becomes "EEPROM
// [tries: 3]". Children of the device get no rows.
ReportItemPtr I2CCheckFormatter::format() {
  return formatCheck(attribute(check_, "Target"), [](const pugi::xml_node& device) -> ReportItemPtr {
    if (!hasIdPrefix(device)) return nullptr;
    std::string label = xpugi::trim(attribute(device, "Device"));
    const std::string tries = attribute(device, "TriesNeeded");
    if (!tries.empty()) label += " [tries: " + tries + "]";
    return deviceRow(device, label);
  });
}

// The name is fixed because the target of a CAN check can be "Base", which would not tell it from
// the base board's other checks.
ReportItemPtr CANCheckFormatter::format() {
  return formatCheck("CAN", [](const pugi::xml_node& device) -> ReportItemPtr {
    if (!hasIdPrefix(device)) return nullptr;
    return deviceRow(device, attribute(device, "Test") + " " + attribute(device, "Channel"));
  });
}

// Blanks are trimmed before the comparison, so " excitation " also becomes "EXC". "EmptyNode"
// appears only when both the device name and the range are empty.
std::string deviceLabel(const pugi::xml_node& device) {
  std::string label = xpugi::trim(attribute(device, "Device"));
  if (lower(label) == "excitation") label = "EXC";
  const std::string range = attribute(device, "Range");
  if (!range.empty()) label += " " + range;
  return label.empty() ? "EmptyNode" : label;
}

// The first value minus the second, in the second's unit: "2" and "2.5 mV" give "-0.500000 mV".
// Units are neither compared nor converted, so the difference has a meaning only for values of the
// same unit. Without a unit the text ends in a blank.
std::string errorText(const std::string& a, const std::string& b) {
  const Operand x = operand(a);
  const Operand y = operand(b);
  if (!x.read || !y.read) return "NA";
  return numberText(x.value - y.value, y.unit);
}

std::string lowerLimitText(const std::string& ref, const std::string& limit) { return limitText(ref, limit, -1); }

std::string upperLimitText(const std::string& ref, const std::string& limit) { return limitText(ref, limit, +1); }

// An element without the "ID" prefix is a single reading: it has no result word or measurements to
// format.
ReportItemPtr formatAIDevice(const pugi::xml_node& device) {
  if (!hasIdPrefix(device)) return plainRow(device);
  return deviceRow(device, deviceLabel(device), aiLine);
}

ReportItemPtr formatIEPEBiasDevice(const pugi::xml_node& device) {
  if (!hasIdPrefix(device)) return plainRow(device);
  const std::string name = attribute(device, "Device");
  return deviceRow(device, name.empty() ? "EmptyNode" : name, iepeBiasLine);
}
