// Splitting a fuzz input into the texts of one request: the first fields
// end at line feeds, the last one takes the rest (line feeds included).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korva_fuzz {

inline std::vector<std::string> splitFuzzFields(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::vector<std::string> fields;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t position = 0;
  while (fields.size() + 1 < count) {
    std::size_t end = text.find('\n', position);
    if (end == std::string::npos) break;
    fields.push_back(text.substr(position, end - position));
    position = end + 1;
  }
  fields.push_back(position <= text.size() ? text.substr(position) : std::string());
  fields.resize(count);
  return fields;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> fuzzLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t position = 0;
  while (position <= text.size()) {
    std::size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(position, end - position));
    position = end + 1;
  }
  return lines;
}

}  // namespace korva_fuzz
