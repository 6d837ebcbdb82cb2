// The enclosure bridges' stacks on the device host: the filter vema2 above
// the bus stub when the bridge lists it and its service is installed, its
// request table through plat's device I/O, what passes it, and a stack
// replayed on a restart with files of the old one still open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bridge_fixture.h"
#include "korva/korva_results.h"

namespace devhost_test {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Which bridges get the filter: only a listed name whose service is
// installed loads it; the bridge is present with or without it.
TEST_F(BridgeFixture, TheFilterLoadsOnlyForAListedNameWithAnInstalledService) {
  struct Case {
    const char* name;
    const char* filters;
    bool installed;
    bool filtered;
    const char* logged;
  };
  const Case cases[] = {
      {"Listed", "vmencdrv", true, true, nullptr},
      {"ListedAmongOthers", "A,VMENCDRV", true, true, nullptr},
      {"NotInstalled", "vmencdrv", false, false, "its service is not installed"},
      {"NoProperty", nullptr, true, false, nullptr},
      {"EmptyList", "", true, false, nullptr},
      {"LongerName", "vmencdrvX", true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::resetDeviceHost();
    writeMachine(service(c.installed) + bridgeDevice(kE110, c.filters) + korvaDevice(kBoardA, kSlot2));
    EXPECT_EQ(bridgePaths().size(), c.filtered ? 1u : 0u);
    EXPECT_TRUE(contains(presentDevices(), kE110));
    if (c.logged) {
      EXPECT_TRUE(logged(c.logged));
    }
  }
}

class FilteredBridges : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    seed(kE110);
    seed(kE112);
    writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv", 2) + bridgeDevice(kE112, "vmencdrv", 5));
    for (const char* id : {kE110, kE112}) {
      handles[id] = openBridge(id);
      ASSERT_NE(handles[id], plat::INVALID_HANDLE_VALUE) << id;
    }
  }
  void TearDown() override {
    for (auto& [id, h] : handles) plat::CloseHandle(h);
    BridgeFixture::TearDown();
  }
  std::map<std::string, plat::HANDLE> handles;
};

TEST_F(FilteredBridges, TheImageRequestReadsFromTheBridgesBaseWord) {
  struct Case {
    const char* bridge;
    std::uint32_t device;
    std::uint32_t words;
    std::uint16_t first;
    std::int32_t secondary;
  };
  for (const Case& c : {Case{kE110, 0xE110, 128, 0x100, 3}, Case{kE112, 0xE112, 76, 0x100 + 52, 6}}) {
    SCOPED_TRACE(c.bridge);
    std::uint32_t ids[2] = {};
    ASSERT_TRUE(request(handles[c.bridge], 9, ids, sizeof ids).ok);
    EXPECT_EQ(ids[0], 0x12D8u);
    EXPECT_EQ(ids[1], c.device);
    BridgeImage image{};
    const Reply r = request(handles[c.bridge], 7, &image, sizeof image);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.returned, c.words);
    EXPECT_EQ(image.failed, 0u);
    EXPECT_EQ(image.words[0], c.first);
    EXPECT_EQ(image.words[c.words - 1], 0x100 + 127);
    EXPECT_EQ(image.secondaryBus, c.secondary);
  }
}

TEST_F(FilteredBridges, ModeSevenIsStoredAsTwoAndWordWritesBelowTheBaseWriteNothing) {
  plat::HANDLE h = handles[kE112];
  std::uint8_t mode[8] = {7, 0, 0, 0, 52, 0};
  ASSERT_TRUE(request(h, 6, mode, sizeof mode).ok);
  std::uint16_t read[2] = {60, 0};
  ASSERT_TRUE(request(h, 3, read, sizeof read).ok);
  EXPECT_EQ(read[1], 0x100 + 60);
  std::uint32_t command = 0;
  ASSERT_TRUE(request(h, 0, &command, sizeof command).ok);
  EXPECT_EQ(command >> 4 & 3, 2u);  // the mode bits of the last command

  std::uint16_t low[2] = {51, 0xBEEF};
  const Reply refused = request(h, 5, low, sizeof low);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, plat::ERROR_GEN_FAILURE);
  EXPECT_EQ(word(kE112, 51), 0x100 + 51);
  std::uint16_t high[2] = {52, 0xBEEF};
  ASSERT_TRUE(request(h, 5, high, sizeof high).ok);
  EXPECT_EQ(word(kE112, 52), 0xBEEF);
}

TEST_F(FilteredBridges, AStuckControllerTimesOutAfterTheLimitAndTheImageStillAnswers) {
  pcisim::BridgeFunction* f = host().bridges().function(kE110);
  ASSERT_NE(f, nullptr);
  pcisim::BridgeFunction::Knobs knobs;
  knobs.busyStuck = true;
  f->setKnobs(knobs);
  std::uint16_t read[2] = {3, 0};
  const auto begin = std::chrono::steady_clock::now();
  const Reply r = request(handles[kE110], 3, read, sizeof read);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(200));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, plat::ERROR_SEM_TIMEOUT);
  BridgeImage image{};
  const Reply whole = request(handles[kE110], 7, &image, sizeof image);
  ASSERT_TRUE(whole.ok);
  EXPECT_EQ(image.failed, 1u);
  EXPECT_EQ(whole.returned, 0u);
}

