// The result query's target.
#include "korva_cal/result_target.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <string_view>

namespace korva_cal {

std::optional<ResultTarget> parseResultTarget(const std::string& target) {
  constexpr std::string_view kKeyword = "BoardId";
  const std::size_t slash = target.find('/');
  if (slash == std::string::npos || slash + 1 == target.size() || target.find('/', slash + 1) != std::string::npos)
    return std::nullopt;
  if (slash <= kKeyword.size() || ::strncasecmp(target.c_str(), kKeyword.data(), kKeyword.size()) != 0)
    return std::nullopt;
  const char* first = target.data() + kKeyword.size();
  const char* last = target.data() + slash;
  for (const char* c = first; c != last; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return std::nullopt;
  ResultTarget parsed;
  const auto [end, error] = std::from_chars(first, last, parsed.board);
  if (error != std::errc{} || end != last) return std::nullopt;
  parsed.channel = target.substr(slash + 1);
  return parsed;
}

}  // namespace korva_cal
