// Tick and file removal over the platform layer.
#include "uni/system_helpers.h"

#include <optional>

#include "plat/file.h"
#include "plat/system.h"
#include "plat/wide_text.h"

namespace uni {
namespace {}  // namespace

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
  auto narrow = plat::utf8FromWide(path);
  return narrow && deleteFile(*narrow);
}

}  // namespace uni
