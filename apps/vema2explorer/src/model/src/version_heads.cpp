// The version comparison.
#include "exq/version_heads.h"

#include <vector>

#include "exq/number_text.h"

namespace exq {
namespace {

std::vector<std::string> splitAtDots(const std::string& text) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == '.')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

}  // namespace

std::int32_t compareVersionHeads(const std::string& reference, const std::string& other) {
  const std::vector<std::string> mine = splitAtDots(reference);
  const std::vector<std::string> theirs = splitAtDots(other);
  if (mine.size() < 2 || theirs.size() < 2) return -1;
  for (std::size_t part = 0; part < 2; ++part) {
    std::int32_t a = 0, b = 0;
    if (!parseWholeInt32(mine[part], a) || !parseWholeInt32(theirs[part], b)) return -1;
    if (a > b) return -1;
    if (a < b) return 1;
  }
  return 0;
}

}  // namespace exq
