// One sample position of one channel inside a scan of the measured board.
#pragma once

#include <cstdint>

namespace korva_cal {

struct ScanEntry {
  // The channel kinds of `type`.
  enum Type : std::int32_t {
    kAnalog = 0,
    kCounter = 1,
    kCounterSub = 2,
    kDigital = 3,
    kBoardCounter = 4,
    kBoardCounterSub = 5,
  };

  std::int32_t type = 0;
  std::int32_t index = 0;
  std::int32_t bitOffset = 0;
  // ORed together when the entries of a digital group are merged.
  std::uint64_t flags = 0;
  // For a digital group: the group width.
  std::int32_t bitSize = 0;
  std::int32_t spare = -1;

  bool operator==(const ScanEntry&) const = default;
};

}  // namespace korva_cal
