// Starts an X server of the test program's own. Xvfb picks a free display
// itself and writes its number to the pipe once it accepts clients
// (-displayfd), so that parallel test programs never race for one. No Qt:
// the program tests, which link no Qt, start their server with it too.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace gui_test {

// The server's process and display (":<n>"); a pid of 0 when Xvfb could not
// start, an empty display when it gave none.
struct StartedXvfb {
  pid_t pid = 0;
  std::string display;
};

// The screen 1280 × 1024 × 24, no TCP; extra arguments follow (a DPI, say).
// The server ends with its last client should the program die before its
// tear-down; without `endsWithLastClient` it resets as its last client
// leaves and serves on (its starter ends it). With `errorFile` the
// server's standard error goes there (its audit lines, say).
inline StartedXvfb startXvfb(const std::vector<std::string>& extra = {}, bool endsWithLastClient = true,
                             const std::string& errorFile = {}) {
  StartedXvfb started;
  int fds[2];
  if (::pipe(fds) != 0) return started;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In this order: the read end may itself be descriptor 3.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  if (!errorFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24"};
  args.insert(args.end(), extra.begin(), extra.end());
  for (const char* tail : {"-nolisten", "tcp"}) args.emplace_back(tail);
  if (endsWithLastClient) args.emplace_back("-terminate");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return started;
  }
  started.pid = pid;
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) started.display = ":" + number;
  return started;
}

// A display (":<n>") that no X server of this computer holds: no socket and
// no lock file of that number.
inline std::string unservedDisplay() {
  int number = 4093;
  while (number > 1000 && (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")))
    --number;
  return ":" + std::to_string(number);
}

}  // namespace gui_test
