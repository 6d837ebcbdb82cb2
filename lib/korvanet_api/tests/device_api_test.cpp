// The loader: the interface level by the groups a library exports, the one
// load per process, the unload, and the assembled library bound by name
// from its private copy as the explorer binds it.
#include "korvanet_api/device_api.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "node_test_support.h"

namespace korvanet_test {
namespace {

using korvanet_api::callDeviceApi;
using korvanet_api::DeviceApiTable;

// Whether the file is mapped into the process (it is not loaded again).
bool isMapped(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

class LoaderTest : public NodeTest {};

TEST_F(LoaderTest, LevelCountsTheGroupsUpToTheFirstMissingOne) {
  const struct {
    const char* variant;
    int level;
  } cases[] = {
      {"no_struct", 0},  // a core entry point missing: nothing is bound
      {"core", 1},
      {"gap", 2},  // classic CAN, then no CAN FD calls: the groups above do not count
      {"no_uart", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    EXPECT_EQ(loadDeviceApi(fakeLibrary(c.variant).c_str()), c.level);
    EXPECT_EQ(korvanet_api::deviceApiLevel(), c.level);
    if (c.level == 0) {
      EXPECT_FALSE(isMapped(fakeLibrary(c.variant))) << "a library without its core stays loaded";
      int32_t boards = 7;
      EXPECT_EQ(callDeviceApi(&DeviceApiTable::VeMaDriverInit, &boards), korvanet_api::kNotBound);
      EXPECT_EQ(boards, 7);
      EXPECT_TRUE(fakeCalls().empty());
    }
    unloadDeviceApi();
  }
}

TEST_F(LoaderTest, GroupsAboveAGapAreBoundAllTheSame) {
  ASSERT_EQ(loadDeviceApi(fakeLibrary("gap").c_str()), 2);
  korvanet_api::DeviceApiCall call;
  ASSERT_NE(call.table(), nullptr);
  EXPECT_NE(call.table()->VeMaReadCANNg, nullptr);
  EXPECT_NE(call.table()->VeMaOpenDmaUart, nullptr);
  EXPECT_EQ(call.table()->VeMaReadCANEx, nullptr);
}

TEST_F(LoaderTest, ASecondLoadAnswersTheBoundLevelWithoutLoadingAgain) {
  const std::string bound = fakeLibrary("no_uart");
  ASSERT_EQ(loadDeviceApi(bound.c_str()), 5);
  EXPECT_EQ(loadDeviceApi(bound.c_str()), 5);
  EXPECT_EQ(loadDeviceApi(fakeLibrary("core").c_str()), 5);
  EXPECT_FALSE(isMapped(fakeLibrary("core")));
  unloadDeviceApi();
  // One unload frees it: the second load took no reference of its own.
  EXPECT_FALSE(isMapped(bound));
}

TEST_F(LoaderTest, UnloadDeInitialisesFreesAndUnbindsOnce) {
  const std::string bound = fakeLibrary("no_uart");
  ASSERT_EQ(loadDeviceApi(bound.c_str()), 5);
  unloadDeviceApi();
  EXPECT_EQ(fakeCalls("VeMaDriverDeInit").size(), 1u);
  EXPECT_EQ(korvanet_api::deviceApiLevel(), 0);
  EXPECT_FALSE(isMapped(bound));
  int32_t value = 7;
  EXPECT_EQ(callDeviceApi(&DeviceApiTable::VeMaGetParam_i32, 0, 0x0032, &value), korvanet_api::kNotBound);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(korvanet_api::deviceApiErrorText(0), "");
  unloadDeviceApi();
  EXPECT_EQ(fakeCalls("VeMaDriverDeInit").size(), 1u) << "an unload without a library de-initialised again";
}

TEST_F(LoaderTest, AMissingLibraryIsLevelZeroAndSaysSo) {
  KorvanetLog log;
  EXPECT_EQ(loadDeviceApi("certainly_missing_x64.dll"), 0);
  EXPECT_EQ(loadDeviceApi(nullptr), 0);
  // Named by this platform's file name, with every place looked in.
  EXPECT_EQ(log.find(UniLogSeverityLevel::error, "'libcertainly_missing.so' not found; looked in: ").size(), 1u);
  EXPECT_EQ(log.find(UniLogSeverityLevel::error,
                     "libcertainly_missing.so (beside the program); the dynamic loader's "
                     "search path")
                .size(),
            1u);
  // A file that lies where it is looked for but is no library.
  const std::string notALibrary = (root() / "libvmpxi_api.so").string();
  std::ofstream(notALibrary) << "not a library";
  EXPECT_EQ(loadDeviceApi(notALibrary.c_str()), 0);
  EXPECT_EQ(log.find(UniLogSeverityLevel::error, "'" + notALibrary + "' does not load.").size(), 1u);
  EXPECT_EQ(loadDeviceApi(fakeLibrary("no_struct").c_str()), 0);
  EXPECT_EQ(log.find(UniLogSeverityLevel::error, "lacks the entry point VeMaGetParamStruct_str").size(), 1u);
}

TEST_F(DeviceLibraryTest, TheAssembledLibraryIsBoundByNameFromItsCopyAtLevelSix) {
  ASSERT_EQ(loadDeviceApi("vmpxi_api_x64.dll"), 6);
  EXPECT_EQ(loadDeviceApi("vmpxi_api_x64.dll"), 6);
  {
    korvanet_api::DeviceApiCall call;
    ASSERT_NE(call.table(), nullptr);
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(call.table()->VeMaDriverInit), &info), 0);
    EXPECT_EQ(std::string(info.dli_fname).rfind(privateLibraryFolder(), 0), 0u) << info.dli_fname;
  }
  EXPECT_EQ(korvanet_api::deviceApiErrorText(ERR_API_NOT_LOADED), "ERR_API_NOT_LOADED (0x0002)");
  int32_t boards = 0;
  ASSERT_EQ(callDeviceApi(&DeviceApiTable::VeMaDriverInit, &boards), 0);
  EXPECT_EQ(boards, -2);
  unloadDeviceApi();
  EXPECT_EQ(korvanet_api::deviceApiLevel(), 0);
  EXPECT_EQ(callDeviceApi(&DeviceApiTable::VeMaDriverInit, &boards), korvanet_api::kNotBound);
  // The unload stopped the driver: a new binding starts it again.
  ASSERT_EQ(loadDeviceApi("vmpxi_api_x64.dll"), 6);
  EXPECT_EQ(callDeviceApi(&DeviceApiTable::VeMaDriverInit, &boards), 0);
  EXPECT_EQ(boards, -2);
}

}  // namespace
}  // namespace korvanet_test
