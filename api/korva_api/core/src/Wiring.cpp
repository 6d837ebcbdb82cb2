#include "korva_core/Wiring.h"

#include <atomic>
#include <mutex>

namespace korva_core {
namespace {

std::atomic<WiringFunction> namedWiring{nullptr};
std::once_flag wired;

}  // namespace

void setLibraryWiring(WiringFunction wiring) {
  namedWiring.store(wiring);
}

void ensureWired() {
  std::call_once(wired, [] {
    if (WiringFunction wiring = namedWiring.load()) wiring();
  });
}

}  // namespace korva_core
