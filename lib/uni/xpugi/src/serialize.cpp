// Serialisation through pugixml's writers.
#include "xpugi/serialize.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

namespace xpugi {
namespace {

unsigned formatFlags(bool indent) { return indent ? pugi::format_indent : pugi::format_raw; }

// Hands the printer's output to a stream in large pieces: the printer
// writes a few kilobytes at a time, and a file stream passes each piece of
// that size to the system in a call of its own.
class ChunkedStreamWriter : public pugi::xml_writer {
 public:
  explicit ChunkedStreamWriter(std::ostream& out) : out_(out) { chunk_.reserve(kChunkBytes); }
  ChunkedStreamWriter(const ChunkedStreamWriter&) = delete;
  ChunkedStreamWriter& operator=(const ChunkedStreamWriter&) = delete;
  void write(const void* data, std::size_t size) override {
    if (chunk_.size() + size > kChunkBytes) flush();
    if (size >= kChunkBytes)
      out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    else
      chunk_.append(static_cast<const char*>(data), size);
  }
  void flush() {
    out_.write(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    chunk_.clear();
  }

 private:
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  std::ostream& out_;
  std::string chunk_;
};

}  // namespace

std::string documentToString(const pugi::xml_document& document, bool indent) {
  std::ostringstream out;
  document.save(out, "\t", formatFlags(indent), pugi::encoding_utf8);
  return out.str();
}

std::string documentToString(const std::shared_ptr<pugi::xml_document>& document, bool indent) {
  return document ? documentToString(*document, indent) : std::string();
}

namespace {

// A name the parser reads back as it was printed: an ASCII letter, "_" or
// ":" first, then letters, digits and "_", ":", "-", ".".
bool isPlainName(const char* name) {
  const auto startChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
  };
  if (!startChar(*name)) return false;
  for (const char* at = name + 1; *at; ++at)
    if (!startChar(*at) && !(*at >= '0' && *at <= '9') && *at != '-' && *at != '.') return false;
  return true;
}

// A text the parser keeps as it is: not empty, not white space only, and
// no carriage return (the parse turns it into a line feed).
bool isKeptText(const char* text) {
  bool content = false;
  for (const char* at = text; *at; ++at) {
    if (*at == '\r') return false;
    if (*at != ' ' && *at != '\t' && *at != '\n') content = true;
  }
  return content;
}

bool reparsesUnchanged(const pugi::xml_node& node) {
  if (node.type() == pugi::node_pcdata) {
    const pugi::xml_node before = node.previous_sibling();
    return isKeptText(node.value()) && !(before && before.type() == pugi::node_pcdata);
  }
  if (node.type() != pugi::node_element || !isPlainName(node.name())) return false;
  for (const pugi::xml_attribute& attribute : node.attributes())
    if (!isPlainName(attribute.name())) return false;
  return true;
}

}  // namespace

bool reparsesUnchanged(const pugi::xml_document& document) {
  bool element = false;
  for (const pugi::xml_node& top : document.children()) {
    if (top.type() != pugi::node_element) return false;
    element = true;
  }
  if (!element) return false;
  // Walked without recursion: a deep document costs no stack.
  pugi::xml_node node = document.first_child();
  while (node) {
    if (!reparsesUnchanged(node)) return false;
    if (const pugi::xml_node child = node.first_child()) {
      node = child;
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  return true;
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
  return writeFileInPlace(path, [&](std::ostream& file) {
    ChunkedStreamWriter writer(file);
    node.print(writer, "\t", formatFlags(indent), pugi::encoding_utf8);
    writer.flush();
  });
}

bool saveTextFile(std::string_view text, const std::string& path) {
  return writeFileInPlace(
      path, [&](std::ostream& file) { file.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

KeptDocument::KeptDocument(const pugi::xml_document& document) {
  if (reparsesUnchanged(document))
    text_ = documentToString(document, false);
  else
    document_.reset(document);
}

void KeptDocument::copyInto(pugi::xml_document& out) const {
  if (text_.empty()) {
    out.reset(document_);
    return;
  }
  const pugi::xml_parse_result parsed =
      out.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
  if (parsed) return;
  // Only memory can fail the parse of a text that parses back to its
  // document; what it left is no copy.
  out.reset();
  if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
  throw std::logic_error(std::string("a kept document does not parse back: ") + parsed.description());
}

}  // namespace xpugi
