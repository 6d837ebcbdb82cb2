// Template instances: their property values, the flattened view, the key,
// value changes, case switches and the text dump.
#include "TEDSTemplateInstance.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>
#include <pugixml.hpp>
#include <stdexcept>
#include <unordered_set>

#include "TDLNodes.h"
#include "TEDSTemplate.h"

namespace nodes = teds::tdl::nodes;
using Property = TEDSTemplateInstance::Property;
using ValueType = Property::ValueType;

namespace {

Property make(std::string name, ValueType type, TEDSTemplateInstance::PropertyValue value, const nodes::Node* node) {
  Property property;
  property.name = std::move(name);
  property.type = type;
  property.value = std::move(value);
  property.node = node;
  return property;
}

// Calls `visit` for every property of the flattened order until it returns
// true; true when it did.
template <class Visit>
bool walkFlattened(const std::vector<Property>& properties, Visit& visit) {
  for (const Property& property : properties) {
    if (property.type == ValueType::Select) {
      continue;
    }
    if (property.type == ValueType::Array) {
      for (const auto& element : std::get<std::vector<TEDSTemplateInstance::StructElement>>(property.value)) {
        if (walkFlattened(element, visit)) {
          return true;
        }
      }
      continue;
    }
    if (visit(property)) {
      return true;
    }
  }
  return false;
}

// The kind of value a numeric field's node makes; None for a node of any
// other kind and for no node.
ValueType numericKindOf(const nodes::Node* node) {
  const auto* field = dynamic_cast<const nodes::Property*>(node);
  if (field == nullptr) {
    return ValueType::None;
  }
  switch (field->dataType()) {
    case nodes::DataType::Date:
      return ValueType::Date;
    case nodes::DataType::UnInt:
      return ValueType::UnInt;
    case nodes::DataType::ConRelRes:
    case nodes::DataType::ConRes:
    case nodes::DataType::Single:
      return ValueType::Float;
    default:
      return ValueType::None;
  }
}

// Whether a field can hold no value: Single fields have no all-ones code
// that decodes as one.
bool hasNoValueCode(const nodes::Node* node) {
  const auto* field = dynamic_cast<const nodes::Property*>(node);
  return field != nullptr && field->dataType() != nodes::DataType::Single && numericKindOf(node) != ValueType::None;
}

// The whole text as a value of that kind; empty when it is none.
std::optional<TEDSTemplateInstance::PropertyValue> valueOfText(ValueType kind, const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (kind == ValueType::Float) {
    double real = 0.0;
    const auto [end, error] = std::from_chars(first, last, real);
    if (error != std::errc() || end != last) {
      return std::nullopt;
    }
    return real;
  }
  std::uint32_t integer = 0;
  const auto [end, error] = std::from_chars(first, last, integer);
  if (error != std::errc() || end != last) {
    return std::nullopt;
  }
  return integer;
}

}  // namespace

Property Property::makeNone(std::string name, const nodes::Node* node) {
  return make(std::move(name), ValueType::None, std::uint32_t{0}, node);
}
Property Property::makeString(std::string name, std::string text, const nodes::Node* node) {
  return make(std::move(name), ValueType::String, std::move(text), node);
}
Property Property::makeFloat(std::string name, double value, const nodes::Node* node) {
  return make(std::move(name), ValueType::Float, value, node);
}
Property Property::makeUnInt(std::string name, std::uint32_t value, const nodes::Node* node) {
  return make(std::move(name), ValueType::UnInt, value, node);
}
Property Property::makeDate(std::string name, std::uint32_t value, const nodes::Node* node) {
  return make(std::move(name), ValueType::Date, value, node);
}
Property Property::makeEnum(std::string name, std::uint32_t code, std::string codeName, const nodes::Node* node) {
  return make(std::move(name), ValueType::Enum, EnumValue{code, std::move(codeName)}, node);
}
Property Property::makeEnumOf(std::string name, std::uint32_t code, const nodes::Node* node) {
  const auto* property = dynamic_cast<const nodes::EnumProperty*>(node);
  std::string codeName;
  if (property != nullptr && property->enumeration() != nullptr) {
    codeName = property->enumeration()->itemText(code);
  }
  return makeEnum(std::move(name), code, std::move(codeName), node);
}
Property Property::makeArray(std::string name, std::vector<StructElement> elements, const nodes::Node* node) {
  return make(std::move(name), ValueType::Array, std::move(elements), node);
}
Property Property::makeSelect(std::string name, std::uint32_t caseIndex, const nodes::Node* node) {
  const auto* select = dynamic_cast<const nodes::SelectCase*>(node);
  return make(std::move(name), ValueType::Select,
              EnumValue{caseIndex, select == nullptr ? std::string() : select->caseName(caseIndex)}, node);
}

void Property::print(std::ostream& out, const std::string& prefix) const {
  out << prefix << name << " = ";
  if (const auto* integer = std::get_if<std::uint32_t>(&value)) {
    out << *integer;
  } else if (const auto* real = std::get_if<double>(&value)) {
    out << *real;
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    out << "'" << *text << "'";
  } else if (const auto* code = std::get_if<EnumValue>(&value)) {
    out << code->code << ", '" << code->name << "'";
  } else {
    const auto& elements = std::get<std::vector<StructElement>>(value);
    out << "array[" << elements.size() << "] {" << std::endl;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      for (const Property& member : elements[i]) {
        member.print(out, prefix + " [" + std::to_string(i) + "] ");
      }
    }
    out << prefix << "}";
  }
  out << std::endl;
}

