// The nodes of a TEDS template: each knows how its piece of the template's
// part of a TEDS bit stream is laid out. It decodes that piece into property
// values, encodes a value it made back into a bit stream, builds default or
// described values from the XML form of a TEDS, lists the property names it
// defines and prints itself. The description language parser creates the
// nodes; the template library binds enumerations and units after parsing;
// from then on the nodes do not change.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "TEDSTemplateInstance.h"
#include "UnitDefinition.h"

class TEDSBitStream;

namespace pugi {
class xml_node;
}

namespace teds::tdl::nodes {

using Value = TEDSTemplateInstance::Property;
using Values = std::vector<Value>;

// Who may change a value: ID (or none given), CAL, USR. Stored only.
enum class AccessLevel : std::int32_t { Id = 0, Cal = 1, Usr = 2 };

// The data types of a property line.
enum class DataType : std::int32_t {
  NotSet = 0,
  Date = 1,
  UnInt = 2,
  BitDigit = 3,
  BitBin = 4,
  Enum = 5,
  Chr5 = 6,
  ASCII = 7,
  Unicode = 8,
  String5 = 9,
  String7 = 10,
  String16 = 11,
  ConRelRes = 12,
  ConRes = 13,
  Single = 14,
};

// A property of a kind other than None describes a function of the
// transducer, not a TEDS field: decoding and XML reading skip it.
enum class FunctionKind : std::int32_t {
  None = 0,
  Default = 1,
  Initialize = 2,
  CtrlFunctionMask = 3,
  ReadWrite = 4,
  FunctionType = 5,
  Function = 6,
  Named = 7,
};

// What a node is. Every node class is final and answers its own kind, so a
// kind stands for the class: the loader sorts and binds the nodes of a
// template by kind (nodeAs) without a dynamic_cast per node and class.
enum class NodeKind {
  Abstract,
  Align,
  Enum,
  EnumProperty,
  PhysicalUnit,
  Property,
  SelectCase,
  Spacing,
  StructArray,
  UGId
};

class Node {
 public:
  virtual ~Node();
  virtual NodeKind kind() const = 0;
  virtual void print(std::ostream& out, const std::string& indent) const = 0;
  // Reads the node's bits and appends its values; false when decoding must stop.
  virtual bool decode(TEDSBitStream& reader, Values& values) const;
  // Writes one value this node made; false when it cannot be written.
  virtual bool encode(TEDSBitStream& writer, const Value& value) const;
  // Appends the values an XML description of a TEDS gives (the defaults
  // for an empty node).
  virtual bool readXml(Values& values, const pugi::xml_node& xmlNode) const;
  virtual void collectNames(const std::string& prefix, bool usePrefix, std::vector<std::string>& names) const;
  // The node's own field width in bits.
  virtual std::int32_t bitWidth() const;
};

using NodeList = std::vector<std::unique_ptr<Node>>;

class Abstract final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::Abstract;
  NodeKind kind() const override { return kKind; }
  explicit Abstract(std::string text) : text_(std::move(text)) {}
  void print(std::ostream& out, const std::string& indent) const override;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Alignment of the read position: not supported, so decoding stops here.
class Align final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::Align;
  NodeKind kind() const override { return kKind; }
  explicit Align(std::int32_t bits) : bits_(bits) {}
  void print(std::ostream& out, const std::string& indent) const override;
  bool decode(TEDSBitStream& reader, Values& values) const override;
  bool readXml(Values& values, const pugi::xml_node& xmlNode) const override;

 private:
  std::int32_t bits_;
};

class Enum final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::Enum;
  NodeKind kind() const override { return kKind; }
  using Item = std::variant<std::string, double>;
  explicit Enum(std::string name) : name_(std::move(name)) {}
  void print(std::ostream& out, const std::string& indent) const override;
  // Append an item; return its position.
  std::size_t addText(std::string text);
  std::size_t addNumber(double value);
  // Empty for a number item and past the end.
  std::string itemText(std::int64_t index) const;
  const std::string& name() const { return name_; }
  const std::vector<Item>& items() const { return items_; }

 private:
  std::string name_;
  std::vector<Item> items_;
};

