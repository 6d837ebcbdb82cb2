// The console control events of the stand-in: one signalfd thread for the
// process, started once, which outlives every caller.
#include "plat/console.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/journal.h"

namespace plat {
namespace {

struct Routing {
  std::mutex mutex;  // guards started, handlers
  bool started = false;
  std::vector<PHANDLER_ROUTINE> handlers;  // in the order they were added
};

Routing& routing() {
  static Routing* const shared = new Routing;  // never destroyed: the thread reads it to the end
  return *shared;
}

sigset_t consoleSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGQUIT);
  sigaddset(&set, SIGHUP);
  return set;
}

DWORD eventOf(int signal) {
  switch (signal) {
    case SIGINT:
      return CTRL_C_EVENT;
    case SIGQUIT:
      return CTRL_BREAK_EVENT;
    default:
      return CTRL_CLOSE_EVENT;
  }
}

// Unhandled: the signal's own default, taken on this thread.
void defaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
}

void readEvents(int fd) {
  for (;;) {
    signalfd_siginfo info{};
    const ssize_t got = ::read(fd, &info, sizeof info);
    if (got != static_cast<ssize_t>(sizeof info)) {
      if (got < 0 && errno == EINTR) continue;
      return;
    }
    const int signal = static_cast<int>(info.ssi_signo);
    std::vector<PHANDLER_ROUTINE> handlers;
    {
      std::lock_guard lock(routing().mutex);
      handlers = routing().handlers;
    }
    bool handled = false;
    for (auto handler = handlers.rbegin(); !handled && handler != handlers.rend(); ++handler)
      handled = (*handler)(eventOf(signal)) != 0;
    if (!handled) defaultAction(signal);
  }
}

}  // namespace

bool routeConsoleSignals() {
  std::lock_guard lock(routing().mutex);
  if (routing().started) return true;
  const sigset_t set = consoleSignals();
  if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
    errno = error;
    return false;
  }
  const int fd = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (fd < 0) return false;
  try {
    std::thread(readEvents, fd).detach();
  } catch (const std::system_error& e) {
    ::close(fd);
    errno = e.code().value();
    return false;
  }
  routing().started = true;
  return true;
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (add && !routeConsoleSignals()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::lock_guard lock(routing().mutex);
  std::vector<PHANDLER_ROUTINE>& handlers = routing().handlers;
  if (add) {
    handlers.push_back(handler);
    return 1;
  }
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if (*it == handler) {
      handlers.erase(std::next(it).base());
      return 1;
    }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

BOOL FreeConsole() {
  journalCall("FreeConsole", {});
  return 1;
}

}  // namespace plat
