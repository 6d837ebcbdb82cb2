// A test program whose tests need this computer's fixed node ports (the
// explorer's client listens on TCP 9239 whatever else runs here) runs in a
// network namespace of its own where the system allows one: only its own
// loopback, which nothing else on the computer shares. Where none is
// allowed, those tests report themselves skipped with the reason.
#pragma once
#include <string>
#include <vector>

namespace korvanet_test {

// Run by the program's first process: the command line that starts
// `program` with `arguments` in a private network namespace ("unshare -rn"),
// or, when the system refuses one, the plain one; either way the
// environment entry that tells the started program which it got.
struct NetworkStart {
  std::string binary;
  std::vector<std::string> arguments;
  std::string environment;
};
NetworkStart privateNetworkStart(const std::string& program, const std::vector<std::string>& arguments);

// Run by the started program before any thread: brings its loopback
// interface up (a new namespace's is down); notes a failure as the reason.
void prepareStartedNetwork();

// Empty when this program runs in a namespace of its own with its loopback
// up; otherwise why not.
std::string privateNetworkRefusal();

// The same for a mount namespace of its own ("unshare -rm", or "unshare -m"
// with every user id of the computer when run by root), where a test
// may mount a small file system or a read-only view of a folder that no
// other program on this computer sees.
NetworkStart privateMountStart(const std::string& program, const std::vector<std::string>& arguments);
std::string privateMountRefusal();

}  // namespace korvanet_test
