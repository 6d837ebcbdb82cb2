// The library's wiring: fills every seam whose provider is part of the
// library. The shared library runs it before the first export; a test that
// links the whole library runs it through korva_core::setLibraryWiring.
#pragma once

namespace korva_driver {
void wireLibrary();
}  // namespace korva_driver
