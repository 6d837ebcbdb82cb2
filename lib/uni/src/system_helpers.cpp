// Tick and file removal over the platform layer.
#include "uni/system_helpers.h"

#include <optional>

#include "plat/file.h"
#include "plat/system.h"

namespace uni {
namespace {

// UTF-32 (Linux wchar_t) to UTF-8; empty for surrogates and values beyond
// U+10FFFF, which name no file.
std::optional<std::string> toUtf8(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    auto c = static_cast<std::uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::uint32_t getTickMs() { return plat::timeGetTime(); }

bool deleteFile(const std::string& path) {
  // An embedded NUL would silently name a different (shorter) path.
  if (path.find('\0') != std::string::npos) return false;
  plat::DWORD attributes = plat::GetFileAttributesA(path.c_str());
  if (attributes == plat::INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & plat::FILE_ATTRIBUTE_READONLY) &&
      !plat::SetFileAttributesA(path.c_str(), attributes & ~plat::FILE_ATTRIBUTE_READONLY))
    return false;
  return plat::DeleteFileA(path.c_str());
}

bool deleteFile(const std::wstring& path) {
  auto narrow = toUtf8(path);
  return narrow && deleteFile(*narrow);
}

}  // namespace uni
