// Element list converters of the board property document.
#include "ElementConverters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "AcqValueNames.h"
#include "ApiLog.h"
#include "Scalar.h"
#include "TraceItemText.h"
#include "ValueText.h"
#include "signatures/PropertyReaderSignatures.h"
#include "xpugi/text.h"

namespace {

constexpr uint32_t kConvertOk = 0;
constexpr uint32_t kConvertIndexOutOfRange = 500000;                     // ERROR_INDEX_OUT_OF_RANGE
constexpr uint32_t kConvertUnmappable = static_cast<uint32_t>(-500001);  // WARNING_UNMAPPABLE_VALUE
constexpr uint32_t kConvertInternalError = 100010;                       // ERR_INTERNAL_ERROR
constexpr uint32_t kCodeNotInTable = 0x7FFFF800u;
constexpr uint32_t kCodeOff = 0x7FFFF200u;
constexpr uint32_t kCodeAuto = 0x7FFFF400u;

using ValueToMapItem = korva_trace::TraceString<"std::string value_to_map">;
using ElementNameItem = korva_trace::TraceCString<"const char* pElement.name()">;

// Takes one leading sign off the text.
bool takeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

// "ID" and a number in the manner of "ID%d", but a number beyond 32 bits
// makes the child no value child instead of undefined behaviour. Read in
// place up to the first character that is not part of it: no length is
// taken first.
bool readIdNumber(const char* name, int32_t& number) {
  if (name[0] != 'I' || name[1] != 'D') return false;
  const char* at = name + 2;
  while (*at == ' ' || (*at >= '\t' && *at <= '\r')) ++at;
  const bool negative = *at == '-';
  if (*at == '+' || *at == '-') ++at;
  const char* const digits = at;
  int64_t value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    value = value * 10 + (*at - '0');
    if (value > int64_t{1} << 31) return false;
  }
  if (at == digits) return false;
  if (negative) value = -value;
  if (value > INT32_MAX) return false;
  number = static_cast<int32_t>(value);
  return true;
}

// An optional sign and digits to the very end whose value fits 32 bits; a
// leading "-" gives the two's complement.
bool readUInt32Code(std::string_view text, uint32_t& out) {
  const bool negative = takeSign(text);
  if (text.empty()) return false;
  uint32_t value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  out = negative ? 0u - value : value;
  return true;
}

// A decimal floating-point number making up the whole text and fitting a float.
bool readWholeFloat(std::string_view text, float& out) {
  const bool negative = takeSign(text);
  if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return false;
  // Up to seven digits, the usual value text, name an integer below 2^24,
  // which a float holds exactly: the nearest float is that integer.
  if (text.size() <= 7 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    uint32_t digits = 0;
    for (const char c : text) digits = digits * 10 + static_cast<uint32_t>(c - '0');
    out = negative ? -static_cast<float>(digits) : static_cast<float>(digits);
    return true;
  }
  float value = 0.0f;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  out = negative ? -value : value;
  return true;
}

// The child's text as xpugi::getChildText gives it, always followed by a
// NUL: the one character-data child of a value element, when it needs no
// trimming, is read in the document itself; any other text is put together
// in buffer (whose storage serves every child of a list).
std::string_view readIdChildText(pugi::xml_node child, std::string& buffer) {
  const pugi::xml_node only = child.first_child();
  if (!only || only.next_sibling() || only.type() != pugi::node_pcdata) {
    buffer = xpugi::getChildText(child);
    return buffer;
  }
  const std::string_view whole(only.value());
  std::string_view text = whole;
  // A printable ASCII character other than the space is no blank in any
  // locale: only the others need the library's test.
  const auto isBlank = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u <= 0x20 || u >= 0x7F) && std::isspace(u) != 0;
  };
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  if (text.data() + text.size() == whole.data() + whole.size()) return text;
  buffer.assign(text);
  return buffer;
}

// The frame of the list converters: walks the ID children, lets convert
// turn each text (a view followed by a NUL) into a value (false: skipped), stores accepted values with
// their attributes and "ID", and applies the gap check. otherElementSeen
// (when given) is set for an element child that is no value child.
template <class Trace, class Convert>
uint32_t convertIdChildren(Trace& trace, Prop::IDElementVec& Elm, pugi::xml_node pNode, uint32_t& result,
                           bool gapCheckWhenEmpty, bool* otherElementSeen, Convert&& convert) {
  int32_t maxId = 0;
  uint32_t count = 0;
  std::string buffer;  // for the texts that are not read in place
  for (pugi::xml_node child = pNode.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    // A full list makes room for this child and all after it at once,
    // still growing geometrically when a list is filled in several calls;
    // a list that fits the room it has is never counted.
    if (Elm.size() == Elm.capacity()) {
      Elm.reserve(std::max(Elm.size() + countElementsFrom(child), 2 * Elm.size()));
    }
    int32_t id = 0;
    if (!readIdNumber(child.name(), id)) {
      if (otherElementSeen != nullptr) *otherElementSeen = true;
      KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug,
                           traceItemText<ElementNameItem>("Skipping Node starting with: ", child.name()));
      continue;
    }
    if (id > maxId) maxId = id;
    // The value is converted into its place at the end of the list; a
    // value that is not accepted leaves again.
    Prop::IDElement& element = Elm.emplace_back();
    if (!convert(child, readIdChildText(child, buffer), element.value)) {
      Elm.pop_back();
      continue;
    }
    if (child.first_attribute()) copyXMLAttributes(element.attributes, child, 1);
    element.attributes.setUInt("ID", static_cast<uint32_t>(id));
    ++count;
  }
  if ((count > 0 || gapCheckWhenEmpty) && static_cast<uint32_t>(maxId) >= count) result = kConvertIndexOutOfRange;
  return result;
}

