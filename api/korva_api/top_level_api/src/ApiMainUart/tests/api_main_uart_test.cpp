// The DMA-UART calls' work over a scripted back end: the board checks and
// the board without back end, the read's count checks and ring errors,
// the write's time-out, the line reader and the flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiMainUart.h"
#include "ApiReturnCode.h"
#include "KorvaBackends.h"
#include "board_fixture.h"

namespace {

// A started port whose ring holds `waiting` bytes one after the other.
class RingUart : public korva_test::UartBackendDouble {
 public:
  bool isOpen() const override { return true; }
  bool isStarted() const override { return started; }
  // The run starts at position 0 each time because freeFrames erases from the front. Position and
  // count are filled in even when readResult is an error, so a caller that ignored the code would
  // go on to consume frames.
  std::int32_t readFramePositions(std::uint32_t& first, std::uint32_t& count, std::int32_t maxCount) override {
    ++positionReads;
    first = 0;
    count = static_cast<std::uint32_t>(waiting.size());
    if (maxCount > 0) count = std::min(count, static_cast<std::uint32_t>(maxCount));
    return readResult;
  }
  std::uint32_t readFrames(std::uint32_t, std::uint32_t count, BOARD_UART_FRAME* records) override {
    // A 4312 dLV port gives no record for a frame without a byte.
    const std::uint32_t made = count > skipped ? count - skipped : 0;
    for (std::uint32_t i = 0; i < made; ++i) records[i].Data = waiting[i];
    // Notes the frames asked for, not the records made, so the flush test sees the size of each
    // read.
    batches.push_back(count);
    return made;
  }
  std::int32_t freeFrames(std::int32_t count) override {
    // The count must not exceed the waiting bytes, or the erase would run past the end of the
    // queue.
    waiting.erase(waiting.begin(), waiting.begin() + count);
    return ApiSuccess;
  }
  std::int32_t writeByte(std::int32_t, std::uint8_t byte) override {
    // The number of bytes already sent is the index of the next one: 1 lets the first byte through
    // and refuses the second, and -1 never matches.
    if (writeFailsAt == static_cast<int>(sent.size())) return ApiUARTFIFOTimeout;
    sent.push_back(byte);
    return ApiSuccess;
  }

  bool started = true;
  std::uint32_t skipped = 0;
  std::deque<std::uint8_t> waiting;
  std::int32_t readResult = ApiSuccess;
  int positionReads = 0;
  std::vector<std::uint32_t> batches;
  int writeFailsAt = -1;
  std::vector<std::uint8_t> sent;
};

// A board fixture with board 0 open and the scripted port as its UART back end; a test steers the
// port through `uart`.
class ApiMainUartTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_boardCount = 1;
    g_boardProps[0].Opened = true;
    // The factory returns the same object each time, so the port a test scripts is the one the
    // calls reach.
    backendFactories().uartBackend.registerType("UartUpdate_Test", [this](int) { return uart; });
    describe("UartUpdate_Test");
  }
  void TearDown() override {
    g_boardProps[0].Opened = false;
    BoardFixture::TearDown();
  }
  // Describes the board anew with the given back-end type and rebuilds its back ends; a type that
  // was not registered leaves the board without a UART back end.
  void describe(const char* type) {
    const std::string text = std::string("<BoardProperties><BoardSetup><BaseBoard><Updater><UartUpdateType>") + type +
                             "</UartUpdateType></Updater></BaseBoard></BoardSetup></BoardProperties>";
    // The document has to be in place before createAll, which builds the back ends from it.
    documents(0).setPropertiesXML(korva_test::parseDocument(text.c_str()));
    backends(0).getBackends()->createAll(0);
  }
  void queue(const std::string& bytes) {
    for (char c : bytes) uart->waiting.push_back(static_cast<std::uint8_t>(c));
  }

  std::shared_ptr<RingUart> uart = std::make_shared<RingUart>();
};

