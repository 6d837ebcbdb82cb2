// Property values: conversions, text form, equality, the attribute map and
// the searches over element lists.
#include "PropertyValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace Prop {

namespace {

// Converts property values between their tagged forms, prints and compares them, and keeps
// attributes sorted by name without regard to case. Conversions follow the tag: texts go through
// the leading-number readers, and a tag with no reading gives a neutral value such as 0 or NaN,
// except that asking for a rational throws. AttributeMap relies on its entries staying in order
// with one entry per name, so its setters append only a name that sorts last and send others
// through slot. The list searches use operator== for exact requests and searchNumber for the
// nearest and largest ones.
bool isBlankChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading blanks, an optional sign, then digits up to the first other
// character, as atol reads them. A magnitude beyond 32 bits gives 0: the
// value has no 32-bit reading.
// Skips leading blanks and one sign; the rest of the text.
std::string_view afterBlanksAndSign(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && isBlankChar(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return text.substr(i);
}

// Text after the digits is ignored, and no digits at all gives 0: " 12 apples" reads as 12.
uint32_t readLeadingInteger(std::string_view text) {
  bool negative = false;
  const std::string_view digits = afterBlanksAndSign(text, negative);
  uint64_t magnitude = 0;
  for (std::size_t i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(digits[i] - '0');
    // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    // "4294967296" stops here with 0.
    if (magnitude > 0xFFFFFFFFull) return 0;
  }
  const auto low = static_cast<uint32_t>(magnitude);
  // A negative number wraps modulo 2^32: "-1" becomes 0xFFFFFFFF, the same bits as a signed -1.
  return negative ? 0u - low : low;
}

// Leading blanks, then the longest number as atof reads it; a number that
// does not fit a float, or no number, gives 0.
float readLeadingFloat(std::string_view text) {
  bool negative = false;
  const std::string_view number = afterBlanksAndSign(text, negative);
  float value = 0.0f;
  // from_chars takes neither leading blanks nor a plus sign, which is why both are stripped first.
  // It also ignores the locale, so the decimal mark is a point everywhere.
  const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
  if (res.ec != std::errc()) return 0.0f;
  return negative ? -value : value;
}

uint32_t truncatedFloat(float value) {
  // Out of the signed 32-bit range (NaN included) gives 0x80000000.
  if (!(value > -2147483649.0f && value < 2147483648.0f)) return 0x80000000u;
  // Goes through the signed type because converting a float of -1 or below straight to unsigned is
  // undefined. -1.5 becomes -1, returned as 0xFFFFFFFF.
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

std::string formatGeneral(float value, int precision) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  return std::string(buf, res.ptr);
}

// The exact value of a float as a Scalar (m * 2^e); not valid when it does
// not fit in 64 bits.
Scalar exactScalarOf(const VALUEUNIT& v) {
  if (!std::isfinite(v.Val)) return Scalar::notValid(v.Unit);
  int exponent = 0;
  const float fraction = std::frexp(v.Val, &exponent);
  // A float has 24 significant bits, so scaling the fraction by 2^24 gives a whole number with
  // nothing lost. For 2.5, frexp gives 0.625 and 2, so the mantissa is 10485760 and the exponent
  // -22; removing factors of two leaves 5 and -1, which is 5/2.
  auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 24));
  exponent -= 24;
  if (mantissa == 0) return Scalar(0, 1, v.Unit);
  while (exponent < 0 && (mantissa % 2) == 0) {
    mantissa /= 2;
    ++exponent;
  }
  if (exponent >= 0) {
    // The mantissa is below 2^24, so a shift of at most 38 stays below 2^62 and fits.
    if (exponent > 38) return Scalar::notValid(v.Unit);
    return Scalar(mantissa << exponent, 1, v.Unit);
  }
  // 2^62 is the largest power of two that a signed 64-bit denominator can hold.
  if (exponent < -62) return Scalar::notValid(v.Unit);
  return Scalar(mantissa, int64_t{1} << -exponent, v.Unit);
}

// The number the searches compare: unsigned, float, a span's high end.
bool searchNumber(const ValueVariant& v, float& out) {
  switch (v.tag()) {
    case ValueVariant::UInt:
      out = static_cast<float>(v.asUInt());
      return true;
    case ValueVariant::Float:
      out = v.asFloat();
      return true;
    case ValueVariant::Span:
      out = v.asSpan().high;
      return true;
    default:
      // The output is left untouched, so the callers' starting values decide how an element or
      // request without a number behaves.
      return false;
  }
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Compared as unsigned bytes, so characters beyond ASCII sort after it even where char is
    // signed.
    const auto lx = static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x);
    const auto ly = static_cast<unsigned char>(y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
    return lx < ly;
  });
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const CompactText& text) { return os << text.view(); }