class EnumProperty final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::EnumProperty;
  NodeKind kind() const override { return kKind; }
  EnumProperty(std::string name, std::string description, AccessLevel accessLevel, std::int32_t sizeBits,
               std::string enumName);
  void print(std::ostream& out, const std::string& indent) const override;
  bool decode(TEDSBitStream& reader, Values& values) const override;
  bool encode(TEDSBitStream& writer, const Value& value) const override;
  bool readXml(Values& values, const pugi::xml_node& xmlNode) const override;
  std::int32_t bitWidth() const override { return sizeBits_; }

  void setFixedIndex(std::int32_t index) { fixedIndex_ = index; }
  void setFixedName(std::string text) { fixedName_ = std::move(text); }
  const std::string& enumName() const { return enumName_; }
  void setEnumeration(const Enum* enumNode) { enumeration_ = enumNode; }
  const Enum* enumeration() const { return enumeration_; }
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  AccessLevel accessLevel() const { return accessLevel_; }

 private:
  bool isFixed() const { return fixedIndex_.has_value() || fixedName_.has_value(); }

  std::string name_;
  std::string description_;
  AccessLevel accessLevel_;
  std::int32_t sizeBits_;
  std::string enumName_;
  std::optional<std::int32_t> fixedIndex_;
  std::optional<std::string> fixedName_;
  const Enum* enumeration_ = nullptr;
};

class PhysicalUnit final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::PhysicalUnit;
  NodeKind kind() const override { return kKind; }
  PhysicalUnit(std::string name, std::int32_t kind, const UnitDefinition::Exponents& exponents, double scale,
               double offset)
      : name_(std::move(name)), definition_(kind, exponents, scale, offset) {}
  void print(std::ostream& out, const std::string& indent) const override;
  const std::string& name() const { return name_; }
  const UnitDefinition& definition() const { return definition_; }

 private:
  std::string name_;
  UnitDefinition definition_;
};

class Property final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::Property;
  NodeKind kind() const override { return kKind; }
  // Empty, a text, an unsigned integer or a double.
  using FixedValue = std::variant<std::monostate, std::string, std::uint32_t, double>;

  Property(std::string name, FunctionKind functionKind, std::string functionName, std::string description,
           AccessLevel accessLevel, std::int32_t sizeBits);
  void print(std::ostream& out, const std::string& indent) const override;
  bool decode(TEDSBitStream& reader, Values& values) const override;
  bool encode(TEDSBitStream& writer, const Value& value) const override;
  bool readXml(Values& values, const pugi::xml_node& xmlNode) const override;
  void collectNames(const std::string& prefix, bool usePrefix, std::vector<std::string>& names) const override;
  std::int32_t bitWidth() const override { return sizeBits_; }

  void setType(DataType dataType, bool hasFixedText, const std::string& fixedText);
  void setNumeric(DataType dataType, double start, double step, bool hasFixed, double fixedReal);
  void setFixedValue(FixedValue value) { fixedValue_ = std::move(value); }
  void setUnitTexts(std::string unitText, std::string unitName);
  void setInlineUnit(std::string unitText, std::int32_t kind, const UnitDefinition::Exponents& exponents, double scale,
                     double offset);
  const std::string& unitName() const { return unitName_; }
  void setUnit(const PhysicalUnit* unit) { unit_ = unit; }
  const PhysicalUnit* unit() const { return unit_; }
  const std::optional<UnitDefinition>& inlineUnit() const { return inlineUnit_; }
  const std::string& unitText() const { return unitText_; }

  // The name, with "[" suffix "]" for a function property: the function
  // keyword, or the function's own name for `Named`.
  std::string qualifiedName() const;
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  FunctionKind functionKind() const { return functionKind_; }
  AccessLevel accessLevel() const { return accessLevel_; }
  DataType dataType() const { return dataType_; }
  double start() const { return start_; }
  double step() const { return step_; }
  const FixedValue& fixedValue() const { return fixedValue_; }

 private:
  bool isText() const;
  bool hasFixed() const { return !std::holds_alternative<std::monostate>(fixedValue_); }
  // The value of a numeric code (a `None` for the no-value code).
  Value numericValue(std::uint32_t code, bool noValue) const;
  bool decodeText(TEDSBitStream& reader, Values& values) const;
  bool encodeText(TEDSBitStream& writer, const std::string& text) const;

  std::string name_;
  FunctionKind functionKind_;
  std::string functionName_;
  std::string description_;
  AccessLevel accessLevel_;
  std::string unitText_;
  std::string unitName_;
  const PhysicalUnit* unit_ = nullptr;
  std::optional<UnitDefinition> inlineUnit_;
  std::int32_t sizeBits_;
  DataType dataType_ = DataType::NotSet;
  double start_ = 0.0;
  double step_;
  FixedValue fixedValue_;
};

