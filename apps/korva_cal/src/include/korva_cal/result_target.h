// The board and channel a result query names, read as the device library
// reads a board target: the library refuses a first segment that is not
// "BoardId" followed by a board number, so the server answers no result of
// one either.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace korva_cal {

struct ResultTarget {
  std::int32_t board = 0;
  std::string channel;
};

// "BoardId<n>/<channel>": the keyword in any case, n the decimal digits
// that end the first segment (any number of them, as long as the value
// fits 32 bits), the channel one more segment, not empty. Nothing for any
// other text ("BoardIdX/AI0", "BoardId/AI0", "BoardId4294967296/AI0",
// "BoardId0/AI0/AI1", "BoardId0").
std::optional<ResultTarget> parseResultTarget(const std::string& target);

}  // namespace korva_cal
