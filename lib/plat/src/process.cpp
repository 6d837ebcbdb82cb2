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
#include <string_view>
#include <thread>

#include "plat/devices.h"
#include "plat/journal.h"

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
  // CommandLineToArgvW's rules: 2n backslashes before a quote give n
  // backslashes and the quote groups; 2n+1 give n and a literal quote;
  // backslashes before anything else are literal; inside quotes "" is a
  // literal quote.
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  const std::size_t size = commandLine.size();
  for (std::size_t i = 0; i < size;) {
    const char c = commandLine[i];
    if (c == '\\') {
      std::size_t run = 0;
      while (i + run < size && commandLine[i + run] == '\\') ++run;
      inArgument = true;
      if (i + run < size && commandLine[i + run] == '"') {
        current.append(run / 2, '\\');
        i += run;
        if (run % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(run, '\\');
        i += run;
      }
    } else if (c == '"') {
      inArgument = true;
      if (quoted && i + 1 < size && commandLine[i + 1] == '"') {
        current += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
      ++i;
    } else {
      current += c;
      inArgument = true;
      ++i;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

std::string quoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled.
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

std::string findProgramFile(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) return file;
  // Programs carry no ".exe" here; a Windows name finds the program
  // without it in the same folder.
  constexpr std::string_view kExe = ".exe";
  if (file.size() <= kExe.size() || file.compare(file.size() - kExe.size(), kExe.size(), kExe) != 0) return {};
  const std::string bare = file.substr(0, file.size() - kExe.size());
  return ::stat(bare.c_str(), &st) == 0 ? bare : std::string();
}

bool ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || !info->lpFile || info->cbSize != sizeof(SHELLEXECUTEINFOA)) return failWith(ERROR_INVALID_PARAMETER);
  const std::string verb = info->lpVerb ? info->lpVerb : "";
  journalCall("ShellExecuteExA",
              {{"verb", verb}, {"file", info->lpFile}, {"parameters", info->lpParameters ? info->lpParameters : ""}});
  if (!verb.empty() && verb != "open" && verb != "runas") return failWith(ERROR_NOT_SUPPORTED);
  const bool elevate = verb == "runas";
  const std::string file = findProgramFile(info->lpFile);
  struct stat st {};
  if (file.empty() || ::stat(file.c_str(), &st) != 0) return failWith(ERROR_FILE_NOT_FOUND);
  if (!S_ISREG(st.st_mode) || ::access(file.c_str(), X_OK) != 0) return failWith(ERROR_ACCESS_DENIED);
  // The user answers the rights prompt as the machine says.
  if (elevate && machineElevationPrompt() == "decline") return failWith(ERROR_CANCELLED);

  std::vector<std::string> args{file};
  if (info->lpParameters)
    for (std::string& a : splitCommandLine(info->lpParameters)) args.push_back(std::move(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (!elevate || std::string_view(*e).rfind("KORVA_PLAT_ELEVATED=", 0) != 0) environment.emplace_back(*e);
  if (elevate) environment.emplace_back("KORVA_PLAT_ELEVATED=1");
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (info->lpDirectory) posix_spawn_file_actions_addchdir_np(&actions, info->lpDirectory);
  pid_t pid = 0;
  int err = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), envp.data());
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
