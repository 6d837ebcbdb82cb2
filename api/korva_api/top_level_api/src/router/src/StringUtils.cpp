#include "StringUtils.h"

#include <limits>

namespace StringUtils {
namespace {

char lowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool isNameStart(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool isNameChar(unsigned char c) noexcept {
  return isNameStart(c) || isDigit(static_cast<char>(c)) || c == '-' || c == '.';
}

}  // namespace

int split(const std::string& text, const std::string& separator, std::vector<std::string>& list, bool keepEmpty) {
  if (text.empty() || separator.empty()) return 0;
  int appended = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(separator, start);
    const std::size_t end = (found == std::string::npos) ? text.size() : found;
    if (end > start || keepEmpty) {
      list.emplace_back(text, start, end - start);
      ++appended;
    }
    if (found == std::string::npos) break;
    start = found + separator.size();
  }
  return appended;
}

bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

KeywordNumber splitTrailingNumber(std::string_view text) {
  std::size_t digitsStart = text.size();
  while (digitsStart > 0 && isDigit(text[digitsStart - 1])) --digitsStart;
  KeywordNumber result;
  result.keyword = std::string(text.substr(0, digitsStart));
  if (digitsStart == text.size()) return result;
  result.hasNumber = true;
  int64_t value = 0;
  for (std::size_t i = digitsStart; i < text.size(); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) {
      result.overflow = true;
      result.number = -1;
      return result;
    }
  }
  result.number = static_cast<int32_t>(value);
  return result;
}

bool isXmlElementName(std::string_view text) noexcept {
  // A local name, or a prefix and a local name joined by one ':'.
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    return isXmlElementName(text.substr(0, colon)) && text.find(':', colon + 1) == std::string_view::npos &&
           isXmlElementName(text.substr(colon + 1));
  }
  if (text.empty() || !isNameStart(static_cast<unsigned char>(text.front()))) return false;
  for (char c : text) {
    if (!isNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string xmlElementNameFor(std::string_view text) {
  if (isXmlElementName(text)) return std::string(text);
  std::string name;
  if (text.empty() || !isNameStart(static_cast<unsigned char>(text.front()))) name += '_';
  for (char c : text) name += isNameChar(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace StringUtils
