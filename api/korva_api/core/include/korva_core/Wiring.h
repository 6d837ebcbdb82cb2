// The library's wiring runs once, before the first export does its work: it
// fills the seams with the parts of the library that provide them. The
// shared library names its wiring when it loads; a test program that links
// the parts itself may name its own, or none and fill seams with doubles.
#pragma once
#include <atomic>

namespace korva_core {

using WiringFunction = void (*)();
void setLibraryWiring(WiringFunction wiring);

namespace wiring_detail {
// Set once the wiring has run; read by every export.
extern std::atomic<bool> g_wired;
void runWiringOnce();
}  // namespace wiring_detail

// Runs the named wiring the first time it is called; later calls return at
// once (one load). Every export calls it first.
inline void ensureWired() {
  if (!wiring_detail::g_wired.load(std::memory_order_acquire)) wiring_detail::runWiringOnce();
}

}  // namespace korva_core
