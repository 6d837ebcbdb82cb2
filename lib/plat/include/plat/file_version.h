// File version information in the shapes of the Win32 version calls.
//
// A file's version resource is kept beside it, in "<file>.version": one
// line "major.minor.build.revision" (decimal, each 0..65535), written where
// the file is installed. The resource block these calls hand out holds the
// fixed file version information; its root block ("\") is that record.
#pragma once
#include <cstdint>

#include "plat/error.h"

namespace plat {

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // major << 16 | minor
  DWORD dwFileVersionLS;  // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// The size of the file's version block; 0 with ERROR_FILE_NOT_FOUND for a
// missing file and ERROR_RESOURCE_TYPE_NOT_FOUND for a file without (or
// with an unreadable) version resource. `handle` is set to 0.
DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle);
// Copies the version block into `data` (at least the size above).
bool GetFileVersionInfoA(const char* path, DWORD handle, DWORD size, void* data);
// "\" gives the fixed file version information of a block that
// GetFileVersionInfoA filled; any other sub-block is not found.
bool VerQueryValueA(const void* block, const char* subBlock, void** buffer, unsigned* length);

}  // namespace plat
