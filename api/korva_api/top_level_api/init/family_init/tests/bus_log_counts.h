// Counting transfers in a recorded bus log.
#pragma once
#include <string>

namespace board_init_test {

// How often `transfer` appears in `log`.
inline int occurrences(const std::string& log, const std::string& transfer) {
  int n = 0;
  for (std::size_t at = log.find(transfer); at != std::string::npos; at = log.find(transfer, at + 1)) ++n;
  return n;
}

}  // namespace board_init_test
