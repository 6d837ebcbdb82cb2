// Serialisation to strings and files, UTF-8 without byte-order mark. With
// indent, one node per line indented by "\t"; without, the raw form.
#pragma once
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace xpugi {

// The document with an XML declaration first, unless it has one.
std::string documentToString(const pugi::xml_document& document, bool indent);
std::string documentToString(const std::shared_ptr<pugi::xml_document>& document, bool indent);

// True when the document's raw text (documentToString without indent),
// parsed with pugixml's default options, gives the same tree again: the
// same nodes with the same names, values and attributes. Known false for
// everything that parse drops or changes: declarations, comments,
// processing instructions, document types and CDATA sections,
// white-space-only or empty texts, texts side by side (they come back as
// one), a carriage return in a text (it comes back as a line feed), text
// outside the elements, a document without element, and names outside the
// plain ASCII name characters. A caller may then keep the document instead
// of printing and parsing it.
bool reparsesUnchanged(const pugi::xml_document& document);

// The node and its subtree, without a declaration.
std::string toString(const pugi::xml_node& node, bool indent);
// Empty unless the result is a node.
std::string toString(const pugi::xpath_node& node, bool indent);

// Writes the node as toString does into the file at the UTF-8 path (created
// or truncated). True only when the whole text reached the file.
bool saveDocumentFile(const pugi::xml_node& node, const std::string& path, bool indent);
// Writes the text (a node's toString, kept for several files) into the
// file as saveDocumentFile writes a node: the same bytes, the same result.
bool saveTextFile(std::string_view text, const std::string& path);

// A document kept to be copied out many times: as its raw text where that
// parses back to the same tree (see reparsesUnchanged), since the parse of
// a text costs less than a copy of the nodes, else as a copy of the nodes.
// Copying out only reads it: several threads may copy out at once. A parse
// that fails all the same (out of memory) throws std::bad_alloc and leaves
// the target empty.
class KeptDocument {
 public:
  explicit KeptDocument(const pugi::xml_document& document);
  KeptDocument(const KeptDocument&) = delete;
  KeptDocument& operator=(const KeptDocument&) = delete;
  // Makes `out` the same tree as the kept document.
  void copyInto(pugi::xml_document& out) const;

 private:
  pugi::xml_document document_;  // where the text would not parse back to it
  std::string text_;
};

}  // namespace xpugi
