/*
 * Keeps one process-wide copy of each service set behind a mutex, filled by the install calls and
 * handed out as copies, so a caller runs a service with no slot lock held and may itself install
 * or fetch services.
 */
#include "BoardServices.h"

#include <mutex>

#include "BoardDescriptionServices.h"

namespace {

// One installed service set, copied in and out under its lock.
template <class Services>
class ServiceSlot {
 public:
  void install(Services services) {
    std::lock_guard lock(mutex_);
    installed_ = std::move(services);
  }
  Services get() const {
    std::lock_guard lock(mutex_);
    return installed_;
  }

 private:
  mutable std::mutex mutex_;  // guards installed_
  Services installed_;
};

// Built on first use, so an install from another file's static initialiser finds a live slot.
ServiceSlot<BoardServices>& boardSlot() {
  static ServiceSlot<BoardServices> slot;
  return slot;
}

ServiceSlot<BoardDescriptionServices>& descriptionSlot() {
  static ServiceSlot<BoardDescriptionServices> slot;
  return slot;
}

}  // namespace

void installBoardServices(BoardServices services) { boardSlot().install(std::move(services)); }

BoardServices boardServices() { return boardSlot().get(); }

bool boardsSimulated() {
  // The probe is copied out first and runs outside the lock.
  std::function<bool()> probe = boardSlot().get().boardsSimulated;
  return probe ? probe() : false;
}

void installBoardDescriptionServices(BoardDescriptionServices services) {
  descriptionSlot().install(std::move(services));
}

BoardDescriptionServices boardDescriptionServices() { return descriptionSlot().get(); }
