// The value texts of the AI item handlers.
#include "AiItemText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "AiMemberRegistry.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "ChannelPropSupport.h"

namespace {

constexpr uint32_t kItemTextUnknownName = 0x7FFFF800u;

const char* skipLeadingSpace(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
  return text;
}

// The marker code a text names, or 0x7FFFF800.
uint32_t markerNamed(const char* text) { return getAIPropertyCodeFromName(text, kAiMarkerNamesOnly); }

bool isMarkerCodeValue(uint32_t code) { return (code & 0xFFFF0000u) == 0x7FFF0000u; }

// An optional sign and digits up to the end of the text.
bool readWholeInteger(const char* text, int32_t& value) {
  const char* end = text + std::strlen(text);
  const char* digits = text;
  bool negative = false;
  if (*digits == '+' || *digits == '-') {
    negative = *digits == '-';
    ++digits;
  }
  if (digits == end || *digits < '0' || *digits > '9') return false;
  int64_t magnitude = 0;
  const auto [stop, error] = std::from_chars(digits, end, magnitude);
  if (error != std::errc() || stop != end) return false;
  const int64_t number = negative ? -magnitude : magnitude;
  if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(number);
  return true;
}

bool closeEnough(float a, float b) {
  if (a == b) return true;
  return std::fabs(a - b) <= 1e-6f * std::fmax(std::fabs(a), std::fabs(b));
}

}  // namespace

bool isAiMarkerFloat(float value) { return std::isfinite(value) && value >= 2147418112.0f && value < 2147483648.0f; }

bool readAiNumberText(const char* text, float& value) {
  if (!text) return false;
  if (const uint32_t marker = markerNamed(text); marker != kItemTextUnknownName) {
    value = static_cast<float>(marker);
    return true;
  }
  const char* start = skipLeadingSpace(text);
  if (*start == '+' && start[1] != '-' && start[1] != '+') ++start;
  const char* end = start + std::strlen(start);
  if (start == end) return false;
  float number = 0.0f;
  const auto [stop, error] = std::from_chars(start, end, number, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(number)) return false;
  value = number;
  return true;
}

bool readAiFrequencyText(const char* text, float& value) {
  if (readAiNumberText(text, value)) return true;
  // A marker name carries no unit, and no unit makes one.
  double number = 0.0;
  if (!readNumberInUnit(text, "Hz", number) || std::fabs(number) > std::numeric_limits<float>::max()) return false;
  value = static_cast<float>(number);
  return true;
}

bool readAiMarkerText(const char* text, uint32_t& code) {
  if (!text) return false;
  const uint32_t marker = markerNamed(text);
  if (marker == kItemTextUnknownName) return false;
  code = marker;
  return true;
}

bool readAiIntegerText(const char* text, uint32_t& value) {
  if (!text) return false;
  if (const uint32_t marker = markerNamed(text); marker != kItemTextUnknownName) {
    value = marker;
    return true;
  }
  int32_t number = 0;
  if (!readWholeInteger(skipLeadingSpace(text), number)) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

bool readAiCodeText(const char* text, uint32_t kindMask, bool numbers, uint32_t& value) {
  if (!text) return false;
  const uint32_t code = getAIPropertyCodeFromName(text, kindMask);
  if (code != kItemTextUnknownName) {
    value = code;
    return true;
  }
  return numbers && readAiIntegerText(text, value);
}

bool readAiStrictInteger(const char* text, int32_t& value) { return text && readWholeInteger(text, value); }

std::string aiCodeText(uint32_t stored, uint32_t kindMask) {
  return getAIPropertyCodeName(isMarkerCodeValue(stored) ? stored : (stored | kindMask), 0);
}

std::string aiNumberText(float value) { return formatAiFloat(value, kAiAnyKind); }

std::string aiUnsignedText(uint32_t stored) {
  if (stored == kMarkerParamNotUsed) return getAIPropertyCodeName(stored, 0);
  return std::to_string(stored);
}

bool aiValueUnitText(const VALUEUNIT& value, std::string& text) {
  if (!isValidValueUnit(value)) {
    text = aiNumberText(value.Val);
    return true;
  }
  const char* name = unitName(value.Unit);
  if (!name || !*name) return false;
  std::ostringstream out;
  writeValueUnit(out, value);
  text = out.str();
  return true;
}

bool aiListHoldsValueUnit(const Prop::Property& property, const VALUEUNIT& value) {
  if (!std::isfinite(value.Val)) return false;
  if (Prop::indexOf(property.values, Prop::ValueVariant(value)) >= 0) return true;
  if (!isValidValueUnit(value) || isAiMarkerFloat(value.Val)) {
    return Prop::indexOf(property.values, Prop::ValueVariant(value.Val)) >= 0;
  }
  const uint32_t unit = getPropertyUnitCode(property);
  if (unit == UNIT_NONE || unit == UNIT_NONE_MARKER || unitKindOf(unit) != unitKindOf(value.Unit)) return false;
  const float converted = convertValueUnit(value, unit).Val;
  for (const Prop::IDElement& entry : property.values) {
    if (entry.value.tag() == Prop::ValueVariant::Float && closeEnough(entry.value.asFloat(), converted)) return true;
  }
  return false;
}
