// The Avalon stream strategy between a roller and the Avalon DMA channel on
// the fake FPGA: whole blocks move, the rest waits for the threshold edge;
// an edge during a transfer waits for its completion; a full host ring and
// a board overflow end the running state; an output ring's commits start
// transfers to the board.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "avalon_fakes.h"
#include "korva/av_dma_fatal.h"
#include "korva/av_dma_strategy_mm.h"
#include "korva/av_msgdma.h"
#include "korva/korva_results.h"

namespace {

using korva_test::AvalonRig;
using korva_test::board_pattern;

// Any nonzero value works as the session's token as long as it differs from the one the
// foreign-session test passes, which is this plus one.
constexpr std::uint64_t kStreamToken = 11;
constexpr std::uint32_t kRingStart = 0x1000;  // the board ring [0x1000, 0x2000)
constexpr std::uint32_t kThresholdBit = 1, kOverflowBit = 0;

// The strategy under test sits between roller_ and the rig's channel. A test places the board's
// write pointer, starts a session, delivers interrupts through the rig and then looks at the walks
// the fake engine recorded, the host ring and the strategy's state. TearDown stops the session
// first, because the rig's destructor, which runs after it, deletes the channel only when that is
// idle.
class AvStream : public testing::Test {
 protected:
  void SetUp() override {
    rig_.prepare();
    rig_.make_channel(kOverflowBit);
    strategy_ = korva::av_dma_strategy_mm_new("sync#0", rig_.channel, rig_.pio, kThresholdBit, &rig_.log);
    korva::t_roller_init(&roller_, &user_.user, strategy_, rig_.board.context()->device, &rig_.log);
  }
  void TearDown() override {
    korva::t_roller_stop_session(&roller_);
    korva::t_roller_destroy(&roller_);
    strategy_->ops->del(strategy_);
  }
  korva::av_dma_strategy_mm* stream() { return reinterpret_cast<korva::av_dma_strategy_mm*>(strategy_); }
  // The defaults make a block of 4 * 32 = 128 bytes, which is also the threshold the strategy
  // logs. A failed assertion here returns from this helper only, so the test body carries on.
  void start(std::uint64_t samples_per_block = 4, std::uint64_t sample_size = 32) {
    ASSERT_TRUE(korva::t_roller_start_session(&roller_, kStreamToken, &host_->mem, samples_per_block, sample_size));
  }
  // The board has filled the ring up to `bytes` past its start.
  void board_wrote(std::uint32_t bytes) { rig_.set_fifo(korva::FIFO_FPGA_PTR, kRingStart + bytes); }
  // One entry per engine start, with the lengths of its descriptors added up, so a transfer split
  // over several descriptors still counts once.
  std::vector<std::uint64_t> transfers() {
    std::vector<std::uint64_t> t;
    for (const auto& w : rig_.fpga.walks) t.push_back(w.bytes);
    return t;
  }
  std::uint64_t ring_available() {
    std::uint32_t overflow = 0;
    return korva::t_roller_available(&roller_, &overflow);
  }
  // Compares from the first byte of the host ring, so it holds only while the session has not
  // wrapped either ring.
  bool ring_holds_board(std::uint32_t n) {
    const auto* h = static_cast<const std::uint8_t*>(host_->address);
    for (std::uint32_t i = 0; i < n; ++i)
      if (h[i] != board_pattern(kRingStart + i)) return false;
    return true;
  }
  bool has(const std::string& line) { return rig_.board.trace.has(line); }

