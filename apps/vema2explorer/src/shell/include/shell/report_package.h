// The report package for service and support: the configuration document,
// the device library's log, system and self-test result folders and the
// explorer's log packed into one zip archive, and the archive saved where
// the user wants it. Free of Qt and of state; any thread.
#pragma once
#include <string>
#include <system_error>
#include <vector>

namespace report_package {

// Result codes of the packing, rows of the explorer's status messages.
inline constexpr int kPacked = 0;
inline constexpr int kPackageFailed = 8;
inline constexpr int kNothingToCollect = 9;

struct FileList {
  // Relative paths with "/" as separator, in the order of the walk.
  std::vector<std::string> files;
  // Set when the walk itself failed; `files` is then empty.
  bool walkFailed = false;
};

// Whether a relative path stays out of the package ("lock_file" anywhere,
// in this letter case).
bool isLockFilePath(const std::string& relative);

// The regular files below `folder` (links to folders are not followed).
// Links, other kinds of entries and files whose canonical path leaves the
// folder are left out and logged on "olv" (a package meant for support
// must not carry any other file the user can read), as are lock files; the
// log names each as the package would, below `archiveFolder`.
FileList collectReportFiles(const std::string& folder, const std::string& archiveFolder = {});

// Where a package's files come from: every file below `folder`, or only its
// file `onlyFile`; in the archive below `archiveFolder` ("" the top).
struct PackageSource {
  std::string folder;
  std::string archiveFolder;
  std::string onlyFile;
};

// One file of the package: its folder, its path relative to that folder and
// its name in the archive.
struct PackageFile {
  std::string folder;
  std::string relative;
  std::string archiveName;
};

struct PackageFiles {
  std::vector<PackageFile> files;
  // Set when a folder's walk failed; `files` is then empty.
  bool walkFailed = false;
};

// Whether the file is a program or a library (an ELF, PE or Mach-O image),
// which a package for support never carries.
bool isProgramFile(const std::string& path);

// The files of the sources in their order, each as collectReportFiles
// lists a folder's, programs and libraries left out (and logged); a source
// folder that does not exist gives none. Two sources' files of the same
// archive name are packed once, the first.
PackageFiles collectPackageFiles(const std::vector<PackageSource>& sources);

// Writes the files into a new archive at `zipPath`, each deflated at level 9
// under its archive name, with the checks and results of the writePackage
// below.
int writePackage(const std::vector<PackageFile>& files, const std::string& zipPath);

// Writes the listed files (relative to `folder`) into a new archive at
// `zipPath`, each deflated at level 9 under its relative path; anything at
// `zipPath` before is replaced. kPackageFailed, with nothing left at
// `zipPath`, when a file cannot be read, now resolves outside the folder,
// or the archive cannot be written.
int writePackage(const std::string& folder, const std::vector<std::string>& files, const std::string& zipPath);

// Saves the package `from` as `to` as every file of the programs is saved
// (a new file beside `to`, renamed over it: an older package there stays
// whole until the new one is), then deletes `from`; on failure the cause,
// `from` and anything at `to` as they were.
std::error_code savePackage(const std::string& from, const std::string& to);

}  // namespace report_package
