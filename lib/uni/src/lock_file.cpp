// Lock file on an exclusive (unshared) open of the platform layer.
#include "uni/lock_file.h"

#include <filesystem>

#include "plat/error.h"
#include "plat/system.h"
#include "uni/formatted_text.h"

namespace uni {
namespace {

// How much of a leftover file is read to tell whether it held anything.
constexpr plat::DWORD kStaleProbeBytes = 100;

}  // namespace

LockFileImpl::LockFileImpl(std::string path) : path_(std::move(path)) {
  plat::HANDLE handle = plat::CreateFileA(path_.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_ALWAYS,
                                          plat::FILE_FLAG_WRITE_THROUGH);
  if (handle == plat::INVALID_HANDLE_VALUE) return;  // held by someone else, or no access
  bool existed = plat::GetLastError() == plat::ERROR_ALREADY_EXISTS;

  if (existed) {
    char probe[kStaleProbeBytes];
    plat::DWORD read = 0;
    if (plat::ReadFile(handle, probe, sizeof probe, &read) && read > 0) staleContent_ = true;
    // Whatever the earlier owner left goes, so the file holds our id only.
    plat::SetFilePointerToStart(handle);
    plat::SetEndOfFile(handle);
  }

  std::string text;
  appendFormatted(text, "%10d\n", static_cast<int>(plat::GetCurrentProcessId()));
  plat::DWORD written = 0;
  plat::WriteFile(handle, text.data(), static_cast<plat::DWORD>(text.size()), &written);
  plat::FlushFileBuffers(handle);
  // The lock is the open handle itself; a failed write does not weaken it.
  handle_ = handle;
}

LockFileImpl::~LockFileImpl() {
  if (isLocked()) plat::CloseHandle(handle_);
}

void LockFileImpl::unlock() {
  if (!isLocked()) return;
  plat::SetFilePointerToStart(handle_);
  plat::SetEndOfFile(handle_);
  // The name is removed while the file is still held: removing it after the
  // close would let a new owner open the old file in between and then lose
  // it to the removal, leaving two processes that both believe they own the
  // lock.
  plat::DeleteFileA(path_.c_str());
  plat::CloseHandle(handle_);
  handle_ = plat::INVALID_HANDLE_VALUE;
}

std::shared_ptr<LockFile> createLockFile(const std::string& folder, const std::string& name) {
  std::filesystem::path path = std::filesystem::path(folder) / ("_" + name + ".lock_file");
  return std::make_shared<LockFileImpl>(path.string());
}

}  // namespace uni