  AvalonRig rig_;
  std::unique_ptr<korva_test::LockedBuffer> host_ = std::make_unique<korva_test::LockedBuffer>(4096);
  korva_test::FakeUser user_;
  korva::t_dma_strategy* strategy_ = nullptr;
  korva::t_roller roller_;
};

// The sessions run one after another on the same objects. Each expects its data from kRingStart
// again, so a start must not continue from the pointer the previous session left: after 128 bytes
// taken, 600 would otherwise leave 472 and move only 384.
TEST_F(AvStream, WholeBlocksMoveAndTheRestWaitsForTheThreshold) {
  struct Case {
    std::uint32_t waiting;
    // Transfers are rounded down to blocks of 128: 100 gives none, 200 gives one, 600 gives four
    // (512, with 88 left), and 128 is exactly one.
    std::vector<std::uint64_t> transfers;
  } cases[] = {{100, {}}, {200, {128}}, {600, {512}}, {128, {128}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waiting);
    // Walks and notifications add up over sessions, so both are reset before each case.
    rig_.fpga.walks.clear();
    user_.data = 0;
    // The data is there before the session starts, so the start itself has to find it; no
    // threshold edge is raised in this test.
    board_wrote(c.waiting);
    start();
    rig_.pump();
    EXPECT_EQ(transfers(), c.transfers);
    const std::uint64_t moved = c.transfers.empty() ? 0 : c.transfers[0];
    EXPECT_EQ(ring_available(), moved);
    EXPECT_TRUE(ring_holds_board(static_cast<std::uint32_t>(moved)));
    EXPECT_EQ(user_.data, moved ? 1 : 0);
    EXPECT_EQ(stream()->state, korva::AV_STREAM_WAIT_THRESHOLD);
    EXPECT_EQ(rig_.pio_user(kThresholdBit), &stream()->threshold_user);
    korva::t_roller_stop_session(&roller_);
    EXPECT_EQ(stream()->state, korva::AV_STREAM_IDLE);
    EXPECT_EQ(rig_.pio_user(kThresholdBit), nullptr);
  }
  // Of 200 bytes 128 moved: 72 wait, two whole packets of 32.
  EXPECT_TRUE(
      has("strat:av-stream(sync#0)(running-wait-dma): dma_completed: 64 bytes available (threshold "
          "128); waiting for more"));
}

// With walk_on_run the bytes are copied as soon as the engine is started, but the strategy learns
// of it only when pump() delivers the interrupt. Between the two it is in AV_STREAM_WAIT_DMA,
// which is where the second edge arrives.
TEST_F(AvStream, AThresholdEdgeDuringATransferWaitsForItsCompletion) {
  rig_.fpga.walk_on_run = true;
  board_wrote(100);
  start();
  EXPECT_TRUE(transfers().empty());
  board_wrote(300);
  // 300 bytes hold two whole blocks, so 256 move and 44 stay.
  rig_.edge(kThresholdBit);
  EXPECT_EQ(transfers(), (std::vector<std::uint64_t>{256}));
  EXPECT_EQ(stream()->state, korva::AV_STREAM_WAIT_DMA);
  // The board wrote on; its edge arrives before the completion.
  board_wrote(500);
  rig_.edge(kThresholdBit);
  EXPECT_TRUE(has("strat:av-stream(sync#0)(running-wait-dma): av_pio_user.notify: ignoring threshold-irq"));
  EXPECT_EQ(transfers().size(), 1u);
  // The completion picks the data up: 244 waiting, one block of 128.
  EXPECT_EQ(rig_.pump(), 2);
  // The first interrupt completes the 256 bytes and starts the 128; the second completes those and
  // finds 500 - 384 = 116 bytes, less than a block, so no third transfer follows.
  EXPECT_EQ(transfers(), (std::vector<std::uint64_t>{256, 128}));
  EXPECT_EQ(ring_available(), 384u);
  EXPECT_TRUE(ring_holds_board(384));
  EXPECT_EQ(user_.data, 2);
  // An edge on a bit not the threshold's is not taken.
  stream()->threshold_user.ops->notify(&stream()->threshold_user, 6);
  EXPECT_TRUE(has("strat:av-stream(sync#0)(running-wait-threshold): av_pio_user.notify: not handling bit 6"));
}

TEST_F(AvStream, ACompletionOfAnotherSessionChangesNothing) {
  board_wrote(200);
  rig_.fpga.walk_on_run = false;  // the transfer stays in flight
  start();
  ASSERT_EQ(stream()->state, korva::AV_STREAM_WAIT_DMA);
  // A token that is not the running session's is ignored by both callbacks: no bytes are committed
  // and no overflow is passed on. Token 0 is treated differently and is fatal, as the last check
  // shows.
  stream()->completion.ops->dma_completed(&stream()->completion, kStreamToken + 1);
  stream()->completion.ops->buffer_overflow(&stream()->completion, kStreamToken + 1);
  EXPECT_EQ(stream()->state, korva::AV_STREAM_WAIT_DMA);
  EXPECT_EQ(ring_available(), 0u);
  EXPECT_EQ(user_.data + user_.overflows, 0);
  EXPECT_THROW(stream()->completion.ops->dma_completed(&stream()->completion, 0), kos::FatalError);
}

TEST_F(AvStream, AFullHostRingEndsTheSessionWithAnOverflow) {
  // The roller receives its buffer only at start(), so the buffer can still be exchanged here. 256
  // bytes hold two blocks, fewer than the eight that wait on the board.
  host_ = std::make_unique<korva_test::LockedBuffer>(256);
  board_wrote(1024);
  start();
  rig_.pump();
  // The transfer is cut to the room in the host ring. Its completion fills the ring while 768
  // bytes still wait, and that ends the session.
  EXPECT_EQ(transfers(), (std::vector<std::uint64_t>{256}));
  EXPECT_TRUE(has("strat:av-stream(sync#0)(running-wait-dma): dma_completed: overflow"));
  EXPECT_EQ(stream()->state, korva::AV_STREAM_IDLE);
  EXPECT_EQ(user_.overflows, 1);
  EXPECT_EQ(roller_.state, korva::ROLLER_BUFFER_OVERFLOW);
  EXPECT_EQ(rig_.pio_user(kThresholdBit), nullptr);
  EXPECT_TRUE(korva::av_dma_channel_idle(rig_.channel));
}

TEST_F(AvStream, ABoardOverflowDuringATransferEndsTheRunningState) {
  board_wrote(200);
  // The engine accepts the run bit but walks nothing, so the transfer is still in flight when the
  // overflow edge comes.
  rig_.fpga.walk_on_run = false;
  start();
  rig_.edge(kOverflowBit);
  EXPECT_TRUE(has("strat:av-stream(sync#0)(running-wait-dma): HARDWARE BUFFER OVERFLOW OR UNDERFLOW!"));
  EXPECT_EQ(stream()->state, korva::AV_STREAM_IDLE);
  EXPECT_EQ(user_.overflows, 1);
  // The overflow has to halt the engine too, or it could go on writing into the buffer of a
  // session that has ended.
  EXPECT_EQ(rig_.engine_reg(korva::MSGDMA_PREFETCHER_CONTROL) & korva::MSGDMA_PREFETCH_RUN, 0u);
  // The roller stopped the session on the overflow, the channel's with it.
  EXPECT_EQ(roller_.state, korva::ROLLER_BUFFER_OVERFLOW);
  EXPECT_TRUE(korva::av_dma_channel_idle(rig_.channel));
  EXPECT_EQ(rig_.pio_user(kOverflowBit), nullptr);
}

TEST_F(AvStream, CommitsOfAnOutputRingMoveWholeBlocksToTheBoard) {
  // The transfer, the FIFO, the fake FPGA and the roller each hold their own direction. All four
  // are turned before start() so that they agree.
  rig_.xfer.direction = korva::AV_HOST_TO_BOARD;
  rig_.fifo.mode = korva::FIFO_OUTPUT;
  rig_.fpga.output[0] = true;
  korva::t_roller_set_direction(&roller_, korva::DMA_HOST_TO_DEVICE);
  start();
  auto* h = static_cast<std::uint8_t*>(host_->address);
  for (int i = 0; i < 4096; ++i) h[i] = static_cast<std::uint8_t>(i * 13 + 1);
  ASSERT_EQ(korva::t_roller_commit(&roller_, 96), korva::ApiSuccess);
  EXPECT_TRUE(transfers().empty());
  EXPECT_EQ(stream()->state, korva::AV_STREAM_WAIT_THRESHOLD);
  // 96 bytes were less than a block. With these 192 there are 288, so 256 go out and 32 stay
  // behind.
  ASSERT_EQ(korva::t_roller_commit(&roller_, 192), korva::ApiSuccess);
  EXPECT_EQ(transfers(), (std::vector<std::uint64_t>{256}));
  EXPECT_EQ(0, std::memcmp(&rig_.fpga.board[kRingStart], h, 256));
  // The transfer to the board ended: output is off again.
  rig_.pump();
  EXPECT_EQ(rig_.fifo_reg(korva::FIFO_CONTROL) & korva::FIFO_CONTROL_OUTPUT, 0u);
  // On an output ring the driver is the writer, so its pointer moves on by the bytes sent.
  EXPECT_EQ(rig_.fifo_reg(korva::FIFO_DRIVER_PTR), kRingStart + 256);
  EXPECT_EQ(stream()->state, korva::AV_STREAM_WAIT_THRESHOLD);
}

TEST_F(AvStream, StartingTwiceOrReleasingARunningStrategyIsFatal) {
  // An empty board ring keeps the session running without a transfer, so both calls meet a
  // strategy that is merely waiting. It is still running afterwards, and TearDown stops it.
  board_wrote(0);
  start();
  EXPECT_THROW(strategy_->ops->start_session(strategy_, kStreamToken, &host_->mem, &roller_.ring, 4, 32),
               kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, korva::FATAL_AV_STRATEGY_STATE);
  EXPECT_THROW(strategy_->ops->release_check(strategy_), kos::FatalError);
}

}  // namespace
