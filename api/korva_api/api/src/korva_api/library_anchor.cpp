// The shared object's own translation unit: it names the library's wiring,
// which runs before the first export does its work. Only a function pointer
// is stored here, so the order of static initialisation does not matter.
#include "korva_core/Wiring.h"
#include "korva_main/Wiring.h"

namespace {
const bool wiringNamed = (korva_core::setLibraryWiring(&korva_driver::wireLibrary), true);
}  // namespace
