// Handle table and file stand-ins over POSIX descriptors. An exclusive open
// takes flock(LOCK_EX|LOCK_NB) on its own open file description, which a
// second open in this or another process cannot get.
#include "plat/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace plat {
namespace {

std::mutex tableMutex;  // guards handleTable and nextHandle
std::map<std::uintptr_t, std::shared_ptr<HandleObject>> handleTable;
std::uintptr_t nextHandle = 0x100;

class FileObject : public HandleObject {
 public:
  FileObject(int fd, bool writeThrough) : fd_(fd), writeThrough_(writeThrough) {}
  ~FileObject() override { ::close(fd_); }
  int fd() const { return fd_; }
  bool writeThrough() const { return writeThrough_; }

 private:
  int fd_;
  bool writeThrough_;
};

std::shared_ptr<FileObject> fileOf(HANDLE handle) {
  auto file = std::dynamic_pointer_cast<FileObject>(lookupHandle(handle));
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

bool failFromErrno(int err) {
  SetLastError(errorFromErrno(err));
  return false;
}

}  // namespace

HANDLE registerHandle(std::shared_ptr<HandleObject> object) {
  std::lock_guard lock(tableMutex);
  std::uintptr_t id = nextHandle;
  nextHandle += 4;
  handleTable.emplace(id, std::move(object));
  return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<HandleObject> lookupHandle(HANDLE handle) {
  std::lock_guard lock(tableMutex);
  auto it = handleTable.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == handleTable.end() ? nullptr : it->second;
}

bool CloseHandle(HANDLE handle) {
  std::shared_ptr<HandleObject> object;  // destroyed outside the lock
  {
    std::lock_guard lock(tableMutex);
    auto it = handleTable.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == handleTable.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    object = std::move(it->second);
    handleTable.erase(it);
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, DWORD creation, DWORD flags) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int oflags = O_CLOEXEC;
  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  oflags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  struct stat st {};
  bool existed = ::stat(path, &st) == 0;
  switch (creation) {
    case CREATE_NEW:
      oflags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      oflags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_ALWAYS:
      oflags |= O_CREAT;
      break;
    case OPEN_EXISTING:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Truncation must wait until the lock is held, or a refused second opener
  // would destroy the holder's content.
  bool truncate = oflags & O_TRUNC;
  oflags &= ~O_TRUNC;
  int fd = ::open(path, oflags, 0644);
  if (fd < 0) {
    SetLastError(errorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // Without read or write sharing the open is exclusive; sharing opens take
  // a shared lock so they still collide with an exclusive holder.
  int lockKind = (shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE)) ? LOCK_SH : LOCK_EX;
  if (::flock(fd, lockKind | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    SetLastError(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : errorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  if (truncate && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    SetLastError(errorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = registerHandle(std::make_shared<FileObject>(fd, flags & FILE_FLAG_WRITE_THROUGH));
  bool reportsExisting = existed && (creation == OPEN_ALWAYS || creation == CREATE_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

bool ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read) {
  auto f = fileOf(file);
  if (!f) return false;
  ssize_t n = ::read(f->fd(), buffer, size);
  if (n < 0) return failFromErrno(errno);
  if (read) *read = static_cast<DWORD>(n);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written) {
  auto f = fileOf(file);
  if (!f) return false;
  ssize_t n = ::write(f->fd(), buffer, size);
  if (n < 0) return failFromErrno(errno);
  if (f->writeThrough() && ::fsync(f->fd()) != 0) return failFromErrno(errno);
  if (written) *written = static_cast<DWORD>(n);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool SetFilePointerToStart(HANDLE file) {
  auto f = fileOf(file);
  if (!f) return false;
  if (::lseek(f->fd(), 0, SEEK_SET) < 0) return failFromErrno(errno);
  return true;
}

bool SetEndOfFile(HANDLE file) {
  auto f = fileOf(file);
  if (!f) return false;
  off_t pos = ::lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd(), pos) != 0) return failFromErrno(errno);
  return true;
}

bool FlushFileBuffers(HANDLE file) {
  auto f = fileOf(file);
  if (!f) return false;
  if (::fsync(f->fd()) != 0) return failFromErrno(errno);
  return true;
}

bool DeleteFileA(const char* path) {
  if (!path) return failFromErrno(EINVAL);
  struct stat st {};
  if (::stat(path, &st) == 0 && !(st.st_mode & S_IWUSR)) return failFromErrno(EACCES);  // read-only
  if (::unlink(path) != 0) return failFromErrno(errno);
  SetLastError(ERROR_SUCCESS);
  return true;
}

DWORD GetFileAttributesA(const char* path) {
  struct stat st {};
  if (!path || ::stat(path, &st) != 0) {
    SetLastError(errorFromErrno(path ? errno : EINVAL));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool SetFileAttributesA(const char* path, DWORD attributes) {
  struct stat st {};
  if (!path || ::stat(path, &st) != 0) return failFromErrno(path ? errno : EINVAL);
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (::chmod(path, mode) != 0) return failFromErrno(errno);
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace plat
