// Run-time loading of libraries by their Windows names: "vmpxi_api_x64.dll"
// is libvmpxi_api.so, looked up next to the executable first, then as the
// dynamic loader searches for the executable (LD_LIBRARY_PATH, the
// executable's run path, the cache, the system folders).
#pragma once
#include <string>

namespace plat {

using HMODULE = void*;

// "name_x64.dll" / "name.dll" -> "libname.so"; other names are kept.
std::string nativeLibraryName(const std::string& name);

HMODULE LoadLibraryA(const char* name);
void* GetProcAddress(HMODULE module, const char* symbol);
bool FreeLibrary(HMODULE module);

}  // namespace plat
