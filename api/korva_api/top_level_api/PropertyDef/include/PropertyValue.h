// The values of the board property model: the tagged value `ValueVariant`,
// the span of two floats, the attribute map that hangs names on values, and
// the element lists (the allowed values of a property) with their searches.
#pragma once

#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "CompactText.h"
#include "Scalar.h"
#include "ValueUnit.h"

namespace Prop {

struct ValueSpan {
  float high = 0.0f;
  float low = 0.0f;
};

// A tagged value. The tag is the payload's index: 0 none (an empty text),
// 1 text, 2 unsigned, 3 float, 4 value with unit, 5 span, 6 rational.
class ValueVariant {
 public:
  enum Tag : int32_t { None = 0, Text = 1, UInt = 2, Float = 3, ValueUnit = 4, Span = 5, Rational = 6 };

  ValueVariant() = default;
  explicit ValueVariant(std::string text) : payload_(std::in_place_index<Text>, std::string_view(text)) {}
  explicit ValueVariant(const char* text)
      : payload_(std::in_place_index<Text>, std::string_view(text != nullptr ? text : "")) {}
  explicit ValueVariant(uint32_t value) : payload_(std::in_place_index<UInt>, value) {}
  explicit ValueVariant(float value) : payload_(std::in_place_index<Float>, value) {}
  explicit ValueVariant(const VALUEUNIT& value) : payload_(std::in_place_index<ValueUnit>, value) {}
  explicit ValueVariant(const ValueSpan& value) : payload_(std::in_place_index<Span>, value) {}
  explicit ValueVariant(const RationalScalar& value) : payload_(std::in_place_index<Rational>, value) {}

  // A text value made from a view, without a std::string between.
  static ValueVariant ofText(std::string_view text) { return ValueVariant(std::in_place_index<Text>, text); }

  int32_t tag() const { return static_cast<int32_t>(payload_.index()); }

  // The value replaced in place, without a temporary to move from.
  void setText(std::string_view text) { payload_.emplace<Text>(text); }
  void setUInt(uint32_t value) { payload_.emplace<UInt>(value); }
  void setFloat(float value) { payload_.emplace<Float>(value); }
  void setSpan(const ValueSpan& value) { payload_.emplace<Span>(value); }

  // Texts are read like atol and atof, but a number too large for the result
  // gives 0 instead of undefined behaviour.
  uint32_t asUInt() const;
  int32_t asInt() const { return static_cast<int32_t>(asUInt()); }
  float asFloat() const;
  VALUEUNIT asValueUnit() const;
  // Throws std::runtime_error("Not a rational scalar") unless rational.
  RationalScalar asRationalScalar() const;
  ValueSpan asSpan() const;

  bool isNumeric() const;
  bool isText() const { return tag() == Text; }
  bool isValueUnit() const { return tag() == ValueUnit; }
  bool isSpan() const { return tag() == Span; }

  std::string toString() const;

  // A float equals the span {x, -x}; otherwise equal tags (not none) and
  // equal payloads.
  friend bool operator==(const ValueVariant& a, const ValueVariant& b);

 private:
  template <std::size_t Index, class Arg>
  ValueVariant(std::in_place_index_t<Index> index, Arg&& arg) : payload_(index, std::forward<Arg>(arg)) {}

  // Texts in 24 bytes, like the largest other payload: a value takes 32.
  std::variant<CompactText, CompactText, uint32_t, float, VALUEUNIT, ValueSpan, RationalScalar> payload_;
};

struct NamedValue {
  NamedValue() = default;
  NamedValue(std::string_view attributeName, ValueVariant attributeValue)
      : name(attributeName), value(std::move(attributeValue)) {}
  // Made with a text or a number in place, without a value to move from.
  NamedValue(std::string_view attributeName, std::string_view text)
      : name(attributeName), value(ValueVariant::ofText(text)) {}
  NamedValue(std::string_view attributeName, uint32_t number) : name(attributeName), value(number) {}

  CompactText name;
  ValueVariant value;
};

// Attributes sorted by name; names compare without regard to ASCII case and
// keep the spelling they were first stored with. Every allowed value
// carries its "ID" and seldom more: one attribute lives in the map itself,
// without an allocation of its own. A second one moves them to the heap,
// which costs less than the room for two in every element and property of
// a board model.
class AttributeMap {
 public:
  const ValueVariant* find(std::string_view name) const;
  void set(std::string_view name, ValueVariant value);
  // The value of that name, inserted empty when missing; the caller then
  // sets it in place.
  ValueVariant& slot(std::string_view name);
  // slot(name).setText(text) and slot(name).setUInt(value), with a name
  // after the last one (the usual case) made with its value at once.
  void setText(std::string_view name, std::string_view text);
  void setUInt(std::string_view name, uint32_t value);
  // setText for each name and text in turn, with the same result; into an
  // empty map a few are first put in name order, so that each is appended
  // without a search or a move.
  void setTexts(const std::pair<std::string_view, std::string_view>* texts, std::size_t count);
  // Room for count attributes in all.
  void reserve(std::size_t count) { entries_.reserve(count); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  boost::container::small_vector<NamedValue, 1> entries_;
};

struct IDElement {
  // Provided, not defaulted: a new element at the end of a list (made as
  // `IDElement()`) is not zero-filled before its members are constructed.
  IDElement() noexcept {}
  IDElement(ValueVariant elementValue, AttributeMap elementAttributes = {})
      : value(std::move(elementValue)), attributes(std::move(elementAttributes)) {}

  ValueVariant value;
  AttributeMap attributes;
};

// The allowed values of a property in document order. Most properties
// offer one or two values: those sit in the list itself, without an
// allocation of their own; a longer list moves to the heap.
using IDElementVec = boost::container::small_vector<IDElement, 2>;

IDElementVec::const_iterator find(const IDElementVec& list, const ValueVariant& request);
int indexOf(const IDElementVec& list, const ValueVariant& request);
// The element of the smallest value not below the request, or the end.
IDElementVec::const_iterator findNotBelow(const IDElementVec& list, const ValueVariant& request);
// The element of the largest value (the last of equals), or the end of an empty list.
IDElementVec::const_iterator findLargest(const IDElementVec& list);

}  // namespace Prop
