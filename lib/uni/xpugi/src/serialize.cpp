// Serialisation through pugixml's writers.
#include "xpugi/serialize.h"

#include <filesystem>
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

namespace {

// An existing file is written over in place and then cut to the new
// length: emptying it first would make the file system write the old
// blocks out at the close (the safeguard for files replaced by
// truncation), which costs far more than writing the document.
template <class Write>
bool writeFileInPlace(const std::string& path, Write&& write) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  const bool existed = file.is_open();
  if (!existed) file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!file.is_open()) return false;
  write(file);
  const std::streamoff written = file.tellp();
  // A full disk or an I/O error shows only in the stream state, often not
  // before the last buffer is flushed by the close.
  file.close();
  if (file.fail() || written < 0) return false;
  if (!existed) return true;
  // A device or other file without a length keeps what was written.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size <= static_cast<std::uintmax_t>(written)) return true;
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(written), error);
  return !error;
}

}  // namespace

bool saveDocumentFile(const pugi::xml_node& node, const std::string& path, bool indent) {
  return writeFileInPlace(
      path, [&](std::ostream& file) { node.print(file, "\t", formatFlags(indent), pugi::encoding_utf8); });
}

bool saveTextFile(std::string_view text, const std::string& path) {
  return writeFileInPlace(
      path, [&](std::ostream& file) { file.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

}  // namespace xpugi
