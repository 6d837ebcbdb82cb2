// The one definition of the calibration server's channel logger.
#include "korva_cal/cal_logger.h"

#include <cstddef>
#include <cstdint>

UNI_DEFINE_CHANNEL_LOGGER(CAL_LOG);

namespace korva_cal {
namespace {

// The length of the well-formed UTF-8 sequence of a printable character
// at `at` (code point from U+00A0 on), or 0.
std::size_t printableSequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  std::uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    point = (point << 6) | (byte(at + i) & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are broken.
  static constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kShortest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
  return point >= 0xA0 ? length : 0;
}

}  // namespace

std::string printableLogText(std::string_view received) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(received.size());
  for (std::size_t at = 0; at < received.size();) {
    const auto byte = static_cast<std::uint8_t>(received[at]);
    if ((byte >= 0x20 && byte < 0x7F) || byte == '\t') {
      text.push_back(static_cast<char>(byte));
      ++at;
    } else if (const std::size_t length = byte >= 0x80 ? printableSequence(received, at) : 0; length != 0) {
      text.append(received.substr(at, length));
      at += length;
    } else {
      text += "\\x";
      text.push_back(kDigits[byte >> 4]);
      text.push_back(kDigits[byte & 0x0F]);
      ++at;
    }
  }
  return text;
}

}  // namespace korva_cal
