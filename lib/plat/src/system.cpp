// Time, process, thread, folder and message-box stand-ins.
#include "plat/system.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "plat/processor_slots.h"
#include "plat/root.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

// Carries out Win32-style calls for time, waiting, process facts, folders and message boxes with
// Linux and standard library means. The folder calls build their paths below platRoot(), ask
// isFailureInjected() whether to fail, and mostly hand the text to copyPath, which sets the last
// error as well as the count. The message sink is the state that callers can replace, so it is
// read and written under its mutex.
std::mutex sinkMutex;  // guards messageSink
std::function<void(std::string_view, std::string_view)> messageSink;

// Copies `text` with its terminator when it fits into `size` bytes; returns
// the Win32-style count: the length written, or the size needed.
DWORD copyPath(const std::string& text, char* buffer, DWORD size) {
  // The extra byte is the terminator: "/tmp" needs a size of 5. With 5 the result is 4; with 4 or
  // a null buffer it is 5, so a result not below the caller's size means that nothing was copied.
  if (!buffer || text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<DWORD>(text.size() + 1);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text.size());
}

// The permissions are applied only to a folder created here; one that already exists keeps its
// own. An error while setting them is not reported: true means that the folder exists.
bool ensureFolder(const fs::path& folder, fs::perms perms) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (ec) return false;
  fs::permissions(folder, perms, ec);
  return true;
}

}  // namespace

DWORD timeGetTime() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the tick wraps to 0 after about 49.7 days. Differences must
  // be taken in unsigned DWORD arithmetic to stay right across the wrap.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  const WaitWithoutSlot wait;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint64_t monotonicNanoseconds() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void sleepUntilMonotonic(std::uint64_t deadline) noexcept {
  // Splits the deadline into whole seconds and the rest: 2500000000 gives 2 s and 500000000 ns,
  // which keeps the second field below one second as the kernel demands.
  const timespec until{static_cast<time_t>(deadline / 1000000000u), static_cast<long>(deadline % 1000000000u)};
  const WaitWithoutSlot wait;
  // The deadline is absolute, so starting again after a signal does not lengthen the wait. The
  // call returns its error number directly instead of setting errno, and a result other than EINTR
  // ends the loop.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Every device request names its caller: the process's id is read from
// the kernel once, and again in a child that fork made.
DWORD GetCurrentProcessId() {
  static std::atomic<pid_t> cached{0};
  static std::once_flag forgetInChild;
  // Registered before the first read of the cache, so a child forked later finds 0 and asks the
  // kernel again. Threads that race past a 0 store the same id, which is why relaxed order is
  // enough.
  std::call_once(forgetInChild, [] { ::pthread_atfork(nullptr, nullptr, [] { cached.store(0); }); });
  pid_t pid = cached.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = ::getpid();
    cached.store(pid, std::memory_order_relaxed);
  }
  return static_cast<DWORD>(pid);
}
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }

std::vector<unsigned> allowedProcessors() {
  std::vector<unsigned> numbers;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // On failure the list is empty, which getProcessorCount takes as "unknown" and answers with the
  // machine's count instead of 0.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return numbers;
  for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) numbers.push_back(cpu);
  return numbers;
}

unsigned machineProcessorCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

unsigned getProcessorCount() {
  const std::size_t allowed = allowedProcessors().size();
  return allowed > 0 ? static_cast<unsigned>(allowed) : machineProcessorCount();
}

void setThreadName(std::thread::native_handle_type thread, const std::string& name) {
  // The kernel takes 15 bytes and a terminator.
  std::string shortName = name.substr(0, 15);
  ::pthread_setname_np(thread, shortName.c_str());
}

void setCurrentThreadName(const std::string& name) { setThreadName(::pthread_self(), name); }

