// The folder templates and their placeholders.
#include "support/app_paths.h"

#include <mutex>
#include <system_error>

#include "plat/system.h"
#include "support/shell_loggers.h"

namespace fs = std::filesystem;

namespace vema2explorer {
namespace {

// Held only while the path is stored or copied, not during file-system calls, so a slow disk does
// not block other threads.
std::mutex applicationPathLock;  // guards applicationFolder
fs::path applicationFolder;

const char* templateOf(AppPathKind kind) {
  switch (kind) {
    case AppPathKind::Lock:
      return "%COMMON_DOCUMENTS%/Velmaris/vema2explorer/Lock";
    case AppPathKind::Log:
      return "%COMMON_DOCUMENTS%/Velmaris/vema2explorer/log";
    case AppPathKind::Translation:
      return "%APP_DATA%/translation";
  }
  // Reached only by a value outside the enumerators; resolvePathTemplate turns the empty template
  // into an empty path.
  return "";
}

std::string sharedDocumentsFolder() {
  char buffer[260] = {};
  if (plat::SHGetFolderPathA(plat::CSIDL_COMMON_DOCUMENTS, buffer) == plat::S_OK) return buffer;
  char temp[260] = {};
  plat::DWORD length = plat::GetTempPathA(sizeof temp, temp);
  // A length of 0 means failure, and one that does not fit the buffer means no usable text was
  // written.
  if (length > 0 && length < sizeof temp) return std::string(temp, length);
  return {};
}

bool holdsMarker(const fs::path& folder) {
  std::error_code error;
  fs::file_status status = fs::status(folder.string() + kDataFolderMarker, error);
  // An entry of any type counts as the marker. An error such as denied access counts as absent, so
  // the search goes on upwards.
  return !error && status.type() != fs::file_type::not_found;
}

}  // namespace

void setApplicationPath(const std::string& argv0) {
  std::error_code error;
  fs::path program = fs::absolute(fs::path(argv0), error);
  if (error) program = fs::path(argv0);
  std::lock_guard<std::mutex> lock(applicationPathLock);
  // Normalising must come before parent_path: "./app" started in /opt/vema gives /opt/vema/./app,
  // whose parent would be "/opt/vema/." and cost the ancestor search one level.
  applicationFolder = program.lexically_normal().parent_path();
}

fs::path applicationPath() {
  std::lock_guard<std::mutex> lock(applicationPathLock);
  return applicationFolder;
}

std::string findApplicationDataFolder(const fs::path& folder) {
  fs::path current = folder;
  // From /opt/vema/bin the search tries that folder, /opt/vema, /opt and /. The parent of a root
  // is the root itself, so short paths merely repeat a test.
  for (int level = 0; level < 4; ++level) {
    if (holdsMarker(current)) return current.string();
    current = current.parent_path();
  }
  return {};
}

std::map<std::string, std::string> buildPathPlaceholders() {
  fs::path bin = applicationPath();
  return {
      {"%APP_BIN%", bin.string()},
      {"%APP_DATA%", findApplicationDataFolder(bin)},
      {"%COMMON_DOCUMENTS%", sharedDocumentsFolder()},
  };
}

fs::path resolvePathTemplate(const std::string& pathTemplate) {
  std::string text = pathTemplate;
  if (text.empty()) return {};
  for (const auto& [placeholder, value] : buildPathPlaceholders()) {
    std::string::size_type at = text.find(placeholder);
    if (at == std::string::npos) continue;
    // Tested only for a placeholder the template contains, so a missing marker file does not stop
    // the lock and log folders from resolving.
    if (value.empty()) return {};
    text.replace(at, placeholder.size(), value);
  }
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(text), error);
  // Normalising also removes the double separator left when a base folder ends in one: "/tmp/"
  // gives /tmp//Velmaris, then /tmp/Velmaris.
  return (error ? fs::path(text) : absolute).lexically_normal();
}

fs::path resolveAppPath(AppPathKind kind) {
  fs::path folder = resolvePathTemplate(templateOf(kind));
  if (folder.empty() && kind == AppPathKind::Translation)
    UNI_LOG(QT_TRANSLATOR, warning) << "no translation folder: no installation folder holding "
                                    << (kDataFolderMarker + 1) << " at or above " << applicationPath().string();
  return folder;
}

bool ensureDirectory(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  fs::file_status status = fs::status(folder, error);
  // The type is tested before the error because status also sets the error code for a missing
  // path.
  if (status.type() == fs::file_type::not_found) {
    fs::create_directories(folder, error);
    if (error) return false;
    return fs::is_directory(folder, error) && !error;
  }
  if (error) return false;
  return status.type() == fs::file_type::directory;
}

}  // namespace vema2explorer
