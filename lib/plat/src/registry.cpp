// File-backed HKEY_LOCAL_MACHINE. Key paths are case-insensitive as in
// Windows: each key segment is stored lower-cased as a folder; a value is a
// file "<lower-cased name>.value" holding a 4-byte little-endian type and the
// data. The default value (empty name) is stored as "@.value".
#include "plat/registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "plat/root.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

std::mutex keyMutex;  // guards openKeys and nextKey
std::map<std::uintptr_t, fs::path> openKeys;
std::uintptr_t nextKey = 0x1000;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A key or value name must not climb out of the store.
bool safeSegment(const std::string& segment) {
  return !segment.empty() && segment != "." && segment != ".." && segment.find('/') == std::string::npos;
}

bool keyFolder(HKEY key, const char* subKey, fs::path& out) {
  fs::path base;
  if (key == HKEY_LOCAL_MACHINE) {
    base = platRoot() / "registry" / "hklm";
  } else {
    std::lock_guard lock(keyMutex);
    auto it = openKeys.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == openKeys.end()) return false;
    base = it->second;
  }
  std::string rest = subKey ? subKey : "";
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string segment = lower(rest.substr(start, end - start));
    if (!segment.empty()) {
      if (!safeSegment(segment)) return false;
      base /= segment;
    }
    start = end + 1;
  }
  out = base;
  return true;
}

bool valueFile(HKEY key, const char* name, fs::path& out) {
  fs::path folder;
  if (!keyFolder(key, nullptr, folder)) return false;
  std::string n = name && *name ? lower(name) : "@";
  if (!safeSegment(n)) return false;
  out = folder / (n + ".value");
  return true;
}

void writeValueFile(const fs::path& file, DWORD type, const void* data, DWORD size, std::error_code& ec) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  unsigned char header[4] = {static_cast<unsigned char>(type), static_cast<unsigned char>(type >> 8),
                             static_cast<unsigned char>(type >> 16), static_cast<unsigned char>(type >> 24)};
  out.write(reinterpret_cast<const char*>(header), 4);
  if (size) out.write(static_cast<const char*>(data), size);
  if (!out) ec = std::make_error_code(std::errc::io_error);
}

// The serial map follows <root>/dev: one value "\device\<port>" per port,
// none for a port that is gone.
void refreshSerialComm(const fs::path& folder) {
  static std::mutex refreshMutex;  // two opens rebuild the folder one after the other
  std::lock_guard lock(refreshMutex);
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  for (const auto& entry : fs::directory_iterator(platRoot() / "dev", ec)) {
    const std::string port = entry.path().filename().string();
    // An entry names a port when it leads to a terminal device, whatever its
    // name ("COM7", "COMX"); a plain file or a link whose device is gone
    // names none.
    std::error_code gone;
    if (!fs::is_character_file(entry.path(), gone)) continue;
    std::error_code writeError;
    writeValueFile(folder / ("\\device\\" + lower(port) + ".value"), REG_SZ, port.c_str(),
                   static_cast<DWORD>(port.size() + 1), writeError);
  }
}

std::vector<fs::path> valueFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".value") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The stored type and data of a value file; false when it is not one.
bool readValueFile(const fs::path& file, DWORD& type, std::vector<unsigned char>& data) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 4) return false;
  type = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (DWORD(bytes[3]) << 24);
  data.assign(bytes.begin() + 4, bytes.end());
  return true;
}

HKEY registerKey(const fs::path& folder) {
  std::lock_guard lock(keyMutex);
  std::uintptr_t id = nextKey;
  nextKey += 4;
  openKeys.emplace(id, folder);
  return reinterpret_cast<HKEY>(id);
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  fs::path folder;
  if (!keyFolder(root, subKey, folder)) return ERROR_INVALID_HANDLE;
  fs::path serialComm;
  if (keyFolder(HKEY_LOCAL_MACHINE, kSerialCommKey, serialComm) && folder == serialComm) refreshSerialComm(folder);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return ERROR_FILE_NOT_FOUND;
  *result = registerKey(folder);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY root, const char* subKey, DWORD, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  fs::path folder;
  if (!keyFolder(root, subKey, folder)) return ERROR_INVALID_HANDLE;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    if (!isElevated()) return ERROR_ACCESS_DENIED;
    fs::create_directories(folder, ec);
    if (ec) return errorFromErrno(ec.value());
  }
  *result = registerKey(folder);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  std::lock_guard lock(keyMutex);
  return openKeys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* type, void* data, DWORD* size) {
  fs::path file;
  if (!valueFile(key, name, file)) return ERROR_INVALID_HANDLE;
  DWORD storedType = REG_NONE;
  std::vector<unsigned char> bytes;
  if (!readValueFile(file, storedType, bytes)) return ERROR_FILE_NOT_FOUND;
  DWORD length = static_cast<DWORD>(bytes.size());
  if (type) *type = storedType;
  if (!data) {
    if (size) *size = length;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (*size < length) {
    *size = length;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), length);
  *size = length;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  if (!isElevated()) return ERROR_ACCESS_DENIED;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  fs::path file;
  if (!valueFile(key, name, file)) return ERROR_INVALID_HANDLE;
  std::error_code ec;
  writeValueFile(file, type, data, size, ec);
  return ec ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, const char* name) {
  if (!isElevated()) return ERROR_ACCESS_DENIED;
  fs::path file;
  if (!valueFile(key, name, file)) return ERROR_INVALID_HANDLE;
  std::error_code ec;
  return fs::remove(file, ec) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegQueryInfoKeyA(HKEY key, DWORD* valueCount) {
  fs::path folder;
  if (!keyFolder(key, nullptr, folder)) return ERROR_INVALID_HANDLE;
  if (valueCount) *valueCount = static_cast<DWORD>(valueFiles(folder).size());
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, void* data, DWORD* dataSize) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  fs::path folder;
  if (!keyFolder(key, nullptr, folder)) return ERROR_INVALID_HANDLE;
  const std::vector<fs::path> files = valueFiles(folder);
  if (index >= files.size()) return ERROR_NO_MORE_ITEMS;
  std::string stored = files[index].stem().string();
  if (stored == "@") stored.clear();
  DWORD storedType = REG_NONE;
  std::vector<unsigned char> bytes;
  if (!readValueFile(files[index], storedType, bytes)) return ERROR_NO_MORE_ITEMS;
  // Win32 counts the name without its terminator but needs room for it.
  if (*nameSize <= stored.size()) {
    *nameSize = static_cast<DWORD>(stored.size() + 1);
    return ERROR_MORE_DATA;
  }
  if (data && (!dataSize || *dataSize < bytes.size())) {
    if (dataSize) *dataSize = static_cast<DWORD>(bytes.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, stored.c_str(), stored.size() + 1);
  *nameSize = static_cast<DWORD>(stored.size());
  if (type) *type = storedType;
  if (data) std::memcpy(data, bytes.data(), bytes.size());
  if (dataSize) *dataSize = static_cast<DWORD>(bytes.size());
  return ERROR_SUCCESS;
}

}  // namespace plat
