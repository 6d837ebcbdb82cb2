// The content of one IEEE 1451.4 template inside one TEDS: manufacturer and
// template ID and the named property values in template order, and the
// content of a whole TEDS (Basic TEDS and its template instances).
//
// Property order: every top-level node of the template contributes its
// values in node order; a `Select` value is followed directly, at the same
// level, by the values of its selected case; an `Array` value holds its
// elements (one list of values each) inside itself.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

class TEDSTemplate;

namespace teds::tdl::nodes {
class Node;
}

class TEDSTemplateInstance {
 public:
  struct EnumValue {
    std::uint32_t code = 0;
    std::string name;
    bool operator==(const EnumValue&) const = default;
  };
  class Property;
  using StructElement = std::vector<Property>;
  // Alternatives: 0 unsigned integer, 1 double, 2 text, 3 struct elements,
  // 4 enumeration code with its name.
  using PropertyValue = std::variant<std::uint32_t, double, std::string, std::vector<StructElement>, EnumValue>;

  class Property {
   public:
    // The numbers are stored by other parts (the TEDS publisher writes them).
    enum class ValueType : std::int32_t {
      None = 0,    // the field held its all-ones code: no value (read from a
                   // document, the value may hold the text given for it)
      String = 1,  // text
      Float = 2,   // real number
      UnInt = 3,   // unsigned integer
      Date = 4,    // integer date
      Enum = 5,    // enumeration code with the code's name
      Array = 6,   // one list of values per element
      Select = 7,  // index of the selected case with the case's name
    };

    static Property makeNone(std::string name, const teds::tdl::nodes::Node* node);
    static Property makeString(std::string name, std::string text, const teds::tdl::nodes::Node* node);
    static Property makeFloat(std::string name, double value, const teds::tdl::nodes::Node* node);
    static Property makeUnInt(std::string name, std::uint32_t value, const teds::tdl::nodes::Node* node);
    static Property makeDate(std::string name, std::uint32_t value, const teds::tdl::nodes::Node* node);
    static Property makeEnum(std::string name, std::uint32_t code, std::string codeName,
                             const teds::tdl::nodes::Node* node);
    // The code's name is the item text of the node's enumeration (empty
    // without node or enumeration); `node` is an EnumProperty or null.
    static Property makeEnumOf(std::string name, std::uint32_t code, const teds::tdl::nodes::Node* node);
    static Property makeArray(std::string name, std::vector<StructElement> elements,
                              const teds::tdl::nodes::Node* node);
    // The case name is the SelectCase node's name of that case (empty
    // without node).
    static Property makeSelect(std::string name, std::uint32_t caseIndex, const teds::tdl::nodes::Node* node);

    // One line: prefix, name, " = ", the value text.
    void print(std::ostream& out, const std::string& prefix) const;

    std::string name;
    ValueType type = ValueType::None;
    PropertyValue value;
    // The node that made the value (owned by its template), used to encode it.
    const teds::tdl::nodes::Node* node = nullptr;
  };

  // Sets the three and removes all properties.
  void reset(std::uint32_t manufacturerIdIn, std::uint32_t templateIdIn, const TEDSTemplate* templateDefIn);
  void resetFromTemplate(const TEDSTemplate& templ);
  void addProperty(const Property& property) { properties.push_back(property); }
  // Null past the end.
  const Property* propertyAt(std::size_t index) const;
  std::size_t propertyCount() const { return properties.size(); }

  // The values in flattened order: a `Select` counts nothing, an `Array` the
  // values of its elements, anything else itself. Throws
  // std::bad_variant_access for an `Array` value that holds no elements list.
  std::uint32_t countProperties() const;
  bool getProperty(std::uint32_t n, Property& out) const;

  // "I" (IEEE) or "M" + manufacturer, the template ID, then "-" and the case
  // index of each top-level `Select` value: "I25-1-0", "M175".
  std::string key() const;
  void print(std::ostream& out, const std::string& prefix) const;

  // The first top-level property of that name whose value holds the same
  // alternative gets the value (a `Select` switches its case); a property
  // without a value takes a value of the kind its field makes (a real
  // number for ConRes, ConRelRes and Single, an integer for Date and
  // UnInt). False when there is none.
  bool setValue(const std::string& propertyName, const PropertyValue& newValue);
  // The value of a numeric field that a document gives without a kind: an
  // empty text leaves the field without a value (its all-ones code; a
  // Single has none and is refused), any other text must be a value of the
  // field's own type as a whole (a decimal integer for Date and UnInt, a
  // real number for ConRes, ConRelRes and Single). False when no numeric
  // field has that name or the text is refused; nothing changes then.
  bool setValueText(const std::string& propertyName, const std::string& text);
  // Switches the `Select` property at `index` to the case of `newCase`: the
  // values of the old case that follow it are replaced by the default values
  // of the new case's nodes. Throws std::out_of_range for an index past the
  // end and std::bad_variant_access when the property holds no EnumValue.
  bool selectCase(std::size_t index, const EnumValue& newCase);

  std::uint32_t manufacturerId = 0;  // 0 for IEEE templates
  std::uint32_t templateId = 0;
  const TEDSTemplate* templateDef = nullptr;  // owned by the template library
  std::vector<Property> properties;
};

// The content of one whole TEDS: Basic TEDS and its template instances.
struct TEDSDescription {
  std::int32_t version = 2;  // Basic TEDS layout, 1 or 2
  std::uint32_t manufacturerId = 0;
  std::uint32_t modelNumber = 0;
  char versionLetter = ' ';
  std::uint32_t versionNumber = 0;
  std::uint32_t serialNumber = 0;
  std::vector<TEDSTemplateInstance> instances;  // in image order
};