TEST_F(ApiMainUartTest, BoardChecksComeFirstAndABoardWithoutBackEndAnswers773) {
  BOARD_UART_FRAME frames[4] = {};
  // Starts at -1 so that a 0 afterwards shows the call wrote it.
  int32_t count = -1;
  g_boardProps[0].Opened = false;
  EXPECT_EQ(InternalReadDmaUart(0, frames, 4, &count), ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(InternalFreeDmaUartRawFrame(0, 1), ERR_BOARD_NOT_OPEN) << "the free checks the board too";
  g_boardProps[0].Opened = true;
  // With one board, 1 is the first number outside.
  EXPECT_EQ(InternalReadDmaUart(1, frames, 4, &count), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(InternalReadDmaUart(-1, frames, 4, &count), ERR_INVALID_BOARD_NO);
  bool flag = true;
  EXPECT_EQ(InternalIsDmaUartOpen(1, flag), ERR_INVALID_BOARD_NO);
  EXPECT_FALSE(flag);

  // The board stays open, so the answers below come from the missing back end and not from the
  // board checks.
  describe("UartUpdate_None");
  EXPECT_EQ(InternalOpenDmaUart(0), ERR_INVALID_IOCTL);
  EXPECT_EQ(InternalStartDmaUart(0, 0), ERR_INVALID_IOCTL);
  EXPECT_EQ(InternalReadDmaUart(0, frames, 4, &count), ERR_INVALID_IOCTL);
  EXPECT_EQ(InternalFreeDmaUartRawFrame(0, 1), ERR_INVALID_IOCTL);
  EXPECT_EQ(selectBoardUartBackend(0), ERR_NONE) << "nothing to select";
  // Board 0 is now out of range as well; 256 shows that the test for no boards comes first.
  g_boardCount = 0;
  EXPECT_EQ(InternalOpenDmaUart(0), ERR_BOARD_NOT_FOUND);
}

TEST_F(ApiMainUartTest, ReadsConsumeNothingOnABadMaximumOrARingError) {
  queue("abc");
  BOARD_UART_FRAME frames[4] = {};
  int32_t count = -1;
  for (int max : {0, -1}) {
    SCOPED_TRACE(max);
    EXPECT_EQ(InternalReadDmaUart(0, frames, max, &count), ERR_PARAM_INVALID);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(InternalReadDmaUart(0, nullptr, 4, &count), ERR_PARAM_INVALID);
  EXPECT_EQ(uart->positionReads, 0) << "the ring was not asked";
  const struct {
    std::int32_t driver;
    int host;
  } errors[] = {{ApiFifoFull, ERR_STATUS_FIFO_FULL},
                {ApiOverwrite, ERR_STATUS_OVERWRITE},
                {ApiUartIntError, ERR_STATUS_INT},
                {ApiFailed, ERR_INTERNAL_ERROR}};
  // Each code is set with three bytes waiting, so a read that went on despite the error would
  // shrink the queue. ApiFailed stands for the failures without a code of their own.
  for (const auto& e : errors) {
    uart->readResult = e.driver;
    EXPECT_EQ(InternalReadDmaUart(0, frames, 4, &count), e.host) << e.driver;
  }
  EXPECT_EQ(uart->waiting.size(), 3u) << "nothing consumed";
  uart->readResult = ApiSuccess;
  // Two of the three bytes are taken, 'a' and 'b'; 'c' stays for the next step.
  EXPECT_EQ(InternalReadDmaUart(0, frames, 2, &count), ERR_NONE);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(frames[1].Data, 'b');
  EXPECT_EQ(uart->waiting.size(), 1u);

  // Frames that give no record go back to the ring as well.
  queue("de");
  // The ring now holds 'c', 'd' and 'e'. With one frame skipped the read reports two records but
  // must release three frames.
  uart->skipped = 1;
  EXPECT_EQ(InternalReadDmaUart(0, frames, 4, &count), ERR_NONE);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(uart->waiting.empty()) << "all three frames freed";
  uart->started = false;
  EXPECT_EQ(InternalReadDmaUart(0, frames, 2, &count), ERR_UART_NOT_STARTED);
}

TEST_F(ApiMainUartTest, AByteTheTransmitterDoesNotTakeEndsTheWrite) {
  BOARD_UART_FRAME records[3] = {};
  records[0].Data = 'x';
  records[1].Data = 'y';
  records[2].Data = 'z';
  uart->writeFailsAt = 1;
  int32_t written = -1;
  EXPECT_EQ(InternalWriteDmaUart(0, 0, records, 3, &written), ERR_TIMEOUT);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(uart->sent, std::vector<std::uint8_t>{'x'});
  // The bad channel also resets the count, which still held 1 from the failed write.
  EXPECT_EQ(InternalWriteDmaUart(0, 1, records, 3, &written), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(written, 0);
  // One byte is already sent, so the port would refuse a further one; the 0 shows that no byte was
  // offered.
  EXPECT_EQ(InternalWriteDmaUart(0, 0, records, 0, &written), ERR_NONE);
}

TEST_F(ApiMainUartTest, LinesEndWithTheirCarriageReturn) {
  queue("$GPGGA,1*5C\r\n$GPRMC\r\n");
  std::string line;
  EXPECT_EQ(readUARTLine(0, 0, 1000, line), ERR_NONE);
  EXPECT_EQ(line, "$GPGGA,1*5C\r");
  EXPECT_EQ(readUARTLine(0, 0, 1000, line), ERR_NONE);
  EXPECT_EQ(line, "\n$GPRMC\r") << "the LF begins the next line";
  // What remains is the LF behind the second CR.
  EXPECT_EQ(uart->waiting.size(), 1u);

  // A time-out of 0 makes exactly one read, even one that ends a line.
  uart->waiting.clear();
  queue("\r");
  // Reset because the lines read above counted too.
  uart->positionReads = 0;
  // The deadline is the starting time itself, so the clock has reached it by the time the CR is
  // read, and the complete line still answers 100010.
  EXPECT_EQ(readUARTLine(0, 0, 0, line), ERR_INTERNAL_ERROR);
  EXPECT_EQ(uart->positionReads, 1);
  EXPECT_EQ(line, "\r");

  // A ring error ends the line reader at once with its own code instead of running out the 1000
  // ms.
  uart->readResult = ApiOverwrite;
  EXPECT_EQ(readUARTLine(0, 0, 1000, line), ERR_STATUS_OVERWRITE);
}

TEST_F(ApiMainUartTest, TheFlushReadsInBatchesOf4096) {
  queue(std::string(5000, 'n'));
  EXPECT_EQ(swFlushUART(0, 0, 1000), ERR_NONE);
  // The second read brings 904, fewer than a full batch, so no third one follows.
  EXPECT_EQ(uart->batches, (std::vector<std::uint32_t>{4096, 904}));
  EXPECT_TRUE(uart->waiting.empty());
  // The ring is empty here, yet the error comes through: the flush looks at the read's code before
  // its count.
  uart->readResult = ApiFifoFull;
  EXPECT_EQ(swFlushUART(0, 0, 1000), ERR_STATUS_FIFO_FULL);
}

}  // namespace
