// The HKEY_LOCAL_MACHINE registry as a file-backed store under
// <root>/registry: one folder per key, one file per value holding its type
// and data. There is one view only (the 64-bit one). Writes and deletes need
// the elevated state, otherwise they fail with ERROR_ACCESS_DENIED.
#pragma once
#include <cstdint>

#include "plat/error.h"

namespace plat {

using HKEY = void*;
using LSTATUS = long;
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;
inline constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD KEY_WOW64_64KEY = 0x0100;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// All return a Win32 error number (ERROR_SUCCESS on success).
LSTATUS RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);
LSTATUS RegCreateKeyExA(HKEY root, const char* subKey, DWORD access, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
// Size-query protocol: a null data pointer reports the size; a too small
// buffer gives ERROR_MORE_DATA with the needed size in *size.
LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* type, void* data, DWORD* size);
LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD type, const void* data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, const char* name);
// The number of values of the key (the one field of the Win32 call that
// its users read here).
LSTATUS RegQueryInfoKeyA(HKEY key, DWORD* valueCount);
// The value at index in the key's enumeration order (by stored name);
// ERROR_NO_MORE_ITEMS past the last. nameSize and dataSize are in/out as in
// Win32: a too small buffer gives ERROR_MORE_DATA. Stored names come back
// lower-cased.
LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, void* data, DWORD* dataSize);

// "HARDWARE\DEVICEMAP\SERIALCOMM" lists one value per "COM<n>" entry of
// <root>/dev, as the system's serial drivers keep it; opening the key
// brings it up to date.
inline constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

}  // namespace plat
