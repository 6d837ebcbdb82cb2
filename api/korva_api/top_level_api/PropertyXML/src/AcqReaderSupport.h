// What the acquisition section readers share: the reading of one element
// into one property (attributes, value list, settings) and the duplicate
// line.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "ElementConverters.h"
#include "Property.h"
#include "TraceArguments.h"
#include "TraceItemText.h"

inline constexpr uint32_t kAcqReadNothing = 0xFFFFFFFFu;
inline constexpr const char* kAcqKeyExists = "Key already exists : ";

// How an element's "ID" children become values.
struct AcqValueListForm {
  enum Converter { kDword, kFloat, kText };
  Converter converter;
  uint32_t kind;
  bool lookupNames;  // through getAcqValueCode
};

// Copies the element's attributes, converts its "ID" children and reads its
// "Setting" children, in this order. The converter's result is not passed on.
void readAcqPropertyElement(Prop::Property& property, pugi::xml_node element, const AcqValueListForm& form);

using AcqKeyNameItem = korva_trace::TraceCString<"const char* sName">;

// "Key already exists : " with the name as a trace item of Item's declaration.
template <class Item = AcqKeyNameItem, class Value>
std::string acqKeyExistsText(const Value& value) {
  return traceItemText<Item>(kAcqKeyExists, value);
}
