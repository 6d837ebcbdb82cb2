// Exclusive-access lock file: a file held open without sharing, so that a
// second holder (in this or another process) cannot open it. It records the
// owner's process id as "%10d\n".
#pragma once
#include <memory>
#include <string>

#include "plat/file.h"

namespace uni {

class LockFile {
 public:
  // Closes the handle when still locked but leaves the file in place: a
  // file that outlives its owner is taken over by the next one (and flagged
  // through hadStaleContent). Owners that are done call unlock().
  virtual ~LockFile() = default;

  // True while the object holds the open file.
  virtual bool isLocked() const = 0;
  // True when the file already existed with at least one byte when this
  // object opened it: an earlier owner ended without unlocking.
  virtual bool hadStaleContent() const = 0;
  // Releases the lock and deletes the file; an unlocked object does nothing.
  virtual void unlock() = 0;
};

class LockFileImpl final : public LockFile {
 public:
  // Tries to take the lock at once; ask isLocked() whether it was obtained.
  explicit LockFileImpl(std::string path);
  ~LockFileImpl() override;
  LockFileImpl(const LockFileImpl&) = delete;
  LockFileImpl& operator=(const LockFileImpl&) = delete;

  bool isLocked() const override { return handle_ != plat::INVALID_HANDLE_VALUE; }
  bool hadStaleContent() const override { return staleContent_; }
  void unlock() override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  plat::HANDLE handle_ = plat::INVALID_HANDLE_VALUE;
  bool staleContent_ = false;
};

// The lock object for "_" + name + ".lock_file" in `folder`. Always returns
// an object; whether the lock was obtained is asked with isLocked().
std::shared_ptr<LockFile> createLockFile(const std::string& folder, const std::string& name);

}  // namespace uni
