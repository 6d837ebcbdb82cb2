// What the AI calculations share: the unit codes they use, the number of
// AI channel records of a board, and the numbers of the calibration
// documents (a whole text read as a decimal number, independent of the
// process locale).
#pragma once
#include <charconv>
#include <cstdint>
#include <string_view>

#include "BoardProp.h"

namespace paramupdateai::detail {

inline constexpr std::uint32_t kVolt = 0x10000u;
inline constexpr std::uint32_t kOhm = 0x30000u;
inline constexpr std::uint32_t kMilliVoltPerVolt = 0x50000u;
inline constexpr std::uint32_t kMilliAmpere = 0x21003u;
inline constexpr std::uint32_t kMicroAmpere = 0x21006u;
inline constexpr std::uint32_t kNoUnit = 0xFFFF0000u;
inline constexpr std::uint32_t kNoUnitMarker = 0xFFFF0001u;
inline constexpr int kAiChannels = static_cast<int>(sizeof(BOARD_PROP::AiChnProp) / sizeof(BOARD_PROP::AiChnProp[0]));

// False unless the whole text (an optional sign, then a number) is read.
inline bool readWholeNumber(std::string_view text, double& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace paramupdateai::detail