TEST_F(FilteredBridges, UnknownCodesReachTheBusStubAndFilesStayInTheFilter) {
  const std::uint32_t before = host().bridges().requestsBelow(kE110);
  plat::HANDLE extra = openBridge(kE110);
  ASSERT_NE(extra, plat::INVALID_HANDLE_VALUE);
  plat::CloseHandle(extra);
  EXPECT_EQ(host().bridges().requestsBelow(kE110), before);  // create and close did not pass

  std::uint32_t buffer[2] = {};
  const Reply r = request(handles[kE110], 10, buffer, sizeof buffer);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, plat::ERROR_INVALID_FUNCTION);
  plat::DWORD returned = 0;
  EXPECT_FALSE(plat::DeviceIoControl(handles[kE110], 0x222000, nullptr, 0, buffer, sizeof buffer, &returned, nullptr));
  EXPECT_EQ(host().bridges().requestsBelow(kE110), before + 2);

  // An own request with a buffer short of its record stays in the filter.
  EXPECT_EQ(request(handles[kE110], 7, buffer, sizeof buffer).error, plat::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(host().bridges().requestsBelow(kE110), before + 2);
}

// Without a bus interface below, the filter stays attached with no way to
// the configuration space: its requests go down and fail there.
TEST_F(FilteredBridges, WithoutBusInterfaceTheRequestsGoDown) {
  pcisim::BridgeFunction::Knobs knobs;
  knobs.noBusInterface = true;
  host().bridges().function(kE110)->setKnobs(knobs);
  ASSERT_TRUE(restart(kE110));
  plat::HANDLE h = openBridge(kE110);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  std::uint32_t ids[2] = {};
  EXPECT_EQ(request(h, 9, ids, sizeof ids).error, plat::ERROR_INVALID_FUNCTION);
  plat::CloseHandle(h);
}

// A restart waits for a request inside the filter (its remove lock): the
// request ends as it would have, and only then does the old stack go.
TEST_F(FilteredBridges, ARestartWaitsForTheRequestInsideTheFilter) {
  pcisim::BridgeFunction* f = host().bridges().function(kE110);
  pcisim::BridgeFunction::Knobs knobs;
  knobs.busyStuck = true;
  f->setKnobs(knobs);
  Reply inside{};
  // Taken before the request is sent: its 0.2 s begin later, however late
  // this thread sees the command.
  const auto sent = std::chrono::steady_clock::now();
  std::thread sender([&] {
    std::uint16_t read[2] = {3, 0};
    inside = request(handles[kE110], 3, read, sizeof read);
  });
  // The command the filter wrote stays busy: the request polls inside it
  // until its 0.2 s run out, and the restart waits so long.
  std::uint32_t controller = 0;
  while (!(f->readConfig(0x70, controller) && (controller & 1))) std::this_thread::yield();
  ASSERT_TRUE(restart(kE110));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(200));
  sender.join();
  EXPECT_EQ(inside.error, plat::ERROR_SEM_TIMEOUT);
  std::uint32_t ids[2] = {};
  EXPECT_EQ(request(handles[kE110], 9, ids, sizeof ids).error, plat::ERROR_DEVICE_NOT_CONNECTED);
}

// A restart builds the stack again from the description as it is then; a
// file of the old stack answers that its device is gone and closes as
// usual, and a board's file is not touched.
TEST_F(BridgeFixture, ARestartReplaysTheStackAndLeavesOtherStacksAndOldFilesSound) {
  seed(kE110);
  writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv") + korvaDevice(kBoardA, kSlot2));
  plat::HANDLE board = open(0);
  ASSERT_NE(board, plat::INVALID_HANDLE_VALUE);
  plat::HANDLE old = openBridge(kE110);
  ASSERT_NE(old, plat::INVALID_HANDLE_VALUE);

  // The filter goes: the interface with it.
  writeMachine(service(true) + bridgeDevice(kE110, "") + korvaDevice(kBoardA, kSlot2));
  ASSERT_TRUE(restart(kE110));
  EXPECT_TRUE(bridgePaths().empty());
  std::uint32_t ids[2] = {};
  EXPECT_EQ(request(old, 9, ids, sizeof ids).error, plat::ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_TRUE(send(board, korva::KORVA_SAY_HELLO, record(1)).ok);

  // It comes back with the next restart; the old file still closes.
  writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv") + korvaDevice(kBoardA, kSlot2));
  ASSERT_TRUE(restart(kE110));
  plat::HANDLE fresh = openBridge(kE110);
  ASSERT_NE(fresh, plat::INVALID_HANDLE_VALUE);
  EXPECT_TRUE(request(fresh, 9, ids, sizeof ids).ok);
  EXPECT_TRUE(plat::CloseHandle(old));
  EXPECT_TRUE(plat::CloseHandle(fresh));
  EXPECT_TRUE(send(board, korva::KORVA_SAY_HELLO, record(1)).ok);
}

// A listing after another process changed the description replays only
// the stacks that changed.
TEST_F(BridgeFixture, AChangedDescriptionRestartsOnlyTheChangedBridges) {
  writeMachine(service(false) + bridgeDevice(kE110, "vmencdrv") + bridgeDevice(kE112, "vmencdrv", 5) +
               korvaDevice(kBoardA, kSlot2));
  plat::HANDLE board = open(0);
  ASSERT_NE(board, plat::INVALID_HANDLE_VALUE);
  EXPECT_TRUE(bridgePaths().empty());
  writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv") + bridgeDevice(kE112, "vmencdrv", 5) +
               korvaDevice(kBoardA, kSlot2));
  EXPECT_EQ(bridgePaths().size(), 2u);
  EXPECT_TRUE(send(board, korva::KORVA_SAY_HELLO, record(1)).ok);

  // Anything else changed: the whole host starts again.
  writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv") + korvaDevice(kBoardA, kSlot2));
  EXPECT_EQ(bridgePaths().size(), 1u);
  EXPECT_EQ(send(board, korva::KORVA_SAY_HELLO, record(1)).error, plat::ERROR_DEVICE_NOT_CONNECTED);
}

