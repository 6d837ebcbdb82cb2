// Run-time loading by Windows library names.
#include "plat/dynlib.h"

#include <dlfcn.h>

#include <filesystem>

#include "plat/error.h"
#include "plat/system.h"

namespace plat {
namespace fs = std::filesystem;

std::string nativeLibraryName(const std::string& name) {
  std::string stem = name;
  auto endsWith = [&](std::string_view suffix) {
    return stem.size() >= suffix.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), stem.rbegin(),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
  };
  if (!endsWith(".dll")) return name;
  stem.resize(stem.size() - 4);
  if (endsWith("_x64")) stem.resize(stem.size() - 4);
  return "lib" + stem + ".so";
}

HMODULE LoadLibraryA(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string file = nativeLibraryName(name);
  void* handle = nullptr;
  if (file.find('/') != std::string::npos) {
    handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  } else {
    char exe[4096] = {};
    if (GetModuleFileNameA(nullptr, exe, sizeof exe) > 0) {
      fs::path beside = fs::path(exe).parent_path() / file;
      std::error_code ec;
      if (fs::exists(beside, ec)) handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // The dynamic loader's search for this program (LD_LIBRARY_PATH, its
    // run path, the cache and the system folders): through dlmopen into the
    // base namespace, which no sanitizer stands in front of. A sanitizer's
    // dlopen makes its own runtime the caller, whose run path is not the
    // program's.
    if (!handle) handle = ::dlmopen(LM_ID_BASE, file.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  SetLastError(handle ? ERROR_SUCCESS : ERROR_MOD_NOT_FOUND);
  return handle;
}

void* GetProcAddress(HMODULE module, const char* symbol) {
  if (!module || !symbol) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* address = ::dlsym(module, symbol);
  SetLastError(address ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
  return address;
}

bool FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return ::dlclose(module) == 0;
}

}  // namespace plat
