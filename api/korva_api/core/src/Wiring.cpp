#include "korva_core/Wiring.h"

#include <atomic>
#include <mutex>

namespace korva_core {
namespace {

std::atomic<WiringFunction> namedWiring{nullptr};
std::once_flag wired;

}  // namespace

void setLibraryWiring(WiringFunction wiring) { namedWiring.store(wiring); }

namespace wiring_detail {

std::atomic<bool> g_wired{false};

void runWiringOnce() {
  // Callers that come while the wiring runs wait for it here.
  std::call_once(wired, [] {
    if (WiringFunction wiring = namedWiring.load()) wiring();
  });
  g_wired.store(true, std::memory_order_release);
}

}  // namespace wiring_detail

}  // namespace korva_core
