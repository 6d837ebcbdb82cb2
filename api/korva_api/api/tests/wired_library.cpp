// The in-process tests of the assembled library run with the library's own
// wiring, as the shared object does.
#include <gtest/gtest.h>

#include "korva_core/Wiring.h"
#include "korva_main/Wiring.h"

namespace {
class WiredLibrary : public ::testing::Environment {
 public:
  void SetUp() override { korva_core::setLibraryWiring(&korva_driver::wireLibrary); }
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new WiredLibrary);
}  // namespace
