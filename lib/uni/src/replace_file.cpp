// A new file beside the old one, written, flushed, then renamed over it:
// the rename is the one step that changes what the name holds, and it
// either happens whole or not at all.
#include "uni/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace uni {
namespace {
namespace fs = std::filesystem;

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
constexpr std::string_view kTemporaryMark = ".tmp";

std::error_code lastError() { return {errno, std::generic_category()}; }

class FolderRefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "uni.folder"; }
  std::string message(int code) const override {
    return code == static_cast<int>(FolderRefusal::kKeepsOwnersFile) ? "only the file's owner may replace it there"
                                                                     : "not allowed to add files there";
  }
  std::error_condition default_error_condition(int) const noexcept override { return std::errc::permission_denied; }
};

const FolderRefusalCategory& folderCategory() {
  static const FolderRefusalCategory category;
  return category;
}

// A temporary's name: "." + the file's name + ".tmp" + the writer's process
// id + "-" + a serial of the process.
std::string temporaryPrefix(const std::string& fileName) { return "." + fileName + std::string(kTemporaryMark); }

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id of a temporary's name, 0 when the name is none.
pid_t temporaryWriter(const std::string& name, const std::string& fileName) {
  const std::string prefix = temporaryPrefix(fileName);
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string_view rest = std::string_view(name).substr(prefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1)) ||
      dash > 9)
    return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

// Removes the temporary when its writer is gone: no process of its id here,
// and no one holds its lock (a writer holds it from the temporary's making
// to the rename, which also guards a writer whose id another process
// namespace gave).
bool removeIfStale(const fs::path& temporary, pid_t writer) {
  if (writer == ::getpid()) return false;
  if (::kill(writer, 0) == 0 || errno != ESRCH) return false;
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  bool removed = false;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    removed = ::unlink(temporary.c_str()) == 0;
  ::close(fd);
  return removed;
}

// The stale temporaries of saves of `fileName` in `folder`, or of every
// file's saves when `fileName` is empty.
int removeStale(const fs::path& folder, const std::string& fileName) {
  int removed = 0;
  std::error_code error;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    std::string saved = fileName;
    if (saved.empty()) {
      // "." + name + ".tmp" + pid "-" serial: the last ".tmp" ends the name.
      const std::size_t mark = name.rfind(kTemporaryMark);
      if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) continue;
      saved = name.substr(1, mark - 1);
    }
    if (const pid_t writer = temporaryWriter(name, saved); writer > 0 && removeIfStale(entries->path(), writer))
      ++removed;
  }
  return removed;
}

// Opens a temporary beside `path` that no other save uses, locked for its
// writer; -1 with errno set when the folder takes no new file.
int openTemporary(const std::string& path, std::string& temporary) {
  static std::atomic<unsigned> serial{0};
  const fs::path file(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = (file.parent_path() / (temporaryPrefix(file.filename().string()) + std::to_string(::getpid()) + "-" +
                                       std::to_string(serial.fetch_add(1))))
                    .string();
    // 0666 under the umask: the file a new save makes gets the permissions
    // any new file of the process gets.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Where the file system keeps no locks the process id alone tells.
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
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

std::error_code copyAll(int fd, const std::string& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return lastError();
  std::vector<char> block(1 << 18);
  std::error_code error;
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = lastError();
    if (got <= 0) break;
    error = writeAll(fd, std::string_view(block.data(), static_cast<std::size_t>(got)));
    if (error) break;
  }
  ::close(in);
  return error;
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

bool isRefusal(int code) { return code == EACCES || code == EPERM; }

std::error_code replaceWith(const std::string& requested, const std::function<std::error_code(int)>& fill) {
  if (requested.empty() || requested.find('\0') != std::string::npos)
    return std::make_error_code(std::errc::invalid_argument);
  std::error_code error;
  const std::string path = replacedFilePath(requested, error);
  if (error) return error;
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return lastError();
  if (exists && !S_ISREG(old.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return lastError();
  removeStale(fs::path(path).parent_path(), fs::path(path).filename().string());

  std::string temporary;
  const int fd = openTemporary(path, temporary);
  if (fd < 0) return isRefusal(errno) ? make_error_code(FolderRefusal::kTakesNoNewFile) : lastError();
  error = fill(fd);
  if (!error && exists && ::fchmod(fd, old.st_mode & 07777) != 0) error = lastError();
  // The owner too where this process may give it, else at least the group:
  // a save run with more rights leaves the user's file the user's, and a
  // file a group shares stays the group's.
  const bool otherOwner = exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid());
  if (!error && otherOwner &&
      (::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0))
    ::fchmod(fd, old.st_mode & 07777);
  if (!error && ::fsync(fd) != 0) error = lastError();
  // Renamed while the lock is held: no sweep takes the temporary before.
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
    error = isRefusal(errno) ? make_error_code(FolderRefusal::kKeepsOwnersFile) : lastError();
  if (error) ::unlink(temporary.c_str());
  if (::close(fd) != 0 && !error) error = lastError();
  if (error) return error;
  syncFolder(path);
  return {};
}

}  // namespace

std::error_code make_error_code(FolderRefusal refusal) { return {static_cast<int>(refusal), folderCategory()}; }

std::string replacedFilePath(const std::string& path, std::error_code& error) {
  error.clear();
  fs::path current(path);
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current.string();
    const fs::path target = fs::read_symlink(current, error);
    if (error) return {};
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

std::error_code replaceFileContent(const std::string& requested, std::string_view content) {
  return replaceWith(requested, [content](int fd) { return writeAll(fd, content); });
}

std::error_code replaceFileWithCopy(const std::string& path, const std::string& source) {
  return replaceWith(path, [&source](int fd) { return copyAll(fd, source); });
}

int removeStaleTemporaries(const std::string& folder) { return folder.empty() ? 0 : removeStale(folder, {}); }

std::string saveErrorText(const std::error_code& error) {
  if (error.category() == folderCategory()) return error.message();
  if (error == std::errc::no_space_on_device || error.value() == EDQUOT) return "no space left on the device";
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
      error == std::errc::read_only_file_system)
    return "not allowed to write";
  if (error == std::errc::no_such_file_or_directory) return "the folder does not exist";
  if (error == std::errc::invalid_argument) return "not a file that can be written";
  if (error == std::errc::too_many_symbolic_link_levels) return "its links lead in a circle";
  return error.message();
}

std::string saveFailureText(const std::string& path, const std::error_code& error) {
  std::string cause = saveErrorText(error);
  if (error.category() == folderCategory()) {
    std::error_code ignored;
    const fs::path folder = fs::path(replacedFilePath(path, ignored)).parent_path();
    const std::string named = "'" + (folder.empty() ? std::string(".") : folder.string()) + "'";
    cause = error == FolderRefusal::kKeepsOwnersFile ? "the folder " + named + " lets only the file's owner replace it"
                                                     : "not allowed to add files to the folder " + named;
  }
  return "'" + path + "' could not be written: " + cause;
}

}  // namespace uni
