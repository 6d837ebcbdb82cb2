// The text form of a CAN bit-timing parameter set.
#include "CANBitTiming.h"

#include <charconv>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kBitTimingElement = "CANBitTimingParameters";

std::string bitTimingPercentText(float samplePoint) {
  char buffer[64];
  const double percent = static_cast<double>(samplePoint) * 100.0;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

// The whole text a decimal integer with an optional sign, within 32 bits.
bool readBitTimingInteger(std::string_view text, int32_t& out) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// The whole text a decimal number; the percentage in steps of 0.1 %.
bool readBitTimingSamplePoint(std::string_view text, float& out) {
  if (text.empty()) return false;
  float percent = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  const float tenths = percent * 10.0f;
  // "inf", "nan" or a value beyond the integer range has no step to round to.
  if (!std::isfinite(tenths) || std::fabs(tenths) >= 2147483520.0f) return false;
  out = static_cast<float>(static_cast<int32_t>(std::round(tenths))) / 1000.0f;
  return true;
}

}  // namespace

std::string formatCANBitTimingXML(const CANBitTiming& timing, bool withPrescaler) {
  pugi::xml_document doc;
  pugi::xml_node element = doc.append_child(kBitTimingElement);
  element.append_attribute("SamplePoint") = bitTimingPercentText(timing.SamplePoint).c_str();
  element.append_attribute("BTL") = std::to_string(timing.BTL).c_str();
  element.append_attribute("TSeg1") = std::to_string(timing.TSeg1).c_str();
  element.append_attribute("TSeg2") = std::to_string(timing.TSeg2).c_str();
  if (withPrescaler) element.append_attribute("Prescaler") = std::to_string(timing.Prescaler).c_str();
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

bool parseCANBitTimingXML(const char* text, CANBitTiming& timing) {
  if (text == nullptr) return false;
  pugi::xml_document doc;
  if (!doc.load_string(text)) return false;
  const pugi::xml_node element = doc.child(kBitTimingElement);
  if (!element) return false;
  // Read into a copy: a text rejected half-way must not change the caller's
  // record, which may be the live timing of a port.
  CANBitTiming parsed;
  if (!readBitTimingSamplePoint(element.attribute("SamplePoint").value(), parsed.SamplePoint)) return false;
  if (!readBitTimingInteger(element.attribute("TSeg1").value(), parsed.TSeg1)) return false;
  if (!readBitTimingInteger(element.attribute("TSeg2").value(), parsed.TSeg2)) return false;
  if (!readBitTimingInteger(element.attribute("BTL").value(), parsed.BTL)) return false;
  const pugi::xml_attribute prescaler = element.attribute("Prescaler");
  if (prescaler && !readBitTimingInteger(prescaler.value(), parsed.Prescaler)) return false;
  timing = parsed;
  return true;
}
