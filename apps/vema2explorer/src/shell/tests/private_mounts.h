// File systems a window test mounts for itself, in the test program's own
// mount namespace (the device library main's "unshare -rm"): a small tmpfs
// to fill up, and a read-only view of a file or folder. Each is unmounted
// when its holder goes.
#pragma once
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace shell_test {

class ScopedMount {
 public:
  ScopedMount() = default;
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  ~ScopedMount() { release(); }

  // A tmpfs of `size` ("2m") over the folder; empty, or why not.
  std::string smallFileSystem(const std::filesystem::path& folder, const std::string& size) {
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return failure("tmpfs", folder);
    mounted_.push_back(folder);
    return {};
  }
  // The file or folder seen read-only at its own path, the folders below
  // it named in `writable` still writable.
  std::string readOnlyView(const std::filesystem::path& path, const std::vector<std::string>& writable = {}) {
    if (std::string refused = view(path, true); !refused.empty()) return refused;
    for (const std::string& below : writable)
      if (std::string refused = view(path / below, false); !refused.empty()) return refused;
    return {};
  }
  // Every mount undone, the last first.
  void release() {
    for (auto at = mounted_.rbegin(); at != mounted_.rend(); ++at) ::umount2(at->c_str(), MNT_DETACH);
    mounted_.clear();
  }

 private:
  std::string view(const std::filesystem::path& path, bool readOnly) {
    if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return failure("bind", path);
    mounted_.push_back(path);
    const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
    if (::mount(nullptr, path.c_str(), nullptr, flags, nullptr) != 0) return failure("remount", path);
    return {};
  }
  static std::string failure(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " mount at '" + path.string() + "' refused: " + std::strerror(errno);
  }
  std::vector<std::filesystem::path> mounted_;
};

// Writes zeros into `file` until the file system takes no more, as dd
// from /dev/zero does.
inline void fillUp(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  const std::vector<char> block(4096, 0);
  while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
}

}  // namespace shell_test
