// The unload against calls in flight: the library stays mapped until the
// last call on it returned, and calls after the unload answer not bound;
// string reads of one local node on several threads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "korvanet_api/device_api.h"
#include "korvanet_api/local_client_node.h"
#include "node_test_support.h"

namespace korvanet_test {
namespace {

using korvanet_api::callDeviceApi;
using korvanet_api::DeviceApiTable;

class UnloadTest : public NodeTest {};

TEST_F(UnloadTest, WaitsForTheCallInFlightBeforeFreeingTheLibrary) {
  const std::filesystem::path gate = root() / "gate";
  std::ofstream(gate) << "closed";
  ::setenv("KORVA_FAKE_API_GATE", gate.c_str(), 1);
  ASSERT_EQ(loadDeviceApi(fakeLibrary("no_uart").c_str()), 5);

  std::atomic<int32_t> result{-1};
  int32_t value = 0;
  std::thread caller([&] { result = callDeviceApi(&DeviceApiTable::VeMaGetParam_i32, 0, CMD_ACQ_STATE, &value); });
  while (fakeCalls("VeMaGetParam_i32 waiting").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::atomic<bool> unloaded{false};
  std::thread unloader([&] {
    unloadDeviceApi();
    unloaded = true;
  });
  // New calls fail as soon as the table is swapped out; the wait is only
  // for the unloader to get there.
  while (korvanet_api::deviceApiLevel() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int32_t late = 7;
  EXPECT_EQ(callDeviceApi(&DeviceApiTable::VeMaGetParam_i32, 0, CMD_ACQ_STATE, &late), korvanet_api::kNotBound);
  EXPECT_EQ(late, 7);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(unloaded) << "the library was freed under a call in flight";

  std::filesystem::remove(gate);
  caller.join();
  unloader.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(fakeCalls("VeMaDriverDeInit").size(), 1u);
}

TEST_F(UnloadTest, CallsOnManyThreadsMeetLoadsAndUnloads) {
  // Unrecorded: the file would serialise the callers.
  ::unsetenv("KORVA_FAKE_API_LOG");
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, unbound{0}, wrong{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      while (!stop) {
        int32_t value = 0;
        const int32_t result = callDeviceApi(&DeviceApiTable::VeMaGetParam_i32, 0, CMD_ACQ_STATE, &value);
        if (result == 0 && value == 42)
          ++answered;
        else if (result == korvanet_api::kNotBound)
          ++unbound;
        else
          ++wrong;
      }
    });
  }
  // Each round holds the library loaded until a call was answered on it,
  // and unloaded until a call found it so: a caller that never meets
  // either state is the deadline hit, whatever the schedule.
  constexpr auto kMeetTimeout = std::chrono::seconds(10);
  const auto met = [&](const std::atomic<int>& count, int mark) {
    const auto deadline = std::chrono::steady_clock::now() + kMeetTimeout;
    while (count <= mark && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    return count > mark;
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int answeredBefore = answered;
    ASSERT_EQ(loadDeviceApi(fakeLibrary("no_uart").c_str()), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool loadedMet = met(answered, answeredBefore);
    const int unboundBefore = unbound;
    unloadDeviceApi();
    EXPECT_TRUE(loadedMet) << "no call was answered by the loaded library in " << kMeetTimeout.count() << " s";
    EXPECT_TRUE(met(unbound, unboundBefore))
        << "no call found the library unloaded in " << kMeetTimeout.count() << " s";
  }
  stop = true;
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong, 0);
}

// The local node keeps one answer buffer for its string reads: threads that
// read through the same node each get their own answer, whatever input
// text the others left in it.
TEST_F(UnloadTest, StringReadsOfOneLocalNodeOnManyThreads) {
  ::unsetenv("KORVA_FAKE_API_LOG");
  ASSERT_EQ(loadDeviceApi(fakeLibrary("no_uart").c_str()), 5);
  korvanet_api::KORVANetLocalClientNode node(0, 0);
  ASSERT_EQ(node.loadLibrary(), 5);
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&node, &wrong, i] {
      for (int read = 0; read < 200; ++read) {
        std::string text(static_cast<std::size_t>(1 + (i * 37 + read) % 150), 'i');
        if (node.getParamStruct_Str("driver/api/config/simulation", "mode", text) != 0 || text != "SIMMODE_FORCE")
          ++wrong;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  unloadDeviceApi();
}

}  // namespace
}  // namespace korvanet_test
