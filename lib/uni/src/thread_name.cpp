// Per-thread full names beside the platform's shortened debugger names.
#include "uni/thread_name.h"

#include "plat/system.h"

namespace uni {
namespace {

std::string& threadNameSlot() {
  thread_local std::string name;
  return name;
}

}  // namespace

void nameCurrentThread(const std::string& name) {
  threadNameSlot() = name;
  plat::setCurrentThreadName(name);
}

const std::string& currentThreadName() { return threadNameSlot(); }

}  // namespace uni