template <class Trace>
void logNodeWithoutValue(Trace& trace, pugi::xml_node child) {
  KORVA_TRACE_LOG_TEXT(trace, LogOnError, traceItemText<ElementNameItem>("Node without value", child.name()));
}

}  // namespace

uint32_t XML2Elements_DW(Prop::IDElementVec& Elm, pugi::xml_node pNode, uint32_t dwContext, LookupFunction lookup,
                         bool* otherElementSeen) {
  korva_trace::ElementsLookupTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "XML2Elements_DW", Elm, pNode,
                                         dwContext, lookup);
  uint32_t result = kConvertOk;
  return convertIdChildren(
      trace, Elm, pNode, result, false, otherElementSeen,
      [&](pugi::xml_node, std::string_view text, Prop::ValueVariant& value) {
        uint32_t code = lookup != nullptr ? lookup(text.data(), dwContext) : kCodeNotInTable;
        if (code == kCodeNotInTable && !readUInt32Code(text, code)) {
          KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                               traceItemText<ValueToMapItem>("Unmappable Value in XML: ", std::string(text)));
          KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                               traceItemText<ValueToMapItem>("uint32 conversion failed for: ", std::string(text)));
          result = kConvertUnmappable;
          return false;
        }
        value.setUInt(code);
        return true;
      });
}

uint32_t XML2Elements_F(Prop::IDElementVec& Elm, pugi::xml_node pNode, uint32_t dwContext, LookupFunction lookup,
                        bool* otherElementSeen) {
  korva_trace::ElementsLookupTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "XML2Elements_F", Elm, pNode, dwContext,
                                         lookup);
  uint32_t result = kConvertOk;
  return convertIdChildren(
      trace, Elm, pNode, result, true, otherElementSeen,
      [&](pugi::xml_node child, std::string_view text, Prop::ValueVariant& value) {
        if (text.empty()) {
          logNodeWithoutValue(trace, child);
          return false;
        }
        const uint32_t code = lookup != nullptr ? lookup(text.data(), dwContext) : kCodeNotInTable;
        if (code == kCodeOff || code == kCodeAuto) {
          value.setFloat(static_cast<float>(code));
          return true;
        }
        if (code != kCodeNotInTable) {
          KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                               traceItemText<korva_trace::TraceCString<"const char* (pElement.name())">>(
                                   "Unmappable Value in XML: ", child.name()));
          return false;
        }
        float number = 0.0f;
        if (!readWholeFloat(text, number)) {
          KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                               traceItemText<ValueToMapItem>("Float conversion failed for: ", std::string(text)));
          return false;
        }
        if (number == static_cast<float>(kCodeNotInTable)) {
          KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                               traceItemText<ValueToMapItem>("Unmappable Value in XML: ", std::string(text)));
          result = kConvertUnmappable;
          return false;
        }
        value.setFloat(number);
        return true;
      });
}

uint32_t XML2Elements_STR(Prop::IDElementVec& Elm, pugi::xml_node pNode, bool* otherElementSeen) {
  korva_trace::ElementsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "XML2Elements_STR", Elm, pNode);
  uint32_t result = kConvertOk;
  return convertIdChildren(trace, Elm, pNode, result, true, otherElementSeen,
                           [](pugi::xml_node, std::string_view text, Prop::ValueVariant& value) {
                             value.setText(text);
                             return true;
                           });
}

uint32_t XML2Elements_Span(Prop::IDElementVec& Elm, pugi::xml_node pNode, bool* otherElementSeen) {
  korva_trace::ElementsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "XML2Elements_Span", Elm, pNode);
  uint32_t result = kConvertOk;
  return convertIdChildren(trace, Elm, pNode, result, true, otherElementSeen,
                           [](pugi::xml_node, std::string_view text, Prop::ValueVariant& value) {
                             Prop::ValueSpan span;
                             if (!parseValueSpan(&span.low, &span.high, text.data())) return false;
                             value.setSpan(span);
                             return true;
                           });
}

