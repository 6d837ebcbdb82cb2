// Test support for what a save leaves on disk: a file's bytes, a folder's
// names, and a write stopped half-way by a file size limit (as a full disk
// stops it).
#pragma once
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace korva_test {

inline std::string fileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in the folder, sorted: what a save left beside its file.
inline std::vector<std::string> folderNames(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

// Runs `work` with files limited to `bytes` (a larger write fails with
// EFBIG instead of ending the process); false when no limit could be set.
inline bool withFileSizeLimit(rlim_t bytes, const std::function<void()>& work) {
  rlimit before{};
  if (::getrlimit(RLIMIT_FSIZE, &before) != 0) return false;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = bytes;
  const bool limitedOk = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  if (limitedOk) work();
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  return limitedOk;
}

}  // namespace korva_test
