// Files and handles in Win32 shapes. Exclusive opens (share mode 0) are
// advisory whole-file locks, so a second holder in this or another process
// gets ERROR_SHARING_VIOLATION.
#pragma once
#include <cstdint>
#include <memory>

#include "plat/error.h"

namespace plat {

using HANDLE = void*;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// An object behind a handle; device objects of later layers derive from it.
class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

// Registers an object and returns its handle (never 0, never all ones).
HANDLE registerHandle(std::shared_ptr<HandleObject> object);
// The object behind a handle, or null.
std::shared_ptr<HandleObject> lookupHandle(HANDLE handle);
// Releases the handle; false (ERROR_INVALID_HANDLE) for an unknown one.
bool CloseHandle(HANDLE handle);

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_BEGIN = 0;

// OPEN_ALWAYS / CREATE_ALWAYS on an existing file succeed with last error
// ERROR_ALREADY_EXISTS, otherwise last error ERROR_SUCCESS.
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, DWORD creation, DWORD flags);
bool ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read);
bool WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written);
bool SetFilePointerToStart(HANDLE file);
bool SetEndOfFile(HANDLE file);
bool FlushFileBuffers(HANDLE file);
bool DeleteFileA(const char* path);
DWORD GetFileAttributesA(const char* path);
bool SetFileAttributesA(const char* path, DWORD attributes);

}  // namespace plat
