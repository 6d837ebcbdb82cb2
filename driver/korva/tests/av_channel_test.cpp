// The Avalon DMA channel, its board-memory FIFO and the RAM partition on
// the fake FPGA: the ring the FIFO's partition gives, whole packets
// available, commits of an output ring, transfers and their completion,
// overflow notifications, and the FIFO's start, stop and partition.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "avalon_fakes.h"
#include "completion_calls.h"
#include "korva/av_dma_fatal.h"
#include "korva/av_msgdma.h"
#include "korva/korva_results.h"

namespace {

using korva_test::AvalonRig;
using korva_test::board_pattern;

using ChannelUser = korva_test::CompletionCalls;
using UserCalls = korva_test::CompletionCallList;

// Calls the channel through its operations table, as a strategy would, and compares the effects in
// the fake FPGA's registers, the channel's own fields, the trace and the calls its user receives.
// A session comes first; within it a transfer starts and pump() delivers its completion, which
// moves the driver pointer and notifies the user with this token. The channel tests share a
// fixture that ends a session left open. The FIFO tests work on the same rig without a channel or
// session.
constexpr std::uint64_t kChannelToken = 7;

class AvChannel : public testing::Test {
 protected:
  void SetUp() override {
    rig_.prepare();
    rig_.make_channel(0);
    // The recorder takes the place of a strategy: it notes 'c' for a completion and 'o' for an
    // overflow, each with the token it came with.
    rig_.channel->channel.user = &user_.user;
  }
  void TearDown() override {
    // Stopping a channel that has no session is fatal, so the state is checked first; a test may
    // end with or without a running session.
    if (rig_.channel->state != korva::AV_CHANNEL_IDLE) ch()->ops->stop_session(ch());
  }
  korva::t_dma_channel* ch() { return rig_.ch(); }
  // The transfer's direction, the FIFO's mode and the fake board's view have to agree, so they
  // change together, and before the session starts.
  void make_output() {
    rig_.xfer.direction = korva::AV_HOST_TO_BOARD;
    rig_.fifo.mode = korva::FIFO_OUTPUT;
    rig_.fpga.output[0] = true;
  }
  // The defaults give a block of 4 * 32 = 128 bytes, which is also the FIFO's threshold.
  void start(std::uint64_t samples_per_block = 4, std::uint64_t sample_size = 32) {
    ch()->ops->start_session(ch(), samples_per_block, sample_size, kChannelToken);
  }
  korva::t_ring_chunks reservation(std::uint64_t offset, std::uint64_t length) {
    korva::t_ring_chunks r;
    r.count = 1;
    r.chunk[0] = {offset, length};
    return r;
  }
  // Only the host side is given here; the board side comes from the channel's driver pointer.
  void transfer(std::uint64_t host_offset, std::uint64_t length) {
    const korva::t_ring_chunks r = reservation(host_offset, length);
    ch()->ops->start_dma(ch(), &host_.mem, &r);
  }
  // The expected bytes depend on the board address, so data copied from a wrong place shows up as
  // well as data that is missing.
  bool host_holds_board(std::uint32_t host_offset, std::uint32_t board, std::uint32_t n) {
    const auto* h = static_cast<const std::uint8_t*>(host_.address) + host_offset;
    for (std::uint32_t i = 0; i < n; ++i)
      if (h[i] != board_pattern(board + i)) return false;
    return true;
  }
  bool has(const std::string& line) { return rig_.board.trace.has(line); }