void TEDSTemplateInstance::reset(std::uint32_t manufacturerIdIn, std::uint32_t templateIdIn,
                                 const TEDSTemplate* templateDefIn) {
  manufacturerId = manufacturerIdIn;
  templateId = templateIdIn;
  templateDef = templateDefIn;
  properties.clear();
}

void TEDSTemplateInstance::resetFromTemplate(const TEDSTemplate& templ) {
  reset(static_cast<std::uint32_t>(templ.manufacturerId), static_cast<std::uint32_t>(templ.templateId), &templ);
}

const Property* TEDSTemplateInstance::propertyAt(std::size_t index) const {
  return index < properties.size() ? &properties[index] : nullptr;
}

std::uint32_t TEDSTemplateInstance::countProperties() const {
  std::uint32_t count = 0;
  auto counter = [&count](const Property&) {
    ++count;
    return false;
  };
  walkFlattened(properties, counter);
  return count;
}

bool TEDSTemplateInstance::getProperty(std::uint32_t n, Property& out) const {
  std::uint32_t position = 0;
  auto finder = [&](const Property& property) {
    if (position++ == n) {
      out = property;
      return true;
    }
    return false;
  };
  return walkFlattened(properties, finder);
}

std::string TEDSTemplateInstance::key() const {
  std::string text = manufacturerId == 0 ? "I" : "M" + std::to_string(manufacturerId);
  text += std::to_string(templateId);
  for (const Property& property : properties) {
    if (property.type == ValueType::Select) {
      text += "-" + std::to_string(std::get<EnumValue>(property.value).code);
    }
  }
  return text;
}

void TEDSTemplateInstance::print(std::ostream& out, const std::string& prefix) const {
  out << prefix << "Template " << manufacturerId << "-" << templateId << " instance" << std::endl;
  for (const Property& property : properties) {
    property.print(out, prefix + "  ");
  }
}

bool TEDSTemplateInstance::setValue(const std::string& propertyName, const PropertyValue& newValue) {
  for (std::size_t i = 0; i < properties.size(); ++i) {
    Property& property = properties[i];
    if (property.name != propertyName) {
      continue;
    }
    // A field that held no value takes a value of the kind its node makes
    // (a real number for ConRes, ConRelRes and Single), and from then on is
    // encoded as that value; without a node an integer, as before.
    if (property.type == ValueType::None) {
      ValueType kind = numericKindOf(property.node);
      if (kind == ValueType::None && property.node == nullptr) {
        kind = ValueType::UnInt;
      }
      const bool real = std::holds_alternative<double>(newValue);
      const bool integer = std::holds_alternative<std::uint32_t>(newValue);
      if (kind == ValueType::None || (kind == ValueType::Float ? !real : !integer)) {
        continue;
      }
      property.value = newValue;
      property.type = kind;
      return true;
    }
    if (property.value.index() != newValue.index()) {
      continue;
    }
    if (property.type == ValueType::Select) {
      return selectCase(i, std::get<EnumValue>(newValue));
    }
    property.value = newValue;
    return true;
  }
  return false;
}

bool TEDSTemplateInstance::setValueText(const std::string& propertyName, const std::string& text) {
  for (Property& property : properties) {
    const ValueType kind = numericKindOf(property.node);
    if (property.name != propertyName || kind == ValueType::None) {
      continue;
    }
    if (text.empty()) {
      if (!hasNoValueCode(property.node)) {
        return false;
      }
      property = Property::makeNone(property.name, property.node);
      return true;
    }
    auto value = valueOfText(kind, text);
    if (!value) {
      return false;
    }
    property.value = std::move(*value);
    property.type = kind;
    return true;
  }
  return false;
}

bool TEDSTemplateInstance::selectCase(std::size_t index, const EnumValue& newCase) {
  if (index >= properties.size()) {
    throw std::out_of_range("invalid vector subscript");
  }
  const EnumValue current = std::get<EnumValue>(properties[index].value);
  if (current.code == newCase.code) {
    return true;
  }
  const auto* select = dynamic_cast<const nodes::SelectCase*>(properties[index].node);
  if (select == nullptr) {
    return false;
  }
  // The values the old case made are those that follow the selector and
  // were made by a node of that case (nested cases included).
  std::vector<const nodes::Node*> oldNodes;
  for (std::size_t p = 0; p < select->nodeCount(current.code); ++p) {
    const nodes::Node* node = select->node(current.code, p);
    oldNodes.push_back(node);
    if (const auto* nested = dynamic_cast<const nodes::SelectCase*>(node)) {
      nested->collectCaseNodes(oldNodes);
    }
  }
  const std::unordered_set<const nodes::Node*> oldSet(oldNodes.begin(), oldNodes.end());
  const auto first = properties.begin() + static_cast<std::ptrdiff_t>(index) + 1;
  const auto last = std::find_if(first, properties.end(), [&oldSet](const Property& property) {
    return property.node == nullptr || oldSet.count(property.node) == 0;
  });
  properties.erase(first, last);

  nodes::Values fresh;
  for (std::size_t p = 0; p < select->nodeCount(newCase.code); ++p) {
    select->node(newCase.code, p)->readXml(fresh, pugi::xml_node());
  }
  properties[index].value = newCase;
  properties.insert(properties.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
  return true;
}
