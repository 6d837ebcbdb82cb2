#include "BoardServices.h"

#include <mutex>

namespace {
std::mutex servicesMutex;  // guards installed
BoardServices installed;
}  // namespace

void installBoardServices(BoardServices services) {
  std::lock_guard lock(servicesMutex);
  installed = std::move(services);
}

BoardServices boardServices() {
  std::lock_guard lock(servicesMutex);
  return installed;
}

bool boardsSimulated() {
  std::function<bool()> probe;
  {
    std::lock_guard lock(servicesMutex);
    probe = installed.boardsSimulated;
  }
  return probe ? probe() : false;
}
