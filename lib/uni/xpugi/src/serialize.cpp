// Serialisation through pugixml's writers.
#include "xpugi/serialize.h"

#include <fstream>
#include <sstream>

namespace xpugi {
namespace {

unsigned formatFlags(bool indent) { return indent ? pugi::format_indent : pugi::format_raw; }

}  // namespace

std::string documentToString(const pugi::xml_document& document, bool indent) {
  std::ostringstream out;
  document.save(out, "\t", formatFlags(indent), pugi::encoding_utf8);
  return out.str();
}

std::string documentToString(const std::shared_ptr<pugi::xml_document>& document, bool indent) {
  return document ? documentToString(*document, indent) : std::string();
}

std::string toString(const pugi::xml_node& node, bool indent) {
  std::ostringstream out;
  node.print(out, "\t", formatFlags(indent), pugi::encoding_utf8);
  return out.str();
}

std::string toString(const pugi::xpath_node& node, bool indent) {
  return node.attribute() || !node.node() ? std::string() : toString(node.node(), indent);
}

bool saveDocumentFile(const pugi::xml_node& node, const std::string& path, bool indent) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.is_open()) return false;
  node.print(file, "\t", formatFlags(indent), pugi::encoding_utf8);
  // A full disk or an I/O error shows only in the stream state, often not
  // before the last buffer is flushed by the close.
  file.close();
  return !file.fail();
}

}  // namespace xpugi
