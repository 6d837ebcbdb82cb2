// The target helpers of the executor and the answers.
#include <cctype>
#include <charconv>

#include "korva_cal/command_executor.h"

namespace korva_cal {

// Splits slash-separated targets into board number and item name. Leading letters out of BOARDID
// are skipped in either case, so "BoardID3/AI1" gives 3; a remainder that is not wholly a 32-bit
// number gives 0.
std::int32_t parseBoardId(const std::string& target) {
  std::string segment = target.substr(0, target.find('/'));
  for (char& c : segment) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t start = segment.find_first_not_of("BOARDID");
  if (start == std::string::npos) return 0;
  const char* first = segment.data() + start;
  const char* last = segment.data() + segment.size();
  if (*first == '+' && ++first != last && *first == '-') return 0;
  std::int32_t board = 0;
  const auto [end, error] = std::from_chars(first, last, board);
  return error == std::errc{} && end == last ? board : 0;
}

// Gives the text between the first two slashes: "Board1/AI2/Range" gives "AI2", a target without a
// slash an empty string.
std::string targetItemSegment(const std::string& target) {
  const std::size_t slash = target.find('/');
  if (slash == std::string::npos) return "";
  const std::size_t end = target.find('/', slash + 1);
  return target.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
}

}  // namespace korva_cal
