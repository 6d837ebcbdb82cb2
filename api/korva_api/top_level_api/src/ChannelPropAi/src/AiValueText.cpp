// The value texts of the AI items.
#include "AiValueText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "AiValueNames.h"

namespace {

// Turns AI item values into text and reads lists of samples back from text. The float and double
// formatters first ask the value-name dictionary for a name of the integer part, and print digits
// when there is none. parseLookupTable takes the opposite way: it splits the text at ';', reads
// the elements in one number format and starts over in a later format when an element does not
// fit. The functions keep no state between calls.
constexpr uint32_t kMarkerKind = 0x7FFF0000u;

// The name of a value's integer part, when it has one under the mask.
const char* nameOfIntegerPart(double value, uint32_t kindMask) {
  // NaN and infinity have no integer part, and converting them to an integer below would be
  // undefined.
  if (!std::isfinite(value)) return nullptr;
  // The fraction is dropped, so 1.9 under kind 0x20000 is named "Butterworth" just as 1.0 is.
  const double whole = std::trunc(value);
  // The range must be checked before the cast, since converting a double outside the uint32_t
  // range is undefined.
  if (whole < 0.0 || whole > 4294967295.0) return nullptr;
  const auto code = static_cast<uint32_t>(whole);
  // Without a given kind, only markers count as names. The plain number 65537 equals 0x10001, the
  // code of "Voltage", and would otherwise print as that word.
  if (kindMask == kAiAnyKind && (code & 0xFFFF0000u) != kMarkerKind) return nullptr;
  const char* name = getAIPropertyCodeName(code, kindMask);
  return name && *name ? name : nullptr;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 0x7F can be.
std::string lowerText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The order is the order of trial: parseLookupTable steps from one enumerator to the next and
// stops at Floating, so a new format belongs before Floating.
enum class SampleFormat { Decimal, Hexadecimal, Floating };

// One element in one format; nullopt when it does not read in it or lies
// outside the format's range.
struct ElementReading {
  // False sends parseLookupTable on to the later formats; true without a sample ends the parse.
  // "9000000" is decimal but too large, so it fails at once and is not tried as hexadecimal.
  bool reads = false;
  std::optional<int32_t> sample;
};

ElementReading readDecimal(std::string_view element) {
  std::string_view digits = element;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return {};
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  }
  int64_t value = 0;
  // std::from_chars accepts a leading '-' but not '+', so the plus is skipped here.
  const char* first = element.data() + (element.front() == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, element.data() + element.size(), value);
  // The characters are known to be digits, so an error means a number too long for int64_t: a
  // range failure, not a wrong format.
  if (error != std::errc() || end != element.data() + element.size()) return {true, std::nullopt};
  // The limits are those of a signed 24-bit number, -2^23 to 2^23 - 1.
  if (value < -8388608 || value > 8388607) return {true, std::nullopt};
  return {true, static_cast<int32_t>(value)};
}

ElementReading readHexadecimal(std::string_view element) {
  std::string_view digits = element;
  // The prefix is optional, and std::from_chars does not accept it in base 16. In a hexadecimal
  // list a bare "10" therefore reads as 16.
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  if (digits.empty()) return {};
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFFFFFFu) return {true, std::nullopt};
  // The value is taken as a 32-bit two's complement pattern: 0xFF800000 becomes -8388608 and
  // passes, while 0x800000 stays +8388608 and is one too large.
  const auto pattern = static_cast<int32_t>(static_cast<uint32_t>(value));
  if (pattern < -8388608 || pattern > 8388607) return {true, std::nullopt};
  return {true, pattern};
}

// The element must not be empty, because its first character is read unchecked; splitElements
// drops empty ones.
ElementReading readFloating(std::string_view element) {
  double value = 0.0;
  const char* first = element.data() + (element.front() == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, element.data() + element.size(), value);
  // "nan" and "inf" are refused as not readable, although std::from_chars parses them.
  if (error != std::errc() || end != element.data() + element.size() || !std::isfinite(value)) return {};
  if (value < -1.0 || value > 1.0) return {true, std::nullopt};
  // Full scale is 8388607 on both sides: -1 gives -8388607, and 0.5 gives 4194303.5, cut to
  // 4194303.
  return {true, static_cast<int32_t>(std::trunc(value * 8388607.0))};
}