  AvalonRig rig_;
  ChannelUser user_;
  korva_test::LockedBuffer host_{0x4000};
};

TEST_F(AvChannel, TheRingIsTheFifosPartitionCutToWholePackets) {
  // The second row is the one that gets cut: from 0x1000 to 0x1FFF are 4095 bytes, 170 packets of
  // 24 make 4080 or 0xFF0, and the ring ends at 0x1FF0. In the other rows the partition is a whole
  // number of packets and stays as it is.
  struct Case {
    std::uint32_t start, end, packet;
    std::uint32_t ring_end;
    const char* line;
  } cases[] = {
      {0, 0xFFE0000, 16, 0xFFE0000,
       "dma-channel(sync#0)(idle): start_session: buffer [0x0, 0xffe0000), packet size 16/0x10"},
      {0x1000, 0x1FFF, 24, 0x1FF0,
       "dma-channel(sync#0)(idle): start_session: buffer [0x1000, 0x1ff0), packet size 24/0x18"},
      {0x10000000, 0x20000000, 32, 0x20000000,
       "dma-channel(sync#0)(idle): start_session: buffer [0x10000000, 0x20000000), packet size 32/0x20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    rig_.set_fifo(korva::FIFO_START_ADDR_PTR, c.start);
    rig_.set_fifo(korva::FIFO_ENDPOINTER_MEMORY, c.end);
    start(4, c.packet);
    EXPECT_TRUE(has(c.line));
    EXPECT_EQ(rig_.channel->buffer_start, c.start);
    EXPECT_EQ(rig_.channel->buffer_end, c.ring_end);
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_DRIVER_PTR), c.start);
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_PACKET_SIZE), c.packet);
    // The threshold sits above the low four bits, next to the start bit: for packets of 24 bytes
    // it is 4 * 24 = 96, written as 96 << 4.
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_CONTROL), (4 * c.packet) << 4 | korva::FIFO_CONTROL_START);
    EXPECT_EQ(rig_.pio_user(0), &rig_.channel->overflow_user);
    ch()->ops->stop_session(ch());
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_CONTROL), 0u);
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_DRIVER_PTR), 0u);
    // The fields are joined with OR, so the result is 0 only if every one of them was cleared; a
    // value left over would reach into the next session.
    EXPECT_EQ(rig_.channel->buffer_start | rig_.channel->buffer_end | rig_.channel->packet_size |
                  rig_.channel->driver_ptr | rig_.channel->write_until_ptr,
              0u);
    // The overflow bit belongs to the channel only during a session; a user left here would block
    // or misdirect the next registration.
    EXPECT_EQ(rig_.pio_user(0), nullptr);
  }
}

