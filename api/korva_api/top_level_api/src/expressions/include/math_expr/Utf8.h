// The strict UTF-8 coding of expression texts: texts arrive as UTF-8 bytes
// and are parsed as 32-bit code points.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace math_expr {

// The code points of a UTF-8 text, or nothing when the text is not valid
// UTF-8: a byte that cannot begin or continue a sequence, a truncated
// sequence, an overlong form, a surrogate or a value above U+10FFFF.
std::optional<std::u32string> decodeUtf8(std::string_view text);

// The UTF-8 bytes of code points; each is below U+110000 and no surrogate
// (as decodeUtf8 gives them).
std::string encodeUtf8(std::u32string_view text);

}  // namespace math_expr
