// The board and enclosure models offered for the demo system, each with a
// copy of its listing entry, in a list kept in the natural order of names
// (B2 before B10).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace exq {

using XmlDocumentPtr = std::shared_ptr<pugi::xml_document>;

class ModelPickerItem {
 public:
  static constexpr std::int32_t kBoard = 1;
  static constexpr std::int32_t kEnclosure = 2;

  virtual ~ModelPickerItem() = default;

  std::int32_t kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const XmlDocumentPtr& description() const { return description_; }

 protected:
  ModelPickerItem(std::int32_t kind, std::string name, XmlDocumentPtr description)
      : kind_(kind), name_(std::move(name)), description_(std::move(description)) {}

 private:
  std::int32_t kind_;
  std::string name_;
  XmlDocumentPtr description_;
};

class BoardListItem : public ModelPickerItem {
 public:
  BoardListItem(std::string name, XmlDocumentPtr description)
      : ModelPickerItem(kBoard, std::move(name), std::move(description)) {}

  std::string familyName;
  std::string type;
  std::string connectorVariant;
};

class EnclosureListItem : public ModelPickerItem {
 public:
  EnclosureListItem(std::string name, XmlDocumentPtr description)
      : ModelPickerItem(kEnclosure, std::move(name), std::move(description)) {}

  std::string slotCountText = "0";
  std::int32_t slotCount = 0;
  // The number of the first user slot.
  std::int32_t slotOffset = 0;
};

// Whether a sorts before b: digit runs compare by their value and before
// any other run, other runs byte by byte, a name that ends first is less.
bool naturalLess(const std::string& a, const std::string& b);

class ModelPickerList {
 public:
  // Before the first picker whose name is not less: a new picker goes before
  // pickers of an equal name. A null picker is not taken.
  void insertSorted(std::unique_ptr<ModelPickerItem> picker);
  // Destroys the pickers; the storage stays for the next fill.
  void clear() { pickers_.clear(); }
  // Destroys the pickers and frees the storage.
  void release() { std::vector<std::unique_ptr<ModelPickerItem>>().swap(pickers_); }
  // Null outside [0, size).
  ModelPickerItem* at(std::int64_t position) const;
  std::int64_t size() const { return static_cast<std::int64_t>(pickers_.size()); }

 private:
  std::vector<std::unique_ptr<ModelPickerItem>> pickers_;
};

// Appends the text unless the list holds it already (byte for byte).
void addUniqueText(std::vector<std::string>& list, const std::string& text);

// The answer of fillBoardPickers without a list to fill or a text to read.
inline constexpr std::int32_t kNoPickerInput = 6;
// The answer of fillEnclosurePickers without a listing document.
inline constexpr std::int32_t kNoEnclosureListing = 2;

// One board picker per offered model of the board key-to-name listing text,
// and the filter texts "All" and the models' types. 6 (nothing changed)
// without a list or a text; 1000 when the text does not parse (the filters
// are "All" alone); else 0.
std::int32_t fillBoardPickers(ModelPickerList* pickers, std::vector<std::string>* filters, const std::string& listing);
// One enclosure picker per offered model of the parsed enclosure key-to-name
// listing, and the filter texts "All" and the models' slot counts. 2
// (nothing changed) without a document; else 0.
std::int32_t fillEnclosurePickers(ModelPickerList* pickers, std::vector<std::string>* filters,
                                  const XmlDocumentPtr& listing);
// A new document holding a copy of the node and everything below it.
XmlDocumentPtr copyNodeToDocument(const pugi::xml_node& node);

}  // namespace exq