uint32_t ValueVariant::asUInt() const {
  switch (tag()) {
    case UInt:
      return std::get<UInt>(payload_);
    case Text:
      return readLeadingInteger(std::get<Text>(payload_));
    case Float:
      return truncatedFloat(std::get<Float>(payload_));
    default:
      return 0;
  }
}

float ValueVariant::asFloat() const {
  switch (tag()) {
    case Text:
      return readLeadingFloat(std::get<Text>(payload_));
    case UInt:
      return static_cast<float>(std::get<UInt>(payload_));
    case Float:
      return std::get<Float>(payload_);
    default:
      return 0.0f;
  }
}

VALUEUNIT ValueVariant::asValueUnit() const {
  // No conversion from other tags: even a plain Float gives 0 without a unit.
  if (tag() == ValueUnit) return std::get<ValueUnit>(payload_);
  return VALUEUNIT{0.0f, UNIT_NONE};
}

RationalScalar ValueVariant::asRationalScalar() const {
  if (tag() == Rational) return std::get<Rational>(payload_);
  throw std::runtime_error("Not a rational scalar");
}

ValueSpan ValueVariant::asSpan() const {
  if (tag() == Span) return std::get<Span>(payload_);
  if (tag() == Float) {
    const float x = std::get<Float>(payload_);
    // A float x stands for the span with the ends x and -x, which lets operator== compare a float
    // with a span.
    return ValueSpan{x, -x};
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  return ValueSpan{nan, nan};
}

bool ValueVariant::isNumeric() const {
  if (tag() == UInt || tag() == Float) return true;
  if (tag() == Text) {
    const std::string_view text = std::get<Text>(payload_);
    // Only the first character counts: "12 apples" is numeric, "-5" and " 5" are not.
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
  }
  return false;
}

std::string ValueVariant::toString() const {
  switch (tag()) {
    case Text:
      return std::get<Text>(payload_);
    case UInt:
      return std::to_string(std::get<UInt>(payload_));
    case Float:
      // Nine significant digits are enough to read back the same float; 0.1 prints as 0.100000001.
      return formatGeneral(std::get<Float>(payload_), 9);
    case ValueUnit:
      return exactScalarOf(std::get<ValueUnit>(payload_)).toString();
    case Span: {
      const ValueSpan s = std::get<Span>(payload_);
      // A span whose ends have the same size prints as one number: -5 to 5 gives "5", while -1 to
      // 5 gives "-1..5".
      if (std::fabs(s.low) == std::fabs(s.high)) return formatGeneral(std::fabs(s.high), 6);
      return formatGeneral(s.low, 6) + ".." + formatGeneral(s.high, 6);
    }
    case Rational:
      return std::get<Rational>(payload_).toString();
    default:
      return std::string();
  }
}

bool operator==(const ValueVariant& a, const ValueVariant& b) {
  using V = ValueVariant;
  if ((a.tag() == V::Float && b.tag() == V::Span) || (a.tag() == V::Span && b.tag() == V::Float)) {
    const ValueSpan x = a.asSpan();
    const ValueSpan y = b.asSpan();
    return x.high == y.high && x.low == y.low;
  }
  // Apart from float against span, values of different kinds are never equal: the number 5 and the
  // text "5" differ.
  if (a.tag() != b.tag()) return false;
  switch (a.tag()) {
    case V::Text:
      return std::get<V::Text>(a.payload_) == std::get<V::Text>(b.payload_);
    case V::UInt:
      return std::get<V::UInt>(a.payload_) == std::get<V::UInt>(b.payload_);
    case V::Float:
      return std::get<V::Float>(a.payload_) == std::get<V::Float>(b.payload_);
    case V::ValueUnit:
      return valueUnitEqual(std::get<V::ValueUnit>(a.payload_), std::get<V::ValueUnit>(b.payload_));
    case V::Span: {
      const ValueSpan x = std::get<V::Span>(a.payload_);
      const ValueSpan y = std::get<V::Span>(b.payload_);
      return x.high == y.high && x.low == y.low;
    }
    case V::Rational:
      return std::get<V::Rational>(a.payload_) == std::get<V::Rational>(b.payload_);
    default:
      return false;  // two empty values are never equal
  }
}

const ValueVariant* AttributeMap::find(std::string_view name) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const NamedValue& e, std::string_view n) { return lessIgnoringCase(e.name, n); });
  // lower_bound has passed all names below the wanted one; if the wanted name is not below this
  // one either, the two match regardless of case.
  if (it == entries_.end() || lessIgnoringCase(name, it->name)) return nullptr;
  return &it->value;
}

void AttributeMap::set(std::string_view name, ValueVariant value) { slot(name) = std::move(value); }

