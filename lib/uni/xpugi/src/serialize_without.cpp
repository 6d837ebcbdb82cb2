// The document printed piece by piece with pugixml's own writer, so that
// every name, text and attribute is escaped as a whole-document print
// escapes it.
#include "xpugi/serialize_without.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "xpugi/serialize.h"

namespace xpugi {
namespace {

constexpr unsigned kRaw = pugi::format_raw;

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& text) : text_(text) {}
  void write(const void* data, std::size_t size) override { text_.append(static_cast<const char*>(data), size); }

 private:
  std::string& text_;
};

// The document's own declaration counts only before its first element, as
// the document print looks for it.
bool declaresItself(const pugi::xml_document& document) {
  for (const pugi::xml_node& child : document.children()) {
    if (child.type() == pugi::node_declaration) return true;
    if (child.type() == pugi::node_element) return false;
  }
  return false;
}

// The element without its children, printed by pugixml from an element
// that has the same name and attributes ("<name a=\"v\"/>" in raw form).
std::string emptyElementText(const pugi::xml_node& element) {
  pugi::xml_document shell;
  pugi::xml_node tag = shell.append_child(element.name());
  for (const pugi::xml_attribute& attribute : element.attributes()) tag.append_copy(attribute);
  std::string text;
  StringWriter writer(text);
  tag.print(writer, "\t", kRaw, pugi::encoding_utf8);
  return text;
}

}  // namespace

std::string documentToStringWithout(const pugi::xml_document& document, const pugi::xml_node& omitted) {
  const pugi::xml_node top = document.document_element();
  if (!omitted || !top || omitted.parent() != top) return documentToString(document, false);
  std::string text;
  StringWriter writer(text);
  if (!declaresItself(document)) text += "<?xml version=\"1.0\"?>";
  for (const pugi::xml_node& child : document.children()) {
    if (child != top) {
      child.print(writer, "\t", kRaw, pugi::encoding_utf8);
      continue;
    }
    std::string tag = emptyElementText(top);
    bool hasChildren = false;
    for (const pugi::xml_node& inner : top.children()) hasChildren = hasChildren || inner != omitted;
    if (!hasChildren) {
      text += tag;  // nothing left inside: the empty-element form
      continue;
    }
    constexpr std::string_view kEmptyClose = "/>";
    tag.replace(tag.size() - kEmptyClose.size(), kEmptyClose.size(), ">");
    text += tag;
    for (const pugi::xml_node& inner : top.children())
      if (inner != omitted) inner.print(writer, "\t", kRaw, pugi::encoding_utf8);
    text += "</";
    text += top.name();
    text += '>';
  }
  return text;
}

}  // namespace xpugi
