// A host thread reading the DMA-UART under the exports' mutex while the
// library reads lines and flushes on another: every byte is taken once,
// and the ring (a plain container here) is never touched by both at once.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ApiErrorCodes.h"
#include "ApiMainUart.h"
#include "ApiReturnCode.h"
#include "KorvaBackends.h"
#include "board_fixture.h"
#include "korva_core/ApiLocks.h"

namespace {

// A started port over an unsynchronised queue of bytes.
class QueueUart : public korva_test::UartBackendDouble {
 public:
  bool isOpen() const override { return true; }
  bool isStarted() const override { return true; }
  std::int32_t readFramePositions(std::uint32_t& first, std::uint32_t& count, std::int32_t maxCount) override {
    first = 0;
    count = static_cast<std::uint32_t>(std::min<std::size_t>(waiting.size(), static_cast<std::size_t>(maxCount)));
    return ApiSuccess;
  }
  std::uint32_t readFrames(std::uint32_t, std::uint32_t count, BOARD_UART_FRAME* records) override {
    for (std::uint32_t i = 0; i < count; ++i) records[i].Data = waiting[i];
    return count;
  }
  std::int32_t freeFrames(std::int32_t count) override {
    waiting.erase(waiting.begin(), waiting.begin() + count);
    return ApiSuccess;
  }
  std::deque<std::uint8_t> waiting;
};

class ApiMainUartThreads : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_boardCount = 1;
    g_boardProps[0].Opened = true;
    backendFactories().uartBackend.registerType("UartUpdate_Test", [this](int) { return uart; });
    documents(0).setPropertiesXML(korva_test::parseDocument(
        "<BoardProperties><BoardSetup><BaseBoard><Updater><UartUpdateType>UartUpdate_Test</UartUpdateType>"
        "</Updater></BaseBoard></BoardSetup></BoardProperties>"));
    backends(0).getBackends()->createAll(0);
  }
  void TearDown() override {
    g_boardProps[0].Opened = false;
    BoardFixture::TearDown();
  }
  std::shared_ptr<QueueUart> uart = std::make_shared<QueueUart>();
};

TEST_F(ApiMainUartThreads, LineReadsAndHostReadsTakeEachByteOnce) {
  constexpr int kLines = 2000;
  for (int i = 0; i < kLines; ++i)
    for (char c : std::string("abc\r")) uart->waiting.push_back(static_cast<std::uint8_t>(c));
  const std::size_t total = uart->waiting.size();

  std::atomic<std::size_t> hostBytes{0};
  std::thread host([&] {
    for (;;) {
      BOARD_UART_FRAME frames[3] = {};
      int32_t count = 0;
      {
        // As the exports hold it around the call.
        std::lock_guard lock(korva_api::dmaUartMutex());
        ASSERT_EQ(InternalReadDmaUart(0, frames, 3, &count), ERR_NONE);
      }
      if (count == 0) return;
      hostBytes += static_cast<std::size_t>(count);
    }
  });
  std::size_t libraryBytes = 0;
  for (;;) {
    std::string line;
    const int rc = readUARTLine(0, 0, 50, line);
    libraryBytes += line.size();
    if (rc != ERR_NONE) break;
  }
  host.join();
  EXPECT_EQ(swFlushUART(0, 0, 10), ERR_NONE);
  EXPECT_EQ(hostBytes.load() + libraryBytes, total);
}

}  // namespace
