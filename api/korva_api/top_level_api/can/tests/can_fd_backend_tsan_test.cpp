// The CAN FD back end used from two threads as the library allows: the
// update pass applies a channel's settings under the API lock while the
// exported calls start and stop another channel under the CAN locks, both
// changing the board-wide LED word; and a read runs while the acquisition
// start resets the time stamps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "ApiErrorCodes.h"
#include "CANBackendKorvaFD.h"
#include "DevAccessTable.h"
#include "board_fixture.h"

namespace {

// The board's registers: each access whole, as the device makes it.
std::mutex g_registerMutex;
std::map<std::uint32_t, std::uint32_t> g_registers;

constexpr std::uint32_t kLed = 0x40C0;

std::uint32_t led() {
  std::lock_guard lock(g_registerMutex);
  return g_registers[kLed];
}

std::int32_t fileRead(plat::HANDLE, std::uint32_t, std::uint32_t offset, std::uint32_t* data) {
  {
    std::lock_guard lock(g_registerMutex);
    std::uint32_t value = g_registers[offset];
    if ((offset & 0xFFF) == 0x2C) value |= 1u << 16;  // every core ready
    *data = value;
  }
  // A pause between the read of the LED word and the write of its change
  // widens the window in which another thread's change would be lost.
  if (offset == kLed) std::this_thread::sleep_for(std::chrono::microseconds(50));
  return ApiSuccess;
}
std::int32_t fileWrite(plat::HANDLE, std::uint32_t, std::uint32_t offset, std::uint32_t data) {
  std::lock_guard lock(g_registerMutex);
  g_registers[offset] = data;
  return ApiSuccess;
}
std::int32_t noFrames(plat::HANDLE, std::uint32_t, std::uint32_t* first, std::uint32_t* count) {
  *first = 0;
  *count = 0;
  return ApiSuccess;
}

class CanFdBackendConcurrency : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    {
      std::lock_guard lock(g_registerMutex);
      g_registers = {{0x6400, 0x10}, {0x6410, 0x20}, {0x6414, 0x30}, {0x7C, 3u << 24}};
    }
    table_ = kDevAccessUnknownMode;
    table_.registerRead = fileRead;
    table_.registerWrite = fileWrite;
    table_.initDma = [](plat::HANDLE, std::uint32_t, const CanFrameMemory&) { return std::int32_t{ApiSuccess}; };
    table_.initTxBuffer = [](plat::HANDLE, int, const CanFrameMemory&) { return std::int32_t{ApiSuccess}; };
    table_.openPxiCan = answerWith<ApiSuccess>;
    table_.asyncRead = noFrames;
    table_.canTxStart = answerWith<ApiSuccess>;
    table_.canTxStop = answerWith<ApiSuccess>;
    previous_ = installDevAccessTable(DEVICE_ACCESS_SIMULATOR, &table_);
    previousMode_ = getDeviceAccessMode();
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_boardCount = 1;
    g_boardProps[0].AcqRunning = 1;
    backend_ = std::make_unique<can::CANBackendKorvaFD>(0);
    backend_->allocateRxBuffer(16);
    ASSERT_EQ(backend_->open(), 0);
  }
  void TearDown() override {
    backend_.reset();
    setDeviceAccessMode(previousMode_);
    installDevAccessTable(DEVICE_ACCESS_SIMULATOR, previous_);
    g_boardProps[0].AcqRunning = 0;
    BoardFixture::TearDown();
  }
  DevAccessTable table_{};
  const DevAccessTable* previous_ = nullptr;
  std::int32_t previousMode_ = 0;
  std::unique_ptr<can::CANBackendKorvaFD> backend_;
};

TEST_F(CanFdBackendConcurrency, NoLedChangeIsLostBetweenAnUpdateAndAStart) {
  constexpr int kRounds = 200;
  std::atomic<bool> updating{true};
  std::thread update([&] {
    BOARD_CAN_FD_PARAM p;
    while (updating) EXPECT_EQ(backend_->setChannelProperty(0, p), 0);
  });
  // The update only ever sets channel 0's LED: channel 1's stays what its
  // last start or stop made it.
  int lost = 0;
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(backend_->startChannel(1), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (((led() >> 4) & 0xF) != 4) ++lost;
    EXPECT_EQ(backend_->stopChannel(1), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (((led() >> 4) & 0xF) != 0) ++lost;
  }
  updating = false;
  update.join();
  EXPECT_EQ(lost, 0);
}

TEST_F(CanFdBackendConcurrency, AReadRunsWhileTheTimeStampsAreReset) {
  g_boardProps[0].CanFDChnProp[0].Used = 1;
  g_boardProps[0].CanFDChnProp[0].StatusMessages = 1;
  ASSERT_EQ(backend_->startChannel(0), 0);
  std::thread starts([&] {
    for (int i = 0; i < 500; ++i) backend_->resetTimeStamps();
  });
  for (int i = 0; i < 500; ++i) {
    BOARD_CAN_FD_FRAME frames[10];
    int count = 0;
    EXPECT_EQ(backend_->readFramesEx(frames, 10, &count), 0);
  }
  starts.join();
  g_boardProps[0].CanFDChnProp[0] = BOARD_CANFD_CHANNEL_PROP_EX{};
}

}  // namespace
