// Data folders, module location and file-system queries.
#include "DataFolders.h"

#include <cstring>
#include <filesystem>

#include "plat/system.h"

namespace fs = std::filesystem;

namespace {

constexpr int kInternalError = 100010;  // ERR_INTERNAL_ERROR

int folderBelowDocuments(std::string& path, const char* suffix) {
  std::string docs;
  if (int rc = getCommonDocumentsFolder(docs); rc != 0) return rc;
  std::string folder = docs + suffix;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    try {
      createFolders(folder.c_str());
    } catch (const fs::filesystem_error&) {
      path = folder;
      return kInternalError;
    }
  }
  path = folder;
  return 0;
}

// An object of this library whose address identifies the library's module.
const char moduleAnchor = 0;

}  // namespace

int getCommonDocumentsFolder(std::string& path) {
  char buffer[260] = {};
  if (plat::SHGetFolderPathA(plat::CSIDL_COMMON_DOCUMENTS, buffer) != plat::S_OK) return kInternalError;
  path = buffer;
  return 0;
}

int getDataFolder(std::string& path) { return folderBelowDocuments(path, "/Velmaris/Korva"); }
int getLogFilesFolder(std::string& path) { return folderBelowDocuments(path, "/Velmaris/Korva/LogFiles"); }
int getSystemXMLFolder(std::string& path) { return folderBelowDocuments(path, "/Velmaris/Korva/SystemXML"); }
int getHWTestResultsFolder(std::string& path) { return folderBelowDocuments(path, "/Velmaris/Korva/HWTest_Results"); }
int getBackupFolder(std::string& path) { return folderBelowDocuments(path, "/Velmaris/Korva/Backup"); }

char* getModuleFolder(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return nullptr;
  // Each call asks anew through locals only, so any thread may call it.
  void* module = plat::moduleOfAddress(&moduleAnchor);
  if (!module) return nullptr;
  plat::GetModuleFileNameA(module, buffer, static_cast<plat::DWORD>(size));
  buffer[size - 1] = '\0';
  return buffer;
}

char* getTempFolder(char* buffer, std::size_t size) {
  if (!buffer) return nullptr;
  plat::DWORD n = plat::GetTempPathA(static_cast<plat::DWORD>(size), buffer);
  if (n == 0 || n > size - 1) {
    std::memset(buffer, 0, size);
    return nullptr;
  }
  for (int i = 0; i < 2 && n > 1 && buffer[n - 1] == '/'; ++i) buffer[--n] = '\0';
  std::error_code ec;
  if (!fs::is_directory(buffer, ec)) {
    try {
      createFolders(buffer);
    } catch (const fs::filesystem_error&) {
    }
  }
  return buffer;
}

std::string getTempDirectoryPath() { return fs::temp_directory_path().string(); }

bool createFolders(const char* path) {
  if (!path) return false;
  return fs::create_directories(path);
}

bool pathExists(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

std::uint64_t fileSize(const std::string& path) { return fs::file_size(path); }