class SelectCase final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::SelectCase;
  NodeKind kind() const override { return kKind; }
  // Widths from 0 to kMaxSelectorBits have 2^width cases; any other width
  // has none.
  static constexpr std::int32_t kMaxSelectorBits = 16;

  SelectCase(std::string name, AccessLevel accessLevel, std::int32_t selectorBits);
  void print(std::ostream& out, const std::string& indent) const override;
  bool decode(TEDSBitStream& reader, Values& values) const override;
  bool encode(TEDSBitStream& writer, const Value& value) const override;
  bool readXml(Values& values, const pugi::xml_node& xmlNode) const override;
  void collectNames(const std::string& prefix, bool usePrefix, std::vector<std::string>& names) const override;
  std::int32_t bitWidth() const override { return selectorBits_; }

  // False (and nothing kept) for a case index without a case slot.
  bool setCaseName(std::size_t caseIndex, std::string text);
  bool addNode(std::size_t caseIndex, std::unique_ptr<Node> node);

  std::size_t caseCount() const { return cases_.size(); }
  std::size_t nodeCount(std::size_t caseIndex) const;
  const Node* node(std::size_t caseIndex, std::size_t position) const;
  std::string caseName(std::size_t caseIndex) const;
  // Every node of every case, nested select cases included, at any depth.
  void collectCaseNodes(std::vector<const Node*>& nodes) const;
  const std::string& name() const { return name_; }
  AccessLevel accessLevel() const { return accessLevel_; }

 private:
  std::string name_;
  AccessLevel accessLevel_;
  std::int32_t selectorBits_;
  std::vector<NodeList> cases_;
  std::vector<std::string> caseNames_;
};

class Spacing final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::Spacing;
  NodeKind kind() const override { return kKind; }
  void print(std::ostream& out, const std::string& indent) const override;
};

class StructArray final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::StructArray;
  NodeKind kind() const override { return kKind; }
  StructArray(std::string name, std::string description, AccessLevel accessLevel, std::int32_t countBits);
  void print(std::ostream& out, const std::string& indent) const override;
  bool decode(TEDSBitStream& reader, Values& values) const override;
  // The element count in the count width, then each element's values as
  // `decode` reads them.
  bool encode(TEDSBitStream& writer, const Value& value) const override;
  bool readXml(Values& values, const pugi::xml_node& xmlNode) const override;
  void collectNames(const std::string& prefix, bool usePrefix, std::vector<std::string>& names) const override;

  void addChild(std::unique_ptr<Node> node) { children_.push_back(std::move(node)); }
  std::size_t childCount() const { return children_.size(); }
  const Node* child(std::size_t position) const;
  const NodeList& children() const { return children_; }
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  AccessLevel accessLevel() const { return accessLevel_; }

 private:
  std::string name_;
  std::string description_;
  AccessLevel accessLevel_;
  std::int32_t countBits_;
  NodeList children_;
};

class UGId final : public Node {
 public:
  static constexpr NodeKind kKind = NodeKind::UGId;
  NodeKind kind() const override { return kKind; }
  UGId(std::string value, std::string description) : value_(std::move(value)), description_(std::move(description)) {}
  void print(std::ostream& out, const std::string& indent) const override;

 private:
  std::string value_;
  std::string description_;
};

// The node as a T when it is one, else null.
template <class T>
T* nodeAs(Node* node) {
  return node != nullptr && node->kind() == T::kKind ? static_cast<T*>(node) : nullptr;
}
template <class T>
const T* nodeAs(const Node* node) {
  return node != nullptr && node->kind() == T::kKind ? static_cast<const T*>(node) : nullptr;
}

// Encodes `values` in order, each through the node that made it; a value
// without node goes through the first node of `candidates` that matches it
// (a Property whose qualified name equals the value's name for text,
// number, integer and date values, an EnumProperty of that name for
// enumeration values). False at the first value that has no node or does
// not encode.
bool encodeValues(TEDSBitStream& writer, const Values& values, const NodeList& candidates);

}  // namespace teds::tdl::nodes
