// The library's wiring runs once, before the first export does its work: it
// fills the seams with the parts of the library that provide them. The
// shared library names its wiring when it loads; a test program that links
// the parts itself may name its own, or none and fill seams with doubles.
#pragma once

namespace korva_core {

using WiringFunction = void (*)();
void setLibraryWiring(WiringFunction wiring);
// Runs the named wiring the first time it is called; later calls return at
// once. Every export calls it first.
void ensureWired();

}  // namespace korva_core
