// The banner lines of the board description code in the developer log: an
// optional step name, 57 "-", a word ("Start", "End", "Start Merge"), 59 "-".
#pragma once
#include <string>
#include <string_view>

inline std::string descriptionBanner(std::string_view step, std::string_view word) {
  std::string line(step);
  line.append(57, '-').append(word).append(59, '-');
  return line;
}
