// The enclosure options of the enclosure listing: which options an
// enclosure type and table version has, where each option's value lies in
// the enclosure's data, and the keys it offers with their numbers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

namespace exq {

using XmlDocumentPtr = std::shared_ptr<pugi::xml_document>;

struct EnclosureOptionSet {
  std::uint32_t version = 0;
  std::uint32_t type = 0;
  // One document per option, its top element a copy of the "Option".
  std::vector<XmlDocumentPtr> options;
};

class VxEnclosureOptionMgr {
 public:
  explicit VxEnclosureOptionMgr(XmlDocumentPtr listing = nullptr) : listing_(std::move(listing)) {}

  // The manager reads the new listing from now on.
  void setListingDocument(XmlDocumentPtr listing) { listing_ = std::move(listing); }

  // -1 stands for the highest type or version of any table (each found on
  // its own). The options of every table of exactly that type and version,
  // in document order; none without a listing.
  EnclosureOptionSet getOptions(std::int32_t type, std::int32_t version) const;
  // The option's "Tag": where its value lies in the enclosure data.
  static std::string getOptionText(const XmlDocumentPtr& option);
  // The trimmed key texts, in order.
  static std::vector<std::string> getKeyTexts(const XmlDocumentPtr& option);
  // The "Value" of the first key of that text; 0 when none matches.
  static std::int32_t getKeyValue(const XmlDocumentPtr& option, const std::string& key);

 private:
  XmlDocumentPtr listing_;
};

}  // namespace exq
