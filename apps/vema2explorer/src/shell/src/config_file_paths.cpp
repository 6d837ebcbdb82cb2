// Names in the configuration folder and the same-file test of two names.
#include "shell/config_file_paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string joinConfigPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace {

// Absolute, "." and ".." resolved as far as the path exists, links of the
// existing part followed.
fs::path normalised(const std::string& name) {
  std::error_code ec;
  fs::path path = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
  if (ec) path = fs::absolute(fs::path(name), ec).lexically_normal();
  return path;
}

}  // namespace

bool isSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  return normalised(a) == normalised(b);
}
