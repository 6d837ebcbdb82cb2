// The project's test node as a child process of a test or a benchmark:
// started with its options, its port read from its first line, its record
// of requests readable, and ended (by its own id) when the object goes.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace korvanet_api_test {

// The test node as a child: its port, its record of requests, its end.
class TestNode {
 public:
  // port() is 0 when the node did not start.
  explicit TestNode(std::vector<std::string> extra = {}) {
    char folder[] = "/tmp/korvanet_node_XXXXXX";
    folder_ = mkdtemp(folder) != nullptr ? folder : "/tmp";
    record_ = folder_ + "/requests.txt";
    std::vector<std::string> arguments = {KORVANET_TEST_NODE, "--record", record_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* output = fdopen(out[0], "r");
    if (std::fscanf(output, "PORT %d", &port_) != 1) port_ = 0;
    std::fclose(output);
  }
  ~TestNode() {
    stop();
    ::unlink(record_.c_str());
    if (folder_ != "/tmp") ::rmdir(folder_.c_str());
  }
  TestNode(const TestNode&) = delete;
  TestNode& operator=(const TestNode&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int port() const { return port_; }
  // The child's process id, -1 when it did not start or has ended.
  pid_t pid() const { return pid_; }
  // The requests as the node received them, "0x<command> <payload>" each.
  std::vector<std::string> requests() const {
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string lastRequest() const {
    const auto lines = requests();
    return lines.empty() ? std::string() : lines.back();
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string folder_;
  std::string record_;
};

}  // namespace korvanet_api_test
