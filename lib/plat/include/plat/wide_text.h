// Wide texts of the Win32-shaped calls (UTF-32 wchar_t on Linux) as the
// UTF-8 the system below takes.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Empty for surrogates and values beyond U+10FFFF, which are no text.
std::optional<std::string> utf8FromWide(std::wstring_view wide);
// A byte that begins no UTF-8 sequence, or a sequence cut short, stands for
// itself (U+0080..U+00FF), so no byte of a path is lost.
std::wstring wideFromUtf8(std::string_view text);

}  // namespace plat
