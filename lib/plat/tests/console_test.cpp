// Console control events over the three signals: each reaches the handler
// as its event, on the stand-in's own thread; an event no handler takes
// ends the process by its signal. The cases that end a process run in a
// child: the program started again with the case's name.
#include "plat/console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace {
using namespace plat;
using namespace std::chrono_literals;

std::mutex g_mutex;  // guards g_event, g_thread
std::condition_variable g_arrived;
std::optional<DWORD> g_event;
std::thread::id g_thread;

// Notifies under the lock: a child's main that wakes may end the process
// (and destroy the condition) as soon as it has the lock.
BOOL takeEvent(DWORD event) {
  std::lock_guard lock(g_mutex);
  g_event = event;
  g_thread = std::this_thread::get_id();
  g_arrived.notify_all();
  return 1;
}

BOOL declineEvent(DWORD) { return 0; }

// The child's part: routes the signals, registers as the case says and
// sends itself SIGINT; it ends with 0 only when it survived.
int runChild(const std::string& name) {
  if (!routeConsoleSignals()) return 3;
  if (name == "declined") SetConsoleCtrlHandler(declineEvent, 1);
  if (name == "removed") {
    SetConsoleCtrlHandler(takeEvent, 1);
    SetConsoleCtrlHandler(takeEvent, 0);
  }
  if (name == "taken") SetConsoleCtrlHandler(takeEvent, 1);
  ::kill(::getpid(), SIGINT);
  std::unique_lock lock(g_mutex);
  g_arrived.wait_for(lock, 10s, [] { return g_event.has_value(); });
  return g_event == CTRL_C_EVENT ? 0 : 4;
}

// The child's end: its exit code, or 128 + the signal that ended it.
int childEnd(const char* name) {
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  const std::string variable = std::string("KORVA_CONSOLE_CHILD=") + name;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  pid_t child = -1;
  if (::posix_spawn(&child, self, nullptr, nullptr, argv, env.data()) != 0) return -1;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ConsoleEvents, EachSignalReachesTheHandlerAsItsEventOnTheStandInsThread) {
  ASSERT_TRUE(routeConsoleSignals());
  ASSERT_TRUE(SetConsoleCtrlHandler(takeEvent, 1));
  const struct {
    int signal;
    DWORD event;
  } cases[] = {{SIGINT, CTRL_C_EVENT}, {SIGQUIT, CTRL_BREAK_EVENT}, {SIGHUP, CTRL_CLOSE_EVENT}};
  for (const auto& c : cases) {
    {
      std::lock_guard lock(g_mutex);
      g_event.reset();
    }
    ASSERT_EQ(::kill(::getpid(), c.signal), 0);
    std::unique_lock lock(g_mutex);
    ASSERT_TRUE(g_arrived.wait_for(lock, 30s, [] { return g_event.has_value(); })) << strsignal(c.signal);
    EXPECT_EQ(*g_event, c.event) << strsignal(c.signal);
    EXPECT_NE(g_thread, std::this_thread::get_id()) << "the handler ran in the signal's thread";
  }
  EXPECT_TRUE(SetConsoleCtrlHandler(takeEvent, 0));
  EXPECT_FALSE(SetConsoleCtrlHandler(takeEvent, 0)) << "removed twice";
  EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, 1));
}

TEST(ConsoleEvents, AnEventNoHandlerTakesEndsTheProcessByItsSignal) {
  EXPECT_EQ(childEnd("taken"), 0);
  for (const char* name : {"none", "declined", "removed"}) EXPECT_EQ(childEnd(name), 128 + SIGINT) << name;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* child = std::getenv("KORVA_CONSOLE_CHILD")) return runChild(child);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
