// The CAN FD board's transmit buffers: a frame the driver hands a buffer
// is sent after a frame time on the bus, the buffer's completion pulses
// its PIO bit, and with the core
// acknowledging its own frames it comes back into FIFO async#0 as the
// record the library's CAN FD reader decodes, stamped with the board time.
#include <gtest/gtest.h>

#include <cstring>

#include "CanFDFrame.h"
#include "avalon_fixture.h"
#include "pcisim/AcqSource.h"
#include "pcisim/AvalonCanFdTx.h"
#include "vmpxi_api.h"

namespace pcisim::testing {
namespace {

using F = AvalonFifos;
using T = AvalonCanFdTx;

class PciCanFdTransmit : public AvalonFixture {
 protected:
  // What the driver's send does: the attempt word, the frame's 20 words,
  // the send command.
  void send(std::uint32_t buffer, const can::CanFDRawFrame& raw) {
    const std::uint32_t base = T::kBase + T::kStride * buffer;
    setBar1(base + T::kAttempt, 0x10);
    for (std::uint32_t i = 0; i < T::kFrameWords; ++i) {
      std::uint32_t w = 0;
      std::memcpy(&w, raw.data() + 4 * i, 4);
      setBar1(base + T::kFrame + 4 * i, w);
    }
    setBar1(base + T::kCommand, T::kSend);
  }
};

TEST_F(PciCanFdTransmit, AFrameSentInSelfAcknowledgeModeComesBackThroughAsync0) {
  ASSERT_TRUE(loadAvalon(kCanFd));
  ASSERT_NE(avalon().canFdTx(), nullptr);
  startFifo(F::kAsync0, 0xFFE0000, 0xFFF0000, 80);
  const struct {
    const char* name;
    std::uint32_t buffer;
    bool selfAcknowledge;
    std::uint32_t id;
    bool extended, fd, bitRateSwitch;
    std::uint32_t length;
  } cases[] = {
      {"classic standard frame, self-acknowledged", 1, true, 0x123, false, false, false, 8},
      {"CAN FD extended frame of 64 bytes with bit-rate switch", 3, true, 0x12345678, true, true, true, 64},
      {"not looped back: sent, no record", 0, false, 0x7FF, false, false, false, 2},
  };
  std::uint32_t records = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t core = T::kBase + T::kStride * c.buffer;
    setBar1(core + T::kCoreMode, c.selfAcknowledge ? T::kSelfAcknowledge : 0);
    EXPECT_EQ(bar1(core + T::kTxStatus) & 0xF, T::kEmpty);
    BOARD_CAN_FD_FRAME frame{};
    frame.Port = static_cast<std::uint8_t>(c.buffer);
    frame.Id = c.id;
    frame.Extended = c.extended ? 1 : 0;
    frame.Flags = (c.fd ? BOARD_CAN_FLAG_FD : 0) | (c.bitRateSwitch ? BOARD_CAN_FLAG_BIT_RATE_SWITCH : 0);
    frame.DataLength = static_cast<std::uint8_t>(c.length);
    for (std::uint32_t i = 0; i < c.length; ++i) frame.Data[i] = static_cast<std::uint8_t>(0xA0 + i);
    const std::uint32_t seconds = bar1(T::kTimeSeconds);
    send(c.buffer, can::encodeCanFDFrame(frame));
    // On the bus for a frame time of the machine clock.
    EXPECT_EQ(bar1(core + T::kTxStatus) & 0xF, T::kBusy);
    machine.advance(T::kFrameNs - 1);
    EXPECT_EQ(bar(2, F::kPio1 + AvalonPio::kEdgeCapture), 0u);
    machine.advance(1);
    // Sent: TX_Status and the interrupt status say so, the second PIO
    // captured the buffer's bit.
    EXPECT_EQ(bar1(core + T::kTxStatus) & 0xF, T::kSent);
    EXPECT_EQ(bar1(core + T::kInterruptStatus), T::kSentInterrupt);
    setBar1(core + T::kInterruptStatus, T::kSentInterrupt);
    EXPECT_EQ(bar1(core + T::kInterruptStatus), 0u);
    EXPECT_EQ(bar(2, F::kPio1 + AvalonPio::kEdgeCapture), 1u << c.buffer);
    set(2, F::kPio1 + AvalonPio::kEdgeCapture, 1u << c.buffer);
    if (c.selfAcknowledge) ++records;
    ASSERT_EQ(avalon().fifos().waiting(F::kAsync0), 80 * records);
    if (!c.selfAcknowledge) continue;
    std::uint8_t record[80];
    avalon().fifos().readBoard(F::kAsync0, 0xFFE0000 + 80 * (records - 1), record, sizeof record);
    const can::DecodedCanFDFrame got = can::decodeCanFDFrame(record);
    EXPECT_EQ(got.port, c.buffer);
    EXPECT_EQ(got.id, c.id);
    EXPECT_EQ(got.extended, c.extended);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.flags, frame.Flags);
    EXPECT_EQ(std::memcmp(got.data, frame.Data, c.length), 0);
    EXPECT_GE(got.seconds, seconds) << "stamped with the board time";
  }
  EXPECT_EQ(avalon().canFdTx()->framesSent(0), 1u);
}

// The library stamps the CAN FD frames against the acquisition's start,
// which it takes only from a running acquisition: the enable runs it on a
// board that streams no scans, the clear ends it.
TEST_F(PciCanFdTransmit, TheAcquisitionRunsWithoutScansWhileEnabled) {
  ASSERT_TRUE(loadAvalon(kCanFd));
  setBar1(0x7C, bar1(0x7C) | AcqSource::kAcqEnable);
  EXPECT_EQ((bar1(0x7C) >> 24) & 7, 3u) << "running";
  machine.advance(1000000);
  EXPECT_EQ(avalon().fifos().waiting(F::kSync0), 0u);
  setBar1(0x7C, bar1(0x7C) & ~AcqSource::kAcqEnable);
  EXPECT_EQ((bar1(0x7C) >> 24) & 7, 0u) << "idle";
}

TEST_F(PciCanFdTransmit, AStopTakesTheFrameOffTheBusWithoutACompletion) {
  ASSERT_TRUE(loadAvalon(kCanFd));
  const std::uint32_t core = T::kBase + T::kStride * 2;
  send(2, can::CanFDRawFrame{});
  setBar1(core + T::kCommand, T::kStop);
  EXPECT_EQ(bar1(core + T::kTxStatus) & 0xF, T::kEmpty);
  machine.advance(T::kFrameNs);
  EXPECT_EQ(bar(2, F::kPio1 + AvalonPio::kEdgeCapture), 0u);
  EXPECT_EQ(bar1(core + T::kInterruptStatus), 0u);
  EXPECT_EQ(avalon().canFdTx()->framesSent(2), 0u);
}

TEST_F(PciCanFdTransmit, BoardsWithoutCanFdCoresHaveNoTransmitBuffers) {
  ASSERT_TRUE(loadAvalon(kAcc43xx));
  EXPECT_EQ(avalon().canFdTx(), nullptr);
}

}  // namespace
}  // namespace pcisim::testing
