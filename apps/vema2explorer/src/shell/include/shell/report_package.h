// The report package for service and support: the files below the device
// library's configuration folder packed into one zip archive, and the
// archive moved to where the user wants it. Free of Qt and of state; any
// thread.
#pragma once
#include <string>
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
// must not carry any other file the user can read), as are lock files.
FileList collectReportFiles(const std::string& folder);

// Writes the listed files (relative to `folder`) into a new archive at
// `zipPath`, each deflated at level 9 under its relative path; anything at
// `zipPath` before is replaced. kPackageFailed, with nothing left at
// `zipPath`, when a file cannot be read, now resolves outside the folder,
// or the archive cannot be written.
int writePackage(const std::string& folder, const std::vector<std::string>& files, const std::string& zipPath);

// Renames `from` to `to`, or copies and deletes it when the two lie on
// different file systems; false when `to` could not be made (`from` stays,
// a partial copy does not).
bool movePackage(const std::string& from, const std::string& to);

}  // namespace report_package