ValueVariant& AttributeMap::slot(std::string_view name) {
  // A name after the last one (the usual case) goes to the end without a
  // search. Made in its place: neither the name nor the value is moved after.
  if (entries_.empty() || lessIgnoringCase(entries_.back().name, name)) {
    NamedValue& placed = entries_.emplace_back();
    placed.name.assign(name);
    return placed.value;
  }
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const NamedValue& e, std::string_view n) { return lessIgnoringCase(e.name, n); });
  // An existing entry keeps the spelling it was first given: after "Unit", asking for "unit"
  // returns the same slot.
  if (it != entries_.end() && !lessIgnoringCase(name, it->name)) return it->value;
  const auto placed = entries_.emplace(it);
  placed->name.assign(name);
  return placed->value;
}

void AttributeMap::setText(std::string_view name, std::string_view text) {
  // The same condition as in slot; appending a name that does not sort last would break the order
  // find depends on.
  if (entries_.empty() || lessIgnoringCase(entries_.back().name, name)) {
    entries_.emplace_back(name, text);
    return;
  }
  slot(name).setText(text);
}

void AttributeMap::setTexts(const std::pair<std::string_view, std::string_view>* texts, std::size_t count) {
  constexpr std::size_t kOrderedAtOnce = 8;
  // The index arrays below have room for eight entries and the final loop only appends, so a
  // longer list or a map already in use is set one by one.
  if (!entries_.empty() || count > kOrderedAtOnce) {
    for (std::size_t i = 0; i < count; ++i) setText(texts[i].first, texts[i].second);
    return;
  }
  // In name order, one entry per name: a later text of a name replaces the
  // earlier one and keeps its spelling, as setText does. The k-th entry
  // takes its name from texts[name[k]] and its text from texts[text[k]].
  uint8_t name[kOrderedAtOnce];
  uint8_t text[kOrderedAtOnce];
  std::size_t size = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = size;
    while (at > 0 && lessIgnoringCase(texts[i].first, texts[name[at - 1]].first)) --at;
    // Neither name is below the other, so they are the same. With "Unit"=V, "ID"=3, "unit"=mV, the
    // third text meets the first here: the entry keeps name index 0 and takes text index 2, and
    // the result is ID=3, Unit=mV.
    if (at > 0 && !lessIgnoringCase(texts[name[at - 1]].first, texts[i].first)) {
      text[at - 1] = static_cast<uint8_t>(i);
      continue;
    }
    for (std::size_t j = size; j > at; --j) {
      name[j] = name[j - 1];
      text[j] = text[j - 1];
    }
    name[at] = text[at] = static_cast<uint8_t>(i);
    ++size;
  }
  for (std::size_t k = 0; k < size; ++k) entries_.emplace_back(texts[name[k]].first, texts[text[k]].second);
}

void AttributeMap::setUInt(std::string_view name, uint32_t value) {
  if (entries_.empty() || lessIgnoringCase(entries_.back().name, name)) {
    entries_.emplace_back(name, value);
    return;
  }
  slot(name).setUInt(value);
}

IDElementVec::const_iterator find(const IDElementVec& list, const ValueVariant& request) {
  // An empty request finds nothing, because empty values are never equal.
  return std::find_if(list.begin(), list.end(), [&](const IDElement& e) { return e.value == request; });
}

int indexOf(const IDElementVec& list, const ValueVariant& request) {
  const auto it = find(list, request);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

IDElementVec::const_iterator findNotBelow(const IDElementVec& list, const ValueVariant& request) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  if (!request.isSpan() && !request.isNumeric()) return list.end();
  float wanted = std::numeric_limits<float>::quiet_NaN();  // a numeric text never finds anything
  searchNumber(request, wanted);
  float best = kLargest;
  auto bestPos = list.end();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!it->value.isSpan() && !it->value.isNumeric()) continue;
    float number = kLargest;
    searchNumber(it->value, number);
    const float difference = number - wanted;
    // Elements below the request are skipped. A NaN difference passes this test but fails the next
    // one, so it is never chosen.
    if (difference < 0.0f) continue;
    // Strictly less keeps the first of equal elements. With 1000 and 2000 in the list, a request
    // for 1500 skips the first and takes the second, 500 above.
    if (difference < best) {
      best = difference;
      bestPos = it;
    }
  }
  return bestPos;
}

IDElementVec::const_iterator findLargest(const IDElementVec& list) {
  constexpr float kLowest = -std::numeric_limits<float>::max();
  float best = kLowest;
  auto bestPos = list.end();
  for (auto it = list.begin(); it != list.end(); ++it) {
    float number = kLowest;
    searchNumber(it->value, number);
    // "Not less" rather than "greater": ties go to the later element, and an element without a
    // number still replaces the starting position. A list of texts therefore gives its last
    // element, and an empty list gives end.
    if (!(number < best)) {
      best = number;
      bestPos = it;
    }
  }
  return bestPos;
}

}  // namespace Prop