// Loaders of other processes share the bridge stacks: a file is its
// opener's alone, a restart by any loader replaces the stack for all of
// them (their files on it answer that the device is gone and still close),
// and the description reloaded in place is the one a later loader shares.
TEST_F(BridgeFixture, ARestartActsForEveryLoaderWhoseFilesStayTheirOwn) {
  seed(kE110);
  writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv") + korvaDevice(kBoardA, kSlot2));
  ASSERT_EQ(bridgePaths().size(), 1u);
  SecondLoader second(1001), third(1002);
  ASSERT_TRUE(second.attach());
  ASSERT_TRUE(third.attach());
  std::uint32_t error = 0;
  std::uint64_t file = second.ops().open(kE110, 1001, &error);
  ASSERT_NE(file, 0u) << error;
  BridgeImage image{};
  const auto ask = [&](const SecondLoader& loader, std::uint32_t process) {
    std::uint32_t information = 0;
    image = {};
    return loader.ops().ioControl(file, plat::bridgeFilterRequest(7), nullptr, 0, &image, sizeof image, process,
                                  &information);
  };
  EXPECT_EQ(ask(second, 1001), plat::ERROR_SUCCESS);
  EXPECT_EQ(image.words[5], 0x105);
  EXPECT_EQ(ask(third, 1002), plat::ERROR_INVALID_HANDLE);
  third.ops().close(file);
  EXPECT_EQ(ask(second, 1001), plat::ERROR_SUCCESS);

  const std::size_t before = host().bridges().openFiles();
  ASSERT_TRUE(restart(kE110));
  EXPECT_EQ(ask(second, 1001), plat::ERROR_DEVICE_NOT_CONNECTED);
  second.ops().close(file);
  EXPECT_EQ(host().bridges().openFiles(), before - 1);
  file = second.ops().open(kE110, 1001, &error);
  ASSERT_NE(file, 0u) << error;
  EXPECT_EQ(ask(second, 1001), plat::ERROR_SUCCESS);

  // The filter's service goes: the first loader's next list reloads in place.
  writeMachine(service(false) + bridgeDevice(kE110, "vmencdrv") + korvaDevice(kBoardA, kSlot2));
  EXPECT_TRUE(bridgePaths().empty());
  EXPECT_EQ(ask(second, 1001), plat::ERROR_DEVICE_NOT_CONNECTED);
  second.ops().close(file);
  third.detach();
  EXPECT_TRUE(third.attach());
}

// A change that needs the whole host while another loader holds it: that
// loader's devices and files stay, and the loader that asked is refused
// with the reason, as any loader on another description is.
TEST_F(BridgeFixture, AChangeOfTheWholeHostUnderAnotherLoaderLeavesItsDevicesUp) {
  writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv") + korvaDevice(kBoardA, kSlot2));
  plat::HANDLE board = open(0);
  ASSERT_NE(board, plat::INVALID_HANDLE_VALUE);
  SecondLoader second(1001);
  ASSERT_TRUE(second.attach());
  const std::uint64_t file = second.open(kBoardA);
  ASSERT_NE(file, 0u);

  writeMachine(service(true) + korvaDevice(kBoardA, kSlot2));
  EXPECT_TRUE(interfacePaths().empty());
  EXPECT_TRUE(logged("device host: the machine description changed while another loader is attached"));
  EXPECT_EQ(send(board, korva::KORVA_SAY_HELLO, record(1)).error, plat::ERROR_DEVICE_NOT_CONNECTED);
  std::uint32_t error = 1;
  EXPECT_EQ(second.send(file, korva::KORVA_SAY_HELLO, record(1), &error).result(), korva::ApiSuccess);
  EXPECT_EQ(error, plat::ERROR_SUCCESS);
  plat::CloseHandle(board);
}

}  // namespace
}  // namespace devhost_test
