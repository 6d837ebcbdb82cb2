// The classic CAN back end read on one thread while another writes, as the
// exports allow (separate read and write mutexes): the written frames go
// through the loop-back queue the reading side drains, and the started and
// open state is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "ApiErrorCodes.h"
#include "CANBackendKorva.h"
#include "DevAccessTable.h"
#include "board_fixture.h"

namespace {

can::CANBackendKorva* g_backend = nullptr;
std::atomic<int> g_sent{0};

std::int32_t tsanInitDma(plat::HANDLE, std::uint32_t, const CanFrameMemory&) { return ApiSuccess; }
// The read takes what the writer queued, one frame at a time.
std::int32_t tsanAsyncRead(plat::HANDLE, std::uint32_t, std::uint32_t* first, std::uint32_t* count) {
  *first = 0;
  *count = 0;
  return ApiSuccess;
}
// The send queues the frame for the loop-back, as the simulator does.
std::int32_t tsanCanWrite(plat::HANDLE, std::uint32_t, bool, const CanFrameFields& fields) {
  std::uint8_t record[32] = {};
  const std::uint32_t word1 = (1u << (28 + fields.port)) | (fields.length << 24);
  std::memcpy(record + 4, &word1, 4);
  g_backend->pushSimFrame(record);
  g_sent.fetch_add(1);
  return ApiSuccess;
}

class CanBackendConcurrency : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    table_ = kDevAccessUnknownMode;
    table_.initDma = tsanInitDma;
    table_.asyncRead = tsanAsyncRead;
    table_.canWrite = tsanCanWrite;
    previous_ = installDevAccessTable(DEVICE_ACCESS_SIMULATOR, &table_);
    previousMode_ = getDeviceAccessMode();
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_boardCount = 1;
    g_boardProps[0].AcqRunning = 1;
    backend_ = std::make_unique<can::CANBackendKorva>(0, 0);
    g_backend = backend_.get();
    backend_->allocateRxBuffer(16);
    ASSERT_EQ(backend_->open(), 0);
    ASSERT_EQ(backend_->startChannel(0), 0);
  }
  void TearDown() override {
    g_backend = nullptr;
    backend_.reset();
    setDeviceAccessMode(previousMode_);
    installDevAccessTable(DEVICE_ACCESS_SIMULATOR, previous_);
    g_boardProps[0].AcqRunning = 0;
    BoardFixture::TearDown();
  }
  DevAccessTable table_{};
  const DevAccessTable* previous_ = nullptr;
  std::int32_t previousMode_ = 0;
  std::unique_ptr<can::CANBackendKorva> backend_;
};

TEST_F(CanBackendConcurrency, AReaderDrainsWhatAWriterQueues) {
  constexpr int kFrames = 2000;
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    BOARD_CAN_FRAME frame{};
    frame.DataLength = 1;
    for (int i = 0; i < kFrames; ++i) {
      int written = 0;
      EXPECT_EQ(backend_->writeFrames(&frame, 1, &written), 0);
    }
    writing = false;
  });
  int taken = 0;
  std::uint8_t raw[32];
  while (writing || backend_->hasSimFrames()) {
    BOARD_CAN_FRAME frames[4];
    int count = 0;
    EXPECT_EQ(backend_->readFrames(frames, 4, &count), 0);
    if (backend_->popSimFrame(0.001, raw)) ++taken;
  }
  writer.join();
  EXPECT_EQ(taken, kFrames);
  EXPECT_EQ(g_sent.load(), kFrames);
}

}  // namespace
