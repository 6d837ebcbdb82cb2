// Program start without a shell, and waits on the started process.
#include "plat/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

HiddenRun runHiddenProgram(const std::string& file, const std::string& parameters, DWORD milliseconds,
                           const std::function<void(std::string_view line)>& line) {
  HiddenRun run;
  journalCall("ShellExecuteExA", {{"verb", ""}, {"file", file}, {"parameters", parameters}});
  const std::string program = findProgramFile(file);
  struct stat st {};
  if (program.empty() || ::stat(program.c_str(), &st) != 0) {
    failWith(ERROR_FILE_NOT_FOUND);
    return run;
  }
  if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
    failWith(ERROR_ACCESS_DENIED);
    return run;
  }
  std::vector<std::string> args{program};
  for (std::string& a : splitCommandLine(parameters)) args.push_back(std::move(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    failWith(errorFromErrno(errno));
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  // A process group of its own, as a console of its own holds a program
  // and what it starts: ending the program ends them too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (err != 0) {
    ::close(pipeFds[0]);
    failWith(errorFromErrno(err));
    return run;
  }
  run.started = true;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const auto left = [&] {
    if (milliseconds == INFINITE) return -1;
    const auto rest =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, rest.count()));
  };
  std::string pending;
  bool open = true;
  int status = 0;
  for (;;) {
    if (open) {
      pollfd readable{pipeFds[0], POLLIN, 0};
      const int wait = left();
      const int ready = ::poll(&readable, 1, wait < 0 ? -1 : std::min(wait, 50));
      if (ready > 0) {
        char chunk[4096];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n > 0) {
          pending.append(chunk, static_cast<std::size_t>(n));
          for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            line(std::string_view(pending).substr(0, end));
            pending.erase(0, end + 1);
          }
        } else if (n == 0 || errno != EINTR) {
          open = false;  // every writer is gone
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      run.ended = true;
      break;
    }
    if (r < 0 && errno != EINTR) {
      run.ended = true;  // not our child any more
      status = 1 << 8;
      break;
    }
    if (left() == 0) break;
  }
  if (!run.ended) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // What the program wrote before it ended (a program it started may
  // still hold the pipe: nothing is waited for).
  for (;;) {
    pollfd readable{pipeFds[0], POLLIN, 0};
    if (!open || ::poll(&readable, 1, 0) <= 0) break;
    char chunk[4096];
    const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  for (std::size_t start = 0; start < pending.size();) {
    const std::size_t end = std::min(pending.find('\n', start), pending.size());
    line(std::string_view(pending).substr(start, end - start));
    start = end + 1;
  }
  run.exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                   : 128u + static_cast<DWORD>(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  SetLastError(ERROR_SUCCESS);
  return run;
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