// The threshold register holds 24 bits; a block the request layer accepts
// may be larger (10000 scans of 2048 bytes are 20 MB).
TEST_F(AvChannel, ABlockAboveTheThresholdRegisterIsCountedInTheMostWholeSamplesThatFit) {
  // 10000 samples of 2048 bytes exceed 0xFFFFFF, or 16777215; 8191 whole samples fit and give
  // 16775168. The second row still fits without a cut. In the last row a single sample is already
  // too large, so the register's maximum is used instead of 0 samples.
  struct Case {
    std::uint64_t samples_per_block, sample_size, threshold;
  } cases[] = {{4, 32, 128}, {0x7FFFF, 32, 0xFFFFE0}, {10000, 2048, 8191 * 2048}, {1, 0x1000000, 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples_per_block * c.sample_size);
    EXPECT_EQ(korva::av_fifo_threshold(c.samples_per_block, c.sample_size), c.threshold);
  }
  rig_.set_fifo(korva::FIFO_ENDPOINTER_MEMORY, 0x0FFFFFFF);
  start(10000, 2048);
  EXPECT_EQ(rig_.fifo_reg(korva::FIFO_CONTROL), (8191u * 2048) << 4 | korva::FIFO_CONTROL_START);
  EXPECT_TRUE(
      has("dma-channel(sync#0)(idle): start_session: a block of 20480000 bytes exceeds the threshold "
          "register: 0xfff800"));
  // The cut happens before the FIFO is started; the FIFO itself treats a threshold over 24 bits as
  // fatal.
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

TEST_F(AvChannel, APartitionWithoutARingFailsTheDeviceAndTheSessionStillEnds) {
  // Start above end leaves no room for a ring. That comes from the board's registers, so it fails
  // the device and isn't a fatal error of the driver.
  rig_.set_fifo(korva::FIFO_START_ADDR_PTR, 0x2000);
  rig_.set_fifo(korva::FIFO_ENDPOINTER_MEMORY, 0x1000);
  start();
  EXPECT_TRUE(korva::korva_device_failed(rig_.board.context()->device));
  EXPECT_EQ(ch()->ops->bytes_available(ch()), 0u);
  // The session counts as started in spite of the failure, so its user stops it in the usual way
  // and the channel becomes idle.
  ch()->ops->stop_session(ch());
  EXPECT_TRUE(korva::av_dma_channel_idle(rig_.channel));
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

TEST_F(AvChannel, ABoardThatIsGoneMovesNothingAndTheSessionStillEnds) {
  start();
  // With the board present this pointer would mean 0x200 bytes available; the 0 below therefore
  // comes from the board being gone and not from an empty ring.
  rig_.set_fifo(korva::FIFO_FPGA_PTR, 0x1200);
  rig_.fpga.gone = true;
  EXPECT_EQ(ch()->ops->bytes_available(ch()), 0u);
  EXPECT_TRUE(korva::korva_device_failed(rig_.board.context()->device));
  EXPECT_TRUE(
      has("device failed: FIFO@BAR2+0x0 reads 0xffffffff: the board is gone; its requests answer 513 from now "
          "on"));
  EXPECT_EQ(ch()->ops->board_mem_free(ch()), 0u);
  // The clock counts the time spent in busy waits, so an equal value after the stop shows that no
  // wait took place.
  const std::uint64_t before = rig_.board.clock.stalledUs();
  ch()->ops->stop_session(ch());
  EXPECT_EQ(rig_.board.clock.stalledUs(), before);  // no poll waits for a board that is gone
  EXPECT_TRUE(korva::av_dma_channel_idle(rig_.channel));
  // A session on the failed board starts and stops without touching it.
  start();
  EXPECT_EQ(ch()->ops->bytes_available(ch()), 0u);
  ch()->ops->stop_session(ch());
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

TEST_F(AvChannel, BytesAvailableAreWholePacketsUpToTheFpgaPointer) {
  // Available bytes run from the driver pointer to the FPGA's. At 0x1064 there are 100 bytes, cut
  // to 3 packets of 32, or 96. With the FPGA behind, the count wraps: 0x800 to the ring's end plus
  // 0x200 from its start is 0xA00. A pointer outside the ring counts as nothing.
  struct Case {
    const char* name;
    std::uint32_t driver, fpga;
    std::uint64_t available;
    const char* line;
  } cases[] = {
      {"nothing", 0x1000, 0x1000, 0, nullptr},
      {"part of a packet", 0x1000, 0x1064, 96,
       "dma-channel(sync#0)(session-idle): unreasonable next-fpga-ptr: 4196/0x1064 (rel_offset: 100/0x64 not a "
       "multiple of packet size 32/0x20)"},
      {"behind the driver", 0x1800, 0x1200, 0xA00, nullptr},
      {"outside the ring", 0x1000, 0x3000, 0,
       "dma-channel(sync#0)(session-idle): next-fpga-ptr 0x3000 outside the ring [0x1000, 0x2000)"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig_.channel->driver_ptr = c.driver;
    rig_.set_fifo(korva::FIFO_FPGA_PTR, c.fpga);
    EXPECT_EQ(ch()->ops->bytes_available(ch()), c.available);
    if (c.line) {
      // The search uses at most 127 characters of the expected line, so the end of the longest one
      // isn't compared.
      EXPECT_TRUE(has(std::string(c.line).substr(0, 127)));
    }
  }
}

TEST_F(AvChannel, BoardMemoryFiguresComeFromTheFifosPointers) {
  // For an input FIFO the free room runs from the FPGA's pointer to the driver's, for an output
  // FIFO the other way round. In a ring of 0x1000 bytes the distances are 0x600 and, wrapped,
  // 0xA00. Equal pointers are read differently: no free room for input, the whole ring for output.
  struct Case {
    std::uint32_t mode, driver, fpga;
    std::uint64_t free;
  } cases[] = {
      {korva::FIFO_INPUT, 0x1800, 0x1200, 0x600},  {korva::FIFO_INPUT, 0x1200, 0x1800, 0xA00},
      {korva::FIFO_INPUT, 0x1400, 0x1400, 0},      {korva::FIFO_OUTPUT, 0x1200, 0x1800, 0x600},
      {korva::FIFO_OUTPUT, 0x1800, 0x1200, 0xA00}, {korva::FIFO_OUTPUT, 0x1400, 0x1400, 0x1000},
  };
  // No session is started here: the figures come from the registers, so they can be asked for at
  // any time.
  rig_.set_fifo(korva::FIFO_START_ADDR_PTR, 0x1000);
  rig_.set_fifo(korva::FIFO_ENDPOINTER_MEMORY, 0x2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.driver << " " << c.fpga);
    rig_.fifo.mode = c.mode;
    rig_.set_fifo(korva::FIFO_DRIVER_PTR, c.driver);
    rig_.set_fifo(korva::FIFO_FPGA_PTR, c.fpga);
    EXPECT_EQ(ch()->ops->board_mem_free(ch()), c.free);
    EXPECT_EQ(ch()->ops->board_mem_size(ch()), 0x1000u);
  }
}

TEST_F(AvChannel, CommitsOfAnOutputRingWrapPastItsEnd) {
  make_output();
  rig_.set_fifo(korva::FIFO_ENDPOINTER_MEMORY, 0x1FFF);
  start(4, 16);
  // The rows build on each other. From 0x1000 the first commit leads to 0x1F00 and the second to
  // 0x2000, not wrapped yet, with 0x1000 bytes available. One byte more gives 0x1001, and a single
  // byte is no whole packet of 16, so 0 are available; 0x10 more make 17 bytes, of which 16 count.
  struct Case {
    std::uint64_t bytes;
    std::uint32_t until;
    std::uint64_t available;
  } cases[] = {{0xF00, 0x1F00, 0xF00}, {0x100, 0x2000, 0x1000}, {1, 0x1001, 0}, {0x10, 0x1011, 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    korva::av_dma_channel_commit_write(rig_.channel, c.bytes);
    EXPECT_EQ(rig_.channel->write_until_ptr, c.until);
    EXPECT_EQ(ch()->ops->bytes_available(ch()), c.available);
  }
  // The session ends before the direction is changed back, so that the last call fails for the
  // direction alone: only an output ring takes commits from the host.
  ch()->ops->stop_session(ch());
  rig_.xfer.direction = korva::AV_BOARD_TO_HOST;
  EXPECT_THROW(korva::av_dma_channel_commit_write(rig_.channel, 16), kos::FatalError);
}

TEST_F(AvChannel, ATransferMovesBoardBytesAndItsCompletionAdvancesTheDriverPointer) {
  start();
  transfer(0, 256);
  EXPECT_EQ(ch()->ops->busy(ch()), 1u);
  // The fake moves the bytes as soon as the transfer starts, but the channel stays busy until
  // pump() delivers the completion.
  EXPECT_TRUE(host_holds_board(0, 0x1000, 256));
  EXPECT_EQ(rig_.pump(), 1);
  EXPECT_EQ(user_.calls, (UserCalls{{'c', kChannelToken}}));
  // The FPGA may reuse this space only once the register moves, so the pointer advances at the
  // completion: 0x1000 + 256 = 0x1100.
  EXPECT_EQ(rig_.fifo_reg(korva::FIFO_DRIVER_PTR), 0x1100u);
  EXPECT_EQ(ch()->ops->busy(ch()), 0u);
  // Across the board ring's end: the rest comes from its start.
  rig_.channel->driver_ptr = 0x1F80;
  transfer(0x1000, 0x100);
  EXPECT_TRUE(host_holds_board(0x1000, 0x1F80, 0x80));
  EXPECT_TRUE(host_holds_board(0x1080, 0x1000, 0x80));
  EXPECT_EQ(rig_.pump(), 1);
  // 0x1F80 + 0x100 passes the ring's end by 0x80, so the pointer ends at 0x1000 + 0x80. Both
  // pieces together give the user one completion.
  EXPECT_EQ(rig_.fifo_reg(korva::FIFO_DRIVER_PTR), 0x1080u);
  EXPECT_EQ(user_.calls.size(), 2u);
  // Nothing runs: a completion changes nothing.
  rig_.channel->done.ops->dma_completed(&rig_.channel->done);
  EXPECT_TRUE(has("dma-channel(sync#0)(session-idle): dma_completed: bad state"));
  EXPECT_EQ(user_.calls.size(), 2u);
}

TEST_F(AvChannel, OnlyTheOwnBitStopsATransferAndReachesTheUser) {
  // The own bit reaches the user with or without a transfer, and a running transfer is stopped.
  // Another bit is only traced: the user hears nothing and the transfer stays busy.
  struct Case {
    const char* name;
    bool transfer;
    std::uint32_t bit;
    UserCalls calls;
    std::uint32_t busy;
    const char* line;
  } cases[] = {
      {"own bit, no transfer",
       false,
       0,
       {{'o', kChannelToken}},
       0,
       "dma-channel(sync#0)(session-idle): HARDWARE BUFFER OVERFLOW!"},
      {"own bit, transfer",
       true,
       0,
       {{'o', kChannelToken}},
       0,
       "dma-channel(sync#0)(session-dma-in-progress): notify: overflow or underflow; stopping DMA"},
      {"other bit, no transfer", false, 5, {}, 0, "dma-channel(sync#0)(session-idle): notify: unknown bit 5"},
      {"other bit, transfer",
       true,
       5,
       {},
       1,
       "dma-channel(sync#0)(session-dma-in-progress): notify: not handling bit 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_.calls.clear();
    start();
    if (c.transfer) transfer(0, 128);
    // The PIO calls the channel only for its own bit; the channel must
    // still refuse another.
    if (c.bit == 0)
      rig_.edge(c.bit);
    else
      rig_.channel->overflow_user.ops->notify(&rig_.channel->overflow_user, c.bit);
    EXPECT_EQ(user_.calls, c.calls);
    EXPECT_EQ(ch()->ops->busy(ch()), c.busy);
    EXPECT_TRUE(has(c.line));
    // Also ends the transfer that the last row leaves running; without this stop the next start
    // would be a second session, which is fatal.
    ch()->ops->stop_session(ch());
  }
  user_.calls.clear();
  rig_.channel->overflow_user.ops->notify(&rig_.channel->overflow_user, 0);
  EXPECT_TRUE(has("dma-channel(sync#0)(idle): notify: bad state"));
  start();
  transfer(0, 128);
  // The injected overflow has the same effect as a real edge: one call to the user, and the
  // transfer is stopped.
  ch()->ops->inject_overflow(ch());
  EXPECT_EQ(user_.calls, (UserCalls{{'o', kChannelToken}}));
  EXPECT_EQ(ch()->ops->busy(ch()), 0u);
}

TEST_F(AvChannel, StoppingTheSessionDuringATransferStopsTheEngineAndFreesTheBit) {
  start();
  transfer(0, 128);
  ch()->ops->stop_session(ch());
  EXPECT_EQ(rig_.xfer.state, korva::XFER_IDLE);
  // Both the engine's run bit and its interrupt enable must be off, or a completion could still
  // arrive for a session that is over.
  EXPECT_EQ(rig_.engine_reg(korva::MSGDMA_PREFETCHER_CONTROL) & korva::MSGDMA_PREFETCH_RUN, 0u);
  EXPECT_EQ(rig_.engine_reg(korva::MSGDMA_PREFETCHER_CONTROL) & korva::MSGDMA_PREFETCH_IRQ_ENABLE, 0u);
  EXPECT_EQ(rig_.pio_user(0), nullptr);
  // An edge captured while no session ran is taken at the next start.
  rig_.fpga.set(2, korva_test::kPioBase + korva::AV_PIO_EDGE_REG, 1);
  start();
  EXPECT_EQ(rig_.pio_user(0), &rig_.channel->overflow_user);
  EXPECT_EQ(rig_.fpga.reg(2, korva_test::kPioBase + korva::AV_PIO_EDGE_REG), 0u);
  EXPECT_TRUE(user_.calls.empty());
}

TEST_F(AvChannel, CallsInImpossibleStatesAreFatal) {
  const korva::t_ring_chunks r = reservation(0, 64);
  // Each call is a lambda without captures, so it fits a plain function pointer and the table can
  // hold calls with different arguments.
  struct Case {
    const char* name;
    bool session;
    void (*call)(korva::t_dma_channel*, korva::t_mem*, const korva::t_ring_chunks*);
  } cases[] = {
      {"start_dma without a session", false,
       [](korva::t_dma_channel* c, korva::t_mem* m, const korva::t_ring_chunks* res) { c->ops->start_dma(c, m, res); }},
      {"stop_dma without a session", false,
       [](korva::t_dma_channel* c, korva::t_mem*, const korva::t_ring_chunks*) { c->ops->stop_dma(c); }},
      {"stop_session without a session", false,
       [](korva::t_dma_channel* c, korva::t_mem*, const korva::t_ring_chunks*) { c->ops->stop_session(c); }},
      {"a second session", true,
       [](korva::t_dma_channel* c, korva::t_mem*, const korva::t_ring_chunks*) {
         c->ops->start_session(c, 4, 32, kChannelToken + 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.session) start();
    try {
      c.call(ch(), &host_.mem, &r);
      // Reached only if the call returns; a fatal error is thrown as an exception here and goes to
      // the handler below.
      ADD_FAILURE() << "not fatal";
    } catch (const kos::FatalError& e) {
      EXPECT_EQ(e.code, korva::FATAL_AV_CHANNEL_STATE);
    }
    // The refused second start must leave the first session intact, which this stop relies on.
    if (c.session) ch()->ops->stop_session(ch());
  }
}

class AvFifo : public testing::Test {
 protected:
  AvalonRig rig_;
};

TEST_F(AvFifo, AStartWritesPacketSizeThresholdAndTheStartWordAndWaitsForRunning) {
  // The control word holds the threshold shifted by four. The input mode adds 1 for the start; the
  // output mode adds 9, the start bit and one more that marks output.
  struct Case {
    std::uint32_t mode, threshold, control;
  } cases[] = {{korva::FIFO_INPUT, 128, 128 << 4 | 1}, {korva::FIFO_OUTPUT, 0xFFFFFF, 0xFFFFFF0u | 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    rig_.fifo.mode = c.mode;
    // The fake reports running on the fifth read, which the trace counts from zero as loop=4.
    rig_.fpga.fifo_start_reads = 5;
    EXPECT_TRUE(korva::av_fifo_start(&rig_.fifo, 32, c.threshold));
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_CONTROL), c.control);
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_PACKET_SIZE), 32u);
    EXPECT_TRUE(rig_.board.trace.has("FIFO@BAR2+0x0: start: status=0x10002, loop=4"));
    korva::av_fifo_end_output(&rig_.fifo);
    // Ending the output clears just its bit and leaves threshold and start bit alone; for the
    // input FIFO, which doesn't have the bit, the word stays the same.
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_CONTROL), c.control & ~korva::FIFO_CONTROL_OUTPUT);
    EXPECT_TRUE(korva::av_fifo_stop(&rig_.fifo));
    EXPECT_EQ(rig_.fifo_reg(korva::FIFO_CONTROL), 0u);
  }
  // One above the largest 24-bit value; shifted by four it would run past the threshold's field,
  // so the start refuses it.
  EXPECT_THROW(korva::av_fifo_start(&rig_.fifo, 32, 0x1000000), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, korva::FATAL_AV_FIFO_THRESHOLD);
}

// 499 polls 100 us apart are 50 ms: waited for outside the FIFO's spin
// lock, then the device fails.
TEST_F(AvFifo, AStartTheFpgaNeverAcknowledgesFailsTheDeviceWithoutHoldingTheLock) {
  rig_.fpga.fifo_never_runs = true;
  const std::uint64_t before = rig_.board.clock.stalledUs();
  EXPECT_FALSE(korva::av_fifo_start(&rig_.fifo, 32, 128));
  EXPECT_GE(rig_.board.clock.stalledUs() - before, 499u * 100);
  EXPECT_TRUE(rig_.board.trace.has("FIFO@BAR2+0x0: start: timeout"));
  EXPECT_TRUE(korva::korva_device_failed(rig_.board.context()->device));
  // The clock also notes when a spin lock is held too long; zero breaches mean the 50 ms were
  // spent outside it.
  EXPECT_EQ(rig_.board.clock.lockHoldBreaches(), 0u);
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

TEST_F(AvFifo, TheRamPartitionPlacesTheFourRings) {
  korva::av_fifo fifos[4];
  korva::av_fifo* list[4];
  for (int i = 0; i < 4; ++i) {
    korva::av_fifo_init(&fifos[i], &rig_.bar2, korva_test::kFifoBases[i], 0, 0x100, &rig_.log);
    list[i] = &fifos[i];
  }
  korva::av_ram_partition ram;
  korva::av_ram_partition_init(&ram, list, &rig_.bar2, &rig_.log);
  // The four accepted ranges meet without gaps or overlap, in the address order 0, 2, 3, 1. The
  // refused rows are a type beyond the four FIFOs and an empty range whose start equals its end.
  struct Case {
    std::uint32_t type, start, end, result;
  } cases[] = {
      {0, 0x0, 0xFFE0000, korva::ApiSuccess},       {1, 0x10000000, 0x20000000, korva::ApiSuccess},
      {2, 0xFFE0000, 0xFFF0000, korva::ApiSuccess}, {3, 0xFFF0000, 0x10000000, korva::ApiSuccess},
      {4, 0x0, 0x1000, korva::ApiInvalidValue},     {0, 0x2000, 0x2000, korva::ApiInvalidValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.start << " " << c.end);
    // Holds the start and end registers of all four FIFOs, in pairs, so type 2 has the entries 4
    // and 5.
    std::vector<std::uint32_t> before;
    for (std::uint32_t base : korva_test::kFifoBases)
      for (std::uint32_t reg : {korva::FIFO_START_ADDR_PTR, korva::FIFO_ENDPOINTER_MEMORY})
        before.push_back(rig_.fpga.reg(2, base + reg));
    EXPECT_EQ(ram.base.set(&ram.base, c.type, c.start, c.end), c.result);
    std::vector<std::uint32_t> after = before;
    if (c.result == korva::ApiSuccess) {
      after[2 * c.type] = c.start;
      after[2 * c.type + 1] = c.end;
      EXPECT_EQ(fifos[c.type].partition_start, c.start);
      EXPECT_EQ(fifos[c.type].partition_end, c.end);
    }
    std::vector<std::uint32_t> now;
    for (std::uint32_t base : korva_test::kFifoBases)
      for (std::uint32_t reg : {korva::FIFO_START_ADDR_PTR, korva::FIFO_ENDPOINTER_MEMORY})
        now.push_back(rig_.fpga.reg(2, base + reg));
    // Comparing all eight values shows both rules at once: an accepted partition changes its own
    // pair only, and a refused one changes nothing.
    EXPECT_EQ(now, after);
  }
}

}  // namespace
