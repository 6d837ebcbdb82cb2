// UTF-8 as RFC 3629 defines it: one to four bytes per code point, the
// shortest form only, no surrogates, nothing above U+10FFFF.
#include "math_expr/Utf8.h"

#include <cstdint>

namespace math_expr {
namespace {

// The top two bits decide: 0x82 masks to 0x80 and passes, while 0xC0, a lead byte, stays 0xC0 and
// fails.
bool isContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

}  // namespace

std::optional<std::u32string> decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;  // the least value of this length: below is overlong
    if (lead < 0x80u) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0u) == 0xC0u) {
      length = 2;
      value = lead & 0x1Fu;
      smallest = 0x80;
    } else if ((lead & 0xF0u) == 0xE0u) {
      length = 3;
      value = lead & 0x0Fu;
      smallest = 0x800;
    } else if ((lead & 0xF8u) == 0xF0u) {
      length = 4;
      value = lead & 0x07u;
      smallest = 0x10000;
    } else {
      return std::nullopt;  // a continuation byte or 0xF8 to 0xFF
    }
    // This must come before the loop, which reads text[i + k] unchecked. Since i < text.size(),
    // the subtraction cannot wrap. E2 82 at the end leaves 2 bytes of 3 and fails.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (!isContinuation(byte)) return std::nullopt;
      // Each continuation byte adds six low bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      value = (value << 6) | (byte & 0x3Fu);
    }
    // The bit patterns alone admit more than the standard does: C0 AF gives 0x2F, below 0x80; F4
    // 90 80 80 gives 0x110000; ED A0 80 gives the surrogate 0xD800.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    out.push_back(value);
    i += length;
  }
  return out;
}

// The length follows from the value alone, with no range check, so the result decodes again only
// for values decodeUtf8 can return. U+20AC becomes E2 82 AC.
std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) {
    const auto v = static_cast<std::uint32_t>(c);
    if (v < 0x80) {
      out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (v >> 6)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (v >> 12)));
      out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (v >> 18)));
      out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
  }
  return out;
}

}  // namespace math_expr
