// Text helpers of the string interface. Keyword, item and property names
// compare without regard to ASCII case; nothing here looks at the locale.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace StringUtils {

// Appends the pieces of `text` between occurrences of `separator` to
// `list` (which is not emptied first) and returns how many it appended.
// Occurrences are found left to right and never overlap. An empty text or
// separator appends nothing; a text without the separator is one piece.
// Empty pieces are appended only with keepEmpty.
int split(const std::string& text, const std::string& separator, std::vector<std::string>& list, bool keepEmpty);

// ASCII case-insensitive comparisons.
bool equalsNoCase(std::string_view a, std::string_view b) noexcept;
bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept;
std::string toLowerAscii(std::string_view text);

// A keyword followed by a run of decimal digits, as target segments carry
// them.
struct KeywordNumber {
  std::string keyword;  // what precedes the digit run
  int32_t number = -1;  // -1: no digit run
  bool hasNumber = false;
  bool overflow = false;  // the digit run does not fit a 32-bit int
};
KeywordNumber splitTrailingNumber(std::string_view text);

// Whether `text` is a well-formed XML element name: a local name (a letter
// or '_' first, then letters, digits, '-', '.' or '_'), optionally behind a
// prefix of the same form and one ':'. Bytes of multi-byte UTF-8 sequences
// count as letters.
bool isXmlElementName(std::string_view text) noexcept;

// An element name for `text`: the text itself when it is one; otherwise the
// text with every character that no name may hold (':' included) made '_',
// behind a '_' when its first character cannot begin a name ("_" for the
// empty text).
std::string xmlElementNameFor(std::string_view text);

}  // namespace StringUtils
