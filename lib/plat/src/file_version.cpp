// File version information: the resource beside the file (see the header).
#include "plat/file_version.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace plat {
namespace {

// The block handed out: a signature word in front of the fixed record, so
// that VerQueryValueA can tell a filled block from any other memory.
struct VersionBlock {
  DWORD marker;
  VS_FIXEDFILEINFO fixed;
};
constexpr DWORD kBlockMarker = 0x4B565256u;

std::optional<VS_FIXEDFILEINFO> readResource(const char* path) {
  std::error_code ec;
  if (!path || !*path || !std::filesystem::is_regular_file(path, ec)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::ifstream in(std::string(path) + ".version");
  std::string line;
  unsigned part[4] = {};
  char tail = 0;
  if (!in || !std::getline(in, line) ||
      std::sscanf(line.c_str(), "%u.%u.%u.%u%c", &part[0], &part[1], &part[2], &part[3], &tail) != 4 ||
      part[0] > 0xFFFF || part[1] > 0xFFFF || part[2] > 0xFFFF || part[3] > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = 0x00010000u;
  fixed.dwFileVersionMS = part[0] << 16 | part[1];
  fixed.dwFileVersionLS = part[2] << 16 | part[3];
  fixed.dwProductVersionMS = fixed.dwFileVersionMS;
  fixed.dwProductVersionLS = fixed.dwFileVersionLS;
  return fixed;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle) {
  if (handle) *handle = 0;
  if (!readResource(path)) return 0;
  SetLastError(ERROR_SUCCESS);
  return sizeof(VersionBlock);
}

bool GetFileVersionInfoA(const char* path, DWORD, DWORD size, void* data) {
  if (!data || size < sizeof(VersionBlock)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  const std::optional<VS_FIXEDFILEINFO> fixed = readResource(path);
  if (!fixed) return false;
  const VersionBlock block{kBlockMarker, *fixed};
  std::memcpy(data, &block, sizeof block);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool VerQueryValueA(const void* block, const char* subBlock, void** buffer, unsigned* length) {
  if (!block || !subBlock || !buffer || !length) return false;
  auto* versionBlock = static_cast<VersionBlock*>(const_cast<void*>(block));
  if (versionBlock->marker != kBlockMarker || std::strcmp(subBlock, "\\") != 0) return false;
  *buffer = &versionBlock->fixed;
  *length = sizeof(VS_FIXEDFILEINFO);
  return true;
}

}  // namespace plat
