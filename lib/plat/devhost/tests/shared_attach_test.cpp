// Several loaders of one device host, as the device layers of several
// processes: the devices are started once and shared, each loader's files
// are its own, and the end of a loader closes its files as the end of a
// process closes its handles, so what it owned is free for the others.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host_fixture.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace devhost_test {
namespace {

using korva::t_ioctl_data;

constexpr std::uint32_t kOtherProcess = 4711;

class SharedHost : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    writeMachine(korvaDevice(kBoardA, kSlot2));
    handle_ = open(0);
    ASSERT_NE(handle_, plat::INVALID_HANDLE_VALUE);
    ring_ = plat::VirtualAlloc(nullptr, 4 * 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  }
  void TearDown() override {
    second_.detach();
    HostFixture::TearDown();
    plat::VirtualFree(ring_, 0, plat::MEM_RELEASE);
  }
  // The sync context's parameters: 4 blocks of 10 scans of 24 bytes.
  t_ioctl_data ringSetup() const {
    const auto at = reinterpret_cast<std::uint64_t>(ring_);
    return record(3, {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at >> 32), 24, 10, 4, 0});
  }
  std::uint32_t firstLoader(std::uint32_t code, const t_ioctl_data& r) {
    return send(handle_, code, r).record.result();
  }

  plat::HANDLE handle_ = plat::INVALID_HANDLE_VALUE;
  void* ring_ = nullptr;
  SecondLoader second_{kOtherProcess};
};

TEST_F(SharedHost, ASecondLoaderSharesTheStartedDevicesWithFilesOfItsOwn) {
  devhost::DeviceHost* running = &host();
  const std::uint32_t resets = function(kBoardA).board()->resetCount();
  ASSERT_TRUE(second_.attach());
  EXPECT_EQ(&host(), running) << "no second machine";
  EXPECT_EQ(function(kBoardA).board()->resetCount(), resets);
  EXPECT_EQ(second_.interfaces(), interfacePaths()) << "told the started devices' interfaces";

  std::uint32_t error = 0;
  const std::uint64_t file = second_.open(kBoardA, &error);
  ASSERT_NE(file, 0u) << error;
  EXPECT_EQ(second_.send(file, korva::KORVA_SAY_HELLO, record(99)).result(), korva::ApiSuccess);

  // A file token is its loader's: another loader's request with it names no
  // file of its own, and its close closes nothing.
  SecondLoader third(kOtherProcess + 1);
  ASSERT_TRUE(third.attach());
  third.send(file, korva::KORVA_SAY_HELLO, record(99), &error);
  EXPECT_EQ(error, plat::ERROR_INVALID_HANDLE);
  third.ops().close(file);
  EXPECT_EQ(second_.send(file, korva::KORVA_SAY_HELLO, record(99), &error).result(), korva::ApiSuccess);
  EXPECT_EQ(error, plat::ERROR_SUCCESS);
}

// The owner's process ends with its acquisition running (state 3): its
// files close, the context is free, and the other process configures it.
TEST_F(SharedHost, TheEndOfTheOwnersLoaderFreesItsRunningContext) {
  ASSERT_TRUE(second_.attach());
  const std::uint64_t file = second_.open(kBoardA);
  ASSERT_NE(file, 0u);
  ASSERT_EQ(second_.send(file, korva::KORVA_SYNC_DMA_BUFFER_INIT, ringSetup()).result(), korva::ApiSuccess);
  ASSERT_EQ(second_.send(file, korva::KORVA_SYNC_DMA_START, record(16, {0})).result(), korva::ApiSuccess);
  ASSERT_EQ(second_.send(file, korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, record(4, {0})).result(), korva::ApiSuccess)
      << "running";

  EXPECT_EQ(firstLoader(korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, record(4, {0, 0})), korva::ApiNotOwner);
  EXPECT_EQ(firstLoader(korva::KORVA_SYNC_DMA_BUFFER_INIT, ringSetup()), korva::ApiNotOwner);
  EXPECT_TRUE(traced("ioctl: KORVA_SYNC_BUFFER_SET_FREE_SAMPLES: the board's contexts are owned by process 4711"));

  second_.detach();
  EXPECT_EQ(firstLoader(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, record(4, {0})), korva::ApiFixmeError)
      << "back in state 0";
  EXPECT_EQ(firstLoader(korva::KORVA_SYNC_DMA_BUFFER_INIT, ringSetup()), korva::ApiSuccess);
  EXPECT_EQ(firstLoader(korva::KORVA_SYNC_DMA_START, record(16, {0})), korva::ApiSuccess);
  EXPECT_EQ(firstLoader(korva::KORVA_SYNC_DMA_PARTIAL_CLOSE, record(16, {0})), korva::ApiSuccess);
}

// The devices stay while a loader is attached: the first loader's end
// leaves them to the second, whose end stops them.
TEST_F(SharedHost, TheLastLoadersEndStopsTheDevices) {
  ASSERT_TRUE(second_.attach());
  const std::uint64_t file = second_.open(kBoardA);
  ASSERT_NE(file, 0u);
  plat::resetDeviceHost();
  EXPECT_FALSE(send(handle_, korva::KORVA_SAY_HELLO, record(99)).ok) << "the first loader's files are gone";
  EXPECT_EQ(second_.send(file, korva::KORVA_SAY_HELLO, record(99)).result(), korva::ApiSuccess);
  ASSERT_NE(devhost::DeviceHost::current(), nullptr);
  second_.detach();
  EXPECT_EQ(devhost::DeviceHost::current(), nullptr);
  EXPECT_TRUE(second_.logged("korva_sys: ")) << "the driver's lines went to the loader left";
}

TEST_F(SharedHost, ALoaderThatCannotShareTheRunningDevicesIsRefused) {
  // A description changed under the running host would need other devices.
  writeMachine(korvaDevice(kBoardB, kSlot3));
  EXPECT_FALSE(second_.attach());
  EXPECT_TRUE(second_.logged("device host: the machine description changed while another loader is attached"));
  writeMachine(korvaDevice(kBoardA, kSlot2));

  // Four loaders at most.
  std::vector<std::unique_ptr<SecondLoader>> loaders;
  for (std::uint32_t n = 0; n < 3; ++n) {
    loaders.push_back(std::make_unique<SecondLoader>(kOtherProcess + n));
    ASSERT_TRUE(loaders.back()->attach()) << n;
  }
  EXPECT_FALSE(second_.attach());
  EXPECT_TRUE(second_.logged("device host: 4 loaders are attached already"));
  loaders.pop_back();
  EXPECT_TRUE(second_.attach()) << "a slot came free";
}

}  // namespace
}  // namespace devhost_test