bool systemRandomBytes(void* buffer, std::size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // The kernel may deliver fewer bytes than asked for, so the loop moves on by what came. A
    // signal before any byte arrived is retried; another error returns false with the buffer
    // possibly filled in part.
    const ssize_t got = ::getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

long SHGetFolderPathA(int csidl, char* path) {
  if (!path) return E_FAIL;
  if (csidl != CSIDL_COMMON_DOCUMENTS || isFailureInjected("common_documents")) return E_FAIL;
  fs::path folder = platRoot() / "PublicDocuments";
  ensureFolder(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  std::string text = folder.string();
  // The caller passes no size, so its buffer must hold 260 bytes: at most 259 characters and the
  // terminator are written.
  if (text.size() >= 260) return E_FAIL;
  std::memcpy(path, text.c_str(), text.size() + 1);
  return S_OK;
}

DWORD GetTempPathA(DWORD size, char* buffer) {
  if (isFailureInjected("temp_path")) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  fs::path folder = platRoot() / "Temp";
  // Private to the user: another account must not be able to plant files
  // (a configuration document, say) where the library looks for them.
  if (!ensureFolder(folder, fs::perms::owner_all)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  ::chmod(folder.c_str(), 0700);
  // The path ends with a slash, which the returned count includes, so callers can append a file
  // name directly.
  return copyPath(folder.string() + "/", buffer, size);
}

DWORD GetSystemDirectoryA(char* buffer, DWORD size) {
  if (isFailureInjected("system_directory")) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  fs::path folder = platRoot() / "Windows" / "System32";
  ensureFolder(folder, fs::perms::owner_all);
  return copyPath(folder.string(), buffer, size);
}

void* moduleOfAddress(const void* address) {
  Dl_info info{};
  if (!address || ::dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

DWORD GetModuleFileNameA(void* module, char* buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (isFailureInjected("module_file")) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string path;
  if (!module) {
    std::error_code ec;
    path = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
      SetLastError(errorFromErrno(ec.value()));
      return 0;
    }
  } else {
    Dl_info info{};
    // The handle must be the module's load address, as moduleOfAddress returns it. An address
    // further inside the module resolves too, but its base differs and it is refused.
    if (::dladdr(module, &info) == 0 || !info.dli_fname || info.dli_fbase != module) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    std::error_code ec;
    auto canonical = fs::canonical(info.dli_fname, ec);
    path = ec ? std::string(info.dli_fname) : canonical.string();
  }
  // Win32 truncates and terminates when the buffer is too small.
  DWORD n = static_cast<DWORD>(std::min<std::size_t>(path.size(), size - 1));
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  // A path of 10 characters with a size of 8 has 7 copied, the terminator put at index 7, and 7
  // returned with ERROR_INSUFFICIENT_BUFFER. The count alone does not show the cut; the last error
  // does.
  SetLastError(n < path.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
  return n;
}

int MessageBoxA(const char* text, const char* caption, unsigned /*type*/) {
  std::string_view t = text ? text : "";
  std::string_view c = caption ? caption : "";
  std::function<void(std::string_view, std::string_view)> sink;
  {
    std::lock_guard lock(sinkMutex);
    // The sink is copied under the lock and called after its release, so it may itself show a
    // message box or replace the sink without deadlocking on this non-recursive mutex.
    sink = messageSink;
  }
  if (sink) sink(c, t);
  std::fprintf(stderr, "[message box] %.*s: %.*s\n", static_cast<int>(c.size()), c.data(), static_cast<int>(t.size()),
               t.data());
  return IDOK;
}

void setMessageSink(std::function<void(std::string_view, std::string_view)> sink) {
  std::lock_guard lock(sinkMutex);
  messageSink = std::move(sink);
}

std::string errorText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND:
      return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
      return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
      return "Access is denied.";
    case ERROR_INVALID_HANDLE:
      return "The handle is invalid.";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process.";
    case ERROR_INVALID_PARAMETER:
      return "The parameter is incorrect.";
    case ERROR_INSUFFICIENT_BUFFER:
      return "The data area passed to a system call is too small.";
    case ERROR_ALREADY_EXISTS:
      return "Cannot create a file when that file already exists.";
    case ERROR_MORE_DATA:
      return "More data is available.";
    case ERROR_NO_MORE_ITEMS:
      return "No more data is available.";
    default:
      return "Unknown error " + std::to_string(code) + ".";
  }
}

}  // namespace plat
