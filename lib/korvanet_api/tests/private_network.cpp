// The private network namespace of a test program: "unshare -rn" (a user
// namespace whose root may set up the network namespace made with it), then
// the loopback interface brought up from inside; and the private mount
// namespace, "unshare -rm" the same way ("unshare -m" when run by root).
#include "private_network.h"

#include <net/if.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "HostLibrary.h"

namespace korvanet_test {
namespace {

constexpr const char* kVariable = "KORVA_TEST_NETWORK";
constexpr const char* kPrivate = "private";

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

// `program` under "unshare <flags>" where the system allows it; `variable`
// tells the started program which it got.
NetworkStart namespaceStart(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& flags, const std::string& variable, const std::string& kind) {
  const std::string unshare = onPath("unshare");
  if (unshare.empty()) return {program, arguments, variable + "=no unshare program to make a " + kind + " with"};
  if (korva_host::runProcess(unshare, {flags, "true"}, {}) != 0)
    return {program, arguments, variable + "=no " + kind + " allowed here (unshare " + flags + " refused)"};
  std::vector<std::string> wrapped{flags, program};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return {unshare, wrapped, variable + "=" + kPrivate};
}

std::string refusalOf(const char* variable, const char* kind) {
  const char* state = std::getenv(variable);
  if (!state || !*state) return std::string("the test program was not started in a ") + kind + " of its own";
  return std::strcmp(state, kPrivate) == 0 ? std::string() : std::string(state);
}

constexpr const char* kMountVariable = "KORVA_TEST_MOUNTS";

}  // namespace

NetworkStart privateNetworkStart(const std::string& program, const std::vector<std::string>& arguments) {
  return namespaceStart(program, arguments, "-rn", kVariable, "network namespace");
}

NetworkStart privateMountStart(const std::string& program, const std::vector<std::string>& arguments) {
  // Run by root, a mount namespace alone: the program keeps every user id
  // of the computer (a user namespace would map only root), so that its
  // tests can make another user's files and save as a second user.
  if (::geteuid() == 0) {
    NetworkStart start = namespaceStart(program, arguments, "-m", kMountVariable, "mount namespace");
    if (start.environment == std::string(kMountVariable) + "=" + kPrivate) return start;
  }
  return namespaceStart(program, arguments, "-rm", kMountVariable, "mount namespace");
}

std::string privateMountRefusal() { return refusalOf(kMountVariable, "mount namespace"); }

void prepareStartedNetwork() {
  const char* state = std::getenv(kVariable);
  if (!state || std::strcmp(state, kPrivate) != 0) return;
  std::string failure;
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (socket < 0 || ::ioctl(socket, SIOCGIFFLAGS, &request) != 0) {
    failure = std::strerror(errno);
  } else {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(socket, SIOCSIFFLAGS, &request) != 0) failure = std::strerror(errno);
  }
  if (socket >= 0) ::close(socket);
  if (!failure.empty())
    ::setenv(kVariable, ("the private network namespace's loopback did not come up: " + failure).c_str(), 1);
}

std::string privateNetworkRefusal() { return refusalOf(kVariable, "network namespace"); }

}  // namespace korvanet_test
