// Program start without a shell, and waits on the started process.
#include "plat/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace plat {
namespace {

class ProcessHandle : public HandleObject {
 public:
  explicit ProcessHandle(pid_t pid) : pid_(pid) {}
  ~ProcessHandle() override {
    // Closing the handle does not end the process; it is reaped when it
    // ends, so it never lingers as a zombie.
    if (!poll()) {
      pid_t pid = pid_;
      std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
  }

  // True once the process has ended (then its code is known).
  bool poll() {
    std::lock_guard lock(mutex_);
    if (ended_) return true;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      ended_ = true;
      code_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                : 128u + static_cast<DWORD>(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    } else if (r < 0 && errno != EINTR) {
      ended_ = true;  // not our child any more
      code_ = 1;
    }
    return ended_;
  }
  DWORD code() {
    std::lock_guard lock(mutex_);
    return code_;
  }
  pid_t pid() const { return pid_; }

 private:
  std::mutex mutex_;  // guards ended_, code_
  const pid_t pid_;
  bool ended_ = false;
  DWORD code_ = STILL_ACTIVE;
};

std::shared_ptr<ProcessHandle> processOf(HANDLE handle) {
  return std::dynamic_pointer_cast<ProcessHandle>(lookupHandle(handle));
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    char c = commandLine[i];
    if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
      current += '"';
      inArgument = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

bool ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || !info->lpFile || info->cbSize != sizeof(SHELLEXECUTEINFOA)) return failWith(ERROR_INVALID_PARAMETER);
  if (info->lpVerb && std::strcmp(info->lpVerb, "open") != 0) return failWith(ERROR_NOT_SUPPORTED);
  struct stat st {};
  if (::stat(info->lpFile, &st) != 0) return failWith(ERROR_FILE_NOT_FOUND);
  if (!S_ISREG(st.st_mode) || ::access(info->lpFile, X_OK) != 0) return failWith(ERROR_ACCESS_DENIED);

  std::vector<std::string> args{info->lpFile};
  if (info->lpParameters)
    for (std::string& a : splitCommandLine(info->lpParameters)) args.push_back(std::move(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (info->lpDirectory) posix_spawn_file_actions_addchdir_np(&actions, info->lpDirectory);
  pid_t pid = 0;
  int err = ::posix_spawn(&pid, info->lpFile, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return failWith(errorFromErrno(err));

  auto process = std::make_shared<ProcessHandle>(pid);
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
    info->hProcess = registerHandle(process);
  else
    info->hProcess = nullptr;  // the handle object reaps it when it ends
  SetLastError(ERROR_SUCCESS);
  return true;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto process = processOf(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  auto pause = std::chrono::milliseconds(1);
  while (!process->poll()) {
    if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
  return WAIT_OBJECT_0;
}

bool GetExitCodeProcess(HANDLE handle, DWORD* exitCode) {
  auto process = processOf(handle);
  if (!process || !exitCode) return failWith(ERROR_INVALID_HANDLE);
  process->poll();
  *exitCode = process->code();
  return true;
}

bool TerminateProcess(HANDLE handle, unsigned /*exitCode*/) {
  auto process = processOf(handle);
  if (!process) return failWith(ERROR_INVALID_HANDLE);
  if (process->poll()) return true;
  if (::kill(process->pid(), SIGKILL) != 0) return failWith(errorFromErrno(errno));
  return true;
}

}  // namespace plat
