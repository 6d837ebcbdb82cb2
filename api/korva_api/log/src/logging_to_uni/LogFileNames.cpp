// Full paths of the log files from configured names.
#include <plat/system.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "ApiLogSettings.h"
#include "DataFolders.h"
#include "LogResultCodes.h"

namespace {

using namespace korva_log_detail;

// The log-files data folder, else the temporary folder.
int logBaseFolder(std::string& folder) {
  if (getLogFilesFolder(folder) == 0) return 0;
  char temp[4096] = {};
  if (getTempFolder(temp, sizeof temp) == nullptr) return kInternalError;
  folder = temp;
  return 0;
}

std::string localTimeStamp(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y%m%d_%H%M", &local);
  return text;
}

}  // namespace

std::string getProgramFileName() {
  char path[4096] = {};
  const plat::DWORD length = plat::GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0) throw std::runtime_error("boost::dll::program_location() failed");
  return std::filesystem::path(path).filename().string();
}

int generateFilename(const std::string& text, const std::string& loggerName, std::string& path) {
  namespace fs = std::filesystem;
  if (loggerName.empty()) {
    path.clear();
    return 0;
  }
  // Control characters (line breaks, escapes) make no file name a log
  // reader could rely on; a host-supplied name with them is refused.
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return kParamInvalid;
  }
  const std::time_t now = std::time(nullptr);

  const bool folderOnly = text.empty() || text.back() == '/';
  const fs::path given(text);
  fs::path folder = folderOnly ? given : given.parent_path();
  const std::string file = folderOnly ? std::string() : given.filename().string();
  if (file == "." || file == "..") return kParamInvalid;

  if (!folder.is_absolute()) {
    // A relative folder is placed below the log-files folder and must stay
    // there: a host-supplied name never reaches other parts of the disk.
    for (const fs::path& part : folder) {
      if (part == "..") return kParamInvalid;
    }
    std::string base;
    if (const int rc = logBaseFolder(base); rc != 0) return rc;
    folder = folder.empty() ? fs::path(base) : fs::path(base) / folder;
  }

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return kCouldNotCreatePath;

  std::string name = file;
  if (name.empty()) {
    std::string program;
    try {
      program = getProgramFileName();
    } catch (const std::exception&) {
      return kInternalError;
    }
    name = loggerName + "(" + program + ")_" + localTimeStamp(now) + ".LOG";
  }
  path = (folder / name).lexically_normal().string();
  return 0;
}
