// The explorer's folders: the program's own folder recorded at start-up, the
// installation's data folder found by its marker file, and the folder kinds
// the program resolves from templates over those base folders.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace vema2explorer {

// The file whose presence marks a folder as the installation's data folder.
inline constexpr const char* kDataFolderMarker = "/licenses/license_qt_lgpl.xml";

enum class AppPathKind : int {
  Lock = 0,
  Log = 1,
  Translation = 2,
};

// Records the absolute folder of the program file named by argv[0], made
// absolute against the working folder of this moment.
void setApplicationPath(const std::string& argv0);
// The recorded folder, empty before setApplicationPath.
std::filesystem::path applicationPath();

// The first of the folder and its three nearest ancestors that holds the
// marker file, else empty.
std::string findApplicationDataFolder(const std::filesystem::path& folder);

// "%APP_BIN%", "%APP_DATA%" and "%COMMON_DOCUMENTS%" with their values now;
// the shared documents folder is the platform's, else its temporary
// folder, else empty.
std::map<std::string, std::string> buildPathPlaceholders();

// The absolute folder of the kind. Empty when the template's base folder is
// unknown (no shared documents or temporary folder, no marker file), so that
// nothing lands in a folder below the file system's root; for the
// translation folder a warning names the marker.
std::filesystem::path resolveAppPath(AppPathKind kind);
// The same for any template over the three placeholders (the first
// occurrence of each replaced).
std::filesystem::path resolvePathTemplate(const std::string& pathTemplate);

// Creates the folder and its missing parents; true when it exists as a
// folder afterwards, false for a file in its place or any failure.
bool ensureDirectory(const std::filesystem::path& folder);

}  // namespace vema2explorer
