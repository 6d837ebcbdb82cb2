// The device host's shared object exports its entry and its fault entry
// and nothing else
// (its copy of the platform stand-ins and of the driver must not interpose
// with the loader's), and it loads as the device layer loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "korva_test/elf_symbols.h"
#include "plat/device_host.h"

namespace {

TEST(DeviceHostExports, OnlyTheAttachAndFaultEntries) {
  std::set<std::string> exported = korva_test::definedDynamicSymbols(KORVA_DEVHOST_LIBRARY);
  exported.erase("KORVA_DEVHOST_1");  // the version node
  EXPECT_EQ(exported, (std::set<std::string>{plat::kDeviceHostEntry, plat::kDeviceHostBoardGoneEntry}));
}

TEST(DeviceHostExports, LoadsWithEveryNameResolved) {
  void* library = ::dlopen(KORVA_DEVHOST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  EXPECT_NE(::dlsym(library, plat::kDeviceHostEntry), nullptr);
  ::dlclose(library);
}

}  // namespace
