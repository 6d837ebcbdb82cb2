// Location of the simulated platform state and the failure switches.
#include "plat/root.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

namespace plat {
namespace fs = std::filesystem;
namespace {

// Decides where the simulated platform keeps its state, which calls are made to fail and whether
// the process counts as elevated. The root folder is worked out from the environment at each call,
// so a changed variable takes effect at the next one. A failure counts as injected when either the
// in-process set or the environment list names it, and an elevation override of 0 or more hides
// its variable.
std::mutex failureMutex;  // guards injectedFailures
std::set<std::string, std::less<>> injectedFailures;
std::atomic<int> elevatedOverride{-1};

bool listedInEnvironment(std::string_view query) {
  const char* list = std::getenv("KORVA_PLAT_FAIL");
  if (!list) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    auto comma = rest.find(',');
    if (rest.substr(0, comma) == query) return true;
    if (comma == std::string_view::npos) break;
    // For "a,b" and the query "b", the first pass compares "a", drops two characters, then
    // compares "b". Names must match whole; spaces are not trimmed.
    rest.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

fs::path platRoot() {
  fs::path root;
  if (const char* env = std::getenv("KORVA_PLAT_ROOT"); env && *env) {
    root = env;
  } else if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) {
    root = fs::path(xdg) / "korva";
  } else {
    const char* home = std::getenv("HOME");
    root = fs::path(home && *home ? home : "/") / ".local/state/korva";
  }
  std::error_code ec;
  if (!fs::exists(root, ec)) {
    fs::create_directories(root, ec);
    ::chmod(root.c_str(), 0700);
  }
  return root;
}

bool isFailureInjected(std::string_view query) {
  {
    std::lock_guard lock(failureMutex);
    if (injectedFailures.find(query) != injectedFailures.end()) return true;
  }
  return listedInEnvironment(query);
}

// Clearing a name removes it from the in-process set only; one that KORVA_PLAT_FAIL lists stays
// injected.
void injectFailure(std::string_view query, bool fail) {
  std::lock_guard lock(failureMutex);
  if (fail)
    injectedFailures.emplace(query);
  else if (auto it = injectedFailures.find(query); it != injectedFailures.end())
    injectedFailures.erase(it);
}

bool isElevated() {
  int state = elevatedOverride.load();
  if (state >= 0) return state == 1;
  const char* env = std::getenv("KORVA_PLAT_ELEVATED");
  return env && std::string_view(env) == "1";
}

void setElevatedOverride(int state) { elevatedOverride.store(state); }

}  // namespace plat
