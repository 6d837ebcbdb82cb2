// The board-level DMA-UART read over a fake ring: what is copied and freed,
// and the codes of the board checks and the driver's ring states.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "BoardProp.h"
#include "DmaUartRead.h"
#include "one_board_fixture.h"

namespace dma_uart_read_test {
namespace {

// A ring of numbered frames; a record is the frame's number.
class FakeRing : public korva::IfUartFrameRing {
 public:
  bool isStarted() const override { return started; }
  // Position and count are filled even when the answer is a failure, so a failing case still
  // offers frames that the read has to leave alone. A maxFrames of 0 means no limit: with 10
  // pending, 4 gives a count of 4 and 0 gives 10.
  std::int32_t readPending(std::uint32_t maxFrames, std::uint32_t& position, std::uint32_t& count) override {
    position = first;
    count = maxFrames != 0 && pending > maxFrames ? maxFrames : pending;
    return answer;
  }
  // Copying alone consumes nothing; the ring moves on only through releaseFrames. From position
  // 100, a count of 4 writes 100 to 103, so the buffer shows which frames were taken.
  std::int32_t copyFrames(std::uint32_t position, std::uint32_t count, void* buffer) override {
    auto* records = static_cast<std::uint32_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) records[i] = position + i;
    return static_cast<std::int32_t>(count);
  }
  // The count must not exceed pending, which is unsigned and would wrap.
  void releaseFrames(std::uint32_t count) override {
    released += count;
    first += count;
    pending -= count;
  }
  bool started = true;
  std::int32_t answer = ApiSuccess;
  std::uint32_t first = 100, pending = 0, released = 0;
};

class DmaUartReadTest : public cal_test::OneBoardTest {
 protected:
  void SetUp() override {
    OneBoardTest::SetUp();
    g_boardProps[0].Opened = true;
  }
  FakeRing ring;
  std::vector<std::uint32_t> records = std::vector<std::uint32_t>(16, 0);
  // Starts at a value no read reports, so a 0 shows that the read wrote it.
  std::int32_t count = -1;
};

TEST_F(DmaUartReadTest, PendingFramesAreCopiedAndFreed) {
  EXPECT_EQ(InternalReadDmaUart(0, records.data(), 4, &count, &ring), 0);
  EXPECT_EQ(count, 0) << "nothing pending";
  EXPECT_EQ(ring.released, 0u);

  ring.pending = 10;
  EXPECT_EQ(InternalReadDmaUart(0, records.data(), 4, &count, &ring), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(records[0], 100u);
  EXPECT_EQ(records[3], 103u);
  // The fifth record keeps its initial 0, which shows that the limit of 4 bounds the copy as well
  // as the count.
  EXPECT_EQ(records[4], 0u);
  EXPECT_EQ(ring.released, 4u);
  EXPECT_EQ(ring.pending, 6u);
  // 0: every pending frame.
  EXPECT_EQ(InternalReadDmaUart(0, records.data(), 0, nullptr, &ring), 0);
  // The first four frames were released, so this read goes on at 104 and takes the remaining six.
  EXPECT_EQ(records[0], 104u);
  EXPECT_EQ(ring.pending, 0u);
}

TEST_F(DmaUartReadTest, FailuresCopyAndFreeNothing) {
  const struct {
    std::int32_t driver;
    int result;
  } states[] = {{ApiOverwrite, ERR_STATUS_OVERWRITE},
                {ApiFifoFull, ERR_STATUS_FIFO_FULL},
                {ApiUartIntError, ERR_STATUS_INT},
                {ApiFailed, ERR_INTERNAL_ERROR}};
  ring.pending = 5;
  for (const auto& s : states) {
    SCOPED_TRACE(s.driver);
    ring.answer = s.driver;
    count = -1;
    EXPECT_EQ(InternalReadDmaUart(0, records.data(), 4, &count, &ring), s.result);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ring.released, 0u);
    EXPECT_EQ(records[0], 0u);
  }
  ring.answer = ApiSuccess;
  ring.started = false;
  EXPECT_EQ(InternalReadDmaUart(0, records.data(), 4, &count, &ring), ERR_UART_NOT_STARTED);
  EXPECT_EQ(InternalReadDmaUart(0, records.data(), 4, &count, nullptr), ERR_UART_NOT_STARTED);
  ring.started = true;
  // The ring is started and answers success again, so the board's state alone decides the result.
  g_boardProps[0].Opened = false;
  EXPECT_EQ(InternalReadDmaUart(0, records.data(), 4, &count, &ring), ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(InternalReadDmaUart(1, records.data(), 4, &count, &ring), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(InternalReadDmaUart(-1, records.data(), 4, &count, &ring), ERR_INVALID_BOARD_NO);
  g_boardCount = 0;
  // Board 0 is still marked as not open here, so this code also shows that the search for boards
  // is judged before the open state.
  EXPECT_EQ(InternalReadDmaUart(0, records.data(), 4, &count, &ring), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(ring.released, 0u);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace dma_uart_read_test
