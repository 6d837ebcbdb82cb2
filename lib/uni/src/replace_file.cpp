// A new file beside the old one, written, flushed, then renamed over it:
// the rename is the one step that changes what the name holds, and it
// either happens whole or not at all.
#include "uni/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

namespace uni {
namespace {
namespace fs = std::filesystem;

std::error_code lastError() { return {errno, std::generic_category()}; }

// The file a save of `path` replaces: the target of a link, so that the
// link itself survives the rename.
std::string replacedFile(const std::string& path, std::error_code& error) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return path;
  const fs::path target = fs::read_symlink(path, error);
  if (error) return {};
  return target.is_absolute() ? target.string() : (fs::path(path).parent_path() / target).string();
}

// Opens a temporary beside `path` that no other save uses; -1 with errno
// set when the folder takes no new file.
int openTemporary(const std::string& path, std::string& temporary) {
  static std::atomic<unsigned> serial{0};
  const fs::path file(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = (file.parent_path() / ("." + file.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                       std::to_string(serial.fetch_add(1))))
                    .string();
    // 0666 under the umask: the file a new save makes gets the permissions
    // any new file of the process gets.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::error_code writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// The rename itself on the disk as well; a folder that refuses to be
// synchronised (some file systems do) has still taken the rename.
void syncFolder(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::error_code replaceFileContent(const std::string& requested, std::string_view content) {
  if (requested.empty() || requested.find('\0') != std::string::npos)
    return std::make_error_code(std::errc::invalid_argument);
  std::error_code error;
  const std::string path = replacedFile(requested, error);
  if (error) return error;
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return lastError();
  if (exists && !S_ISREG(old.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  if (exists && ::access(path.c_str(), W_OK) != 0) return lastError();

  std::string temporary;
  const int fd = openTemporary(path, temporary);
  if (fd < 0) return lastError();
  error = writeAll(fd, content);
  if (!error && exists && ::fchmod(fd, old.st_mode & 07777) != 0) error = lastError();
  // The owner too where this process may give it: a save run with more
  // rights leaves the user's file the user's.
  const bool otherOwner = exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid());
  if (!error && otherOwner && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not allowed here: the file is the saver's, as any new file is.
  }
  if (!error && ::fsync(fd) != 0) error = lastError();
  if (::close(fd) != 0 && !error) error = lastError();
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = lastError();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  syncFolder(path);
  return {};
}

std::string saveErrorText(const std::error_code& error) {
  if (error == std::errc::no_space_on_device || error.value() == EDQUOT) return "no space left on the device";
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
      error == std::errc::read_only_file_system)
    return "not allowed to write";
  if (error == std::errc::no_such_file_or_directory) return "the folder does not exist";
  if (error == std::errc::invalid_argument) return "not a file that can be written";
  return error.message();
}

std::string saveFailureText(const std::string& path, const std::error_code& error) {
  return "'" + path + "' could not be written: " + saveErrorText(error);
}

}  // namespace uni