ElementReading readElement(SampleFormat format, std::string_view element) {
  switch (format) {
    case SampleFormat::Decimal:
      return readDecimal(element);
    case SampleFormat::Hexadecimal:
      return readHexadecimal(element);
    case SampleFormat::Floating:
      return readFloating(element);
  }
  return {};
}

// The views point into the caller's text, which must outlive them. Empty elements are skipped, so
// ";;3;;" gives just "3" and an empty text gives no elements.
std::vector<std::string_view> splitElements(std::string_view text) {
  std::vector<std::string_view> elements;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find(';', start);
    const std::string_view element = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!element.empty()) elements.push_back(element);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return elements;
}

}  // namespace

std::string formatAiFloat(float value, uint32_t kindMask) {
  if (const char* name = nameOfIntegerPart(value, kindMask)) return name;
  return formatAiNumber(value);
}

// Skips the name lookup, so a marker value prints as digits. Seven significant digits are kept:
// 12345678 becomes "1.234568E+07".
std::string formatAiNumber(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.7G", static_cast<double>(value));
  return text;
}

std::string formatAiDouble(double value, uint32_t kindMask) {
  if (const char* name = nameOfIntegerPart(value, kindMask)) return name;
  char text[64];
  // Seventeen significant digits are enough to read the same double back, at the price of texts
  // such as "0.10000000000000001" for 0.1.
  std::snprintf(text, sizeof text, "%.*g", 17, value);
  return text;
}

float getCoefficientDefault(const Prop::PropertyMap& mode, int index) {
  // The item's name carries the index as formatAiFloat writes it; below
  // 10^7 that is the plain decimal integer (no name, no exponent), written
  // here without the printf machinery: the defaults of every channel ask
  // for nine of them.
  const std::string item = index >= 0 && index < 10000000
                               ? "Coefficient" + std::to_string(index)
                               : "Coefficient" + formatAiFloat(static_cast<float>(index), kAiAnyKind);
  const Prop::ValueVariant value = mode.defaultValueOf(item);
  // A missing or non-numeric default gives 2147482624, which is 0x7FFFFC00, the code of
  // "PARAM_NOT_USED". A float holds it exactly, so it can be compared for equality and is named by
  // formatAiFloat.
  return value.isNumeric() ? value.asFloat() : 2147482624.0f;
}

// Both sides are compared as lower-case text, so the number 5 matches the element "5". A wanted
// text that contains ';' cannot match, since the list is cut there. Unlike splitElements, empty
// elements count here.
bool valueListContains(const Prop::ValueVariant& list, const Prop::ValueVariant& value) {
  const std::string wanted = lowerText(value.toString());
  const std::string elements = lowerText(list.toString());
  std::size_t start = 0;
  while (start <= elements.size()) {
    const std::size_t end = elements.find(';', start);
    // The comparison covers the element's full length, so "Volt" does not match "Voltage".
    if (elements.compare(start, end == std::string::npos ? std::string::npos : end - start, wanted) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// On failure samples is left empty, never partly filled. A text without elements succeeds with no
// samples.
bool parseLookupTable(std::vector<int32_t>& samples, std::string_view text) {
  samples.clear();
  const std::vector<std::string_view> elements = splitElements(text);
  SampleFormat format = SampleFormat::Decimal;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    ElementReading reading = readElement(format, elements[i]);
    if (!reading.reads) {
      // The first later format that reads the element becomes the list's
      // format, and the list is read again from its start.
      bool switched = false;
      for (int next = static_cast<int>(format) + 1; next <= static_cast<int>(SampleFormat::Floating); ++next) {
        if (readElement(static_cast<SampleFormat>(next), elements[i]).reads) {
          format = static_cast<SampleFormat>(next);
          switched = true;
          break;
        }
      }
      if (!switched) {
        samples.clear();
        return false;
      }
      // Samples read so far had another meaning: in "1;0.5" the 1 is first the sample 1, but as
      // floating point it is full scale, 8388607.
      samples.clear();
      // The loop's increment wraps this back to 0. The format only moves forward, so there are at
      // most two restarts.
      i = static_cast<std::size_t>(-1);
      continue;
    }
    if (!reading.sample) {
      samples.clear();
      return false;
    }
    samples.push_back(*reading.sample);
  }
  return true;
}