uint32_t XML2Elements_RationalScalar(Prop::IDElementVec& Elm, pugi::xml_node pNode) {
  korva_trace::ElementsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "XML2Elements_RationalScalar", Elm, pNode);
  const pugi::xml_attribute unitAttribute = pNode.attribute("Unit");
  uint32_t result = unitAttribute ? kConvertOk : kConvertInternalError;
  const std::string unitText = xpugi::getValue(unitAttribute);
  return convertIdChildren(trace, Elm, pNode, result, true, nullptr,
                           [&](pugi::xml_node child, std::string_view text, Prop::ValueVariant& value) {
                             if (text.empty()) {
                               logNodeWithoutValue(trace, child);
                               return false;
                             }
                             Scalar parsed;
                             if (!parseRationalScalarChecked(text, unitText, parsed)) {
                               KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                                                    traceItemText<korva_trace::TraceString<"std::string text">>(
                                                        "Float conversion failed for: ", std::string(text)));
                               return false;
                             }
                             value = Prop::ValueVariant(RationalScalar(parsed));
                             return true;
                           });
}

uint32_t XML2NamedElements_DW(Prop::NamedElement& Elm, pugi::xml_node pNode, LookupFunction lookup) {
  korva_trace::NamedElementsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "XML2NamedElements_DW", Elm, pNode);
  uint32_t result = kConvertOk;
  for (pugi::xml_node child = pNode.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string text = xpugi::getChildText(child);
    uint32_t code = kCodeNotInTable;
    if (lookup != nullptr) {
      code = lookup(text.c_str(), getRouteItemValueKind(child.name()));
    } else if (!readUInt32Code(text, code)) {
      KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                           traceItemText<ValueToMapItem>("uint32 conversion failed for: ", std::string(text)));
      continue;
    }
    if (code == kCodeNotInTable) {
      KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                           traceItemText<korva_trace::TraceCString<"const char* pElement.value()">>(
                               "Unmappable Value in XML: ", text.c_str()));
      result = kConvertUnmappable;
      continue;
    }
    const auto [it, inserted] = Elm.try_emplace(child.name(), Prop::IDElement{Prop::ValueVariant(code), {}});
    if (inserted) copyXMLAttributes(it->second.attributes, child);
  }
  return result;
}

std::size_t countElementsFrom(pugi::xml_node first) {
  std::size_t count = 0;
  for (pugi::xml_node node = first; node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element) ++count;
  }
  return count;
}

uint32_t copyXMLAttributes(Prop::AttributeMap& attributes, pugi::xml_node node, std::size_t roomForMore) {
  const pugi::xml_attribute first = node.first_attribute();
  if (!first) return 0;
  // One or two attributes, the rule, fit the map's own room: only a longer
  // list is counted to reserve for it at once.
  const pugi::xml_attribute second = first.next_attribute();
  const pugi::xml_attribute third = second ? second.next_attribute() : pugi::xml_attribute();
  std::size_t count = second ? 2 : 1;
  for (pugi::xml_attribute a = third; a; a = a.next_attribute()) ++count;
  if (attributes.size() + count + roomForMore > 2) attributes.reserve(attributes.size() + count + roomForMore);
  if (count == 1) {
    attributes.setText(first.name(), first.value());
    return 0;
  }
  // A few attributes go in at once, put in name order first ("Unit" before
  // "Type" would otherwise move the one already stored).
  constexpr std::size_t kAtOnce = 8;
  if (count <= kAtOnce) {
    std::pair<std::string_view, std::string_view> texts[kAtOnce];
    std::size_t n = 0;
    for (pugi::xml_attribute a = first; a; a = a.next_attribute()) texts[n++] = {a.name(), a.value()};
    attributes.setTexts(texts, n);
    return 0;
  }
  for (pugi::xml_attribute a = first; a; a = a.next_attribute()) {
    attributes.setText(a.name(), a.value());
  }
  return 0;
}

uint32_t readSettings(Prop::SettingMap& settings, pugi::xml_node node) {
  // The "Setting" children that carry all five attributes, in document
  // order; a walk rather than an XPath query, which would be compiled anew
  // for every property element.
  for (pugi::xml_node s = node.child("Setting"); s; s = s.next_sibling("Setting")) {
    const pugi::xml_attribute variable = s.attribute("VariableName");
    const pugi::xml_attribute type = s.attribute("Type");
    const pugi::xml_attribute path = s.attribute("Path");
    const pugi::xml_attribute item = s.attribute("Item");
    const pugi::xml_attribute unit = s.attribute("Unit");
    if (!variable || !type || !path || !item || !unit) continue;
    settings[variable.value()] = Prop::Setting{type.value(), path.value(), item.value(), unit.value()};
  }
  return 0;
}
