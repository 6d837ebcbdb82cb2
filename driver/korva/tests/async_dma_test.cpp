// The frame context "async#0" through the device's queue, as the CAN core
// and the DMA-UART drive it: the memory configuration and its refusals, the
// owner rules between processes, the wrapping and no-wrap frame counts, an
// overflow until the stop, the poll period, the owner's end and the choice
// of the back end. The DMA channel is a fake; the test writes the ring as
// the board's DMA would.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board_fixture.h"
#include "korva/korva_async_dma.h"
#include "korva/korva_results.h"
#include "korva/timer_poll_strategy.h"
#include "plat/memory.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

// Drives the context with requests from two processes and compares three things: the result code
// in the returned record, the fields of the context itself, and the trace lines. Frames arrive
// when a test commits bytes to the roller's ring directly, so no transfer has to run. Most tests
// configure the memory first, which makes the sender the owner, and then start DMA; a back end has
// to be chosen before that start. Stopping, or closing the owner's last handle, gives the context
// back.
constexpr kos::ProcessId kFrameOwner = 1, kFrameOther = 2;
constexpr std::uint32_t kFrame = 32;

class AsyncDma : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the board starts, because the tests reach straight into async[0] of the started
    // board.
    board_.with_async_context = true;
    board_.start();
    owner_ = board_.open(kFrameOwner);
    other_ = board_.open(kFrameOther);
    // One page holds 128 frames of 32 bytes; the largest ring configured here has 10 frames, or
    // 320 bytes.
    ring_ = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  }
  void TearDown() override {
    board_.close(owner_);  // the owner's context is released before the ring goes
    board_.close(other_);
    plat::VirtualFree(ring_, 0, plat::MEM_RELEASE);
  }
  std::uint64_t ring() const { return reinterpret_cast<std::uint64_t>(ring_); }
  korva::t_async_dma* context() const { return board_.context()->async[0]; }

  // Two levels of answer: the request itself must succeed at the kernel interface even when the
  // driver refuses it, and the refusal is found in the record's result.
  t_ioctl_data send_record(kos::File* file, std::uint32_t code, const t_ioctl_data& record) {
    const BoardFixture::Answer a = board_.request(file, code, record);
    EXPECT_EQ(a.status, kos::STATUS_SUCCESS) << korva::ioctl_name(code);
    return a.record;
  }
  std::uint32_t send(kos::File* file, std::uint32_t code, const t_ioctl_data& record) {
    return send_record(file, code, record).result();
  }
  // The 64-bit address travels as two 32-bit halves, low half first, followed by size and count;
  // the last value is the channel.
  std::uint32_t configure(kos::File* file, std::uint64_t address, std::uint32_t size, std::uint32_t frames) {
    return send(file, korva::KORVA_ASYNC_CONFIGURE_MEMORY,
                BoardFixture::record(5, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32),
                                         size, frames, 0}));
  }
  // A request whose only argument is the channel at +8 (or +12 after a
  // count).
  std::uint32_t op(kos::File* file, std::uint32_t code) { return send(file, code, BoardFixture::record(5, {0})); }
  std::uint32_t frames(kos::File* file, std::uint32_t code, korva::t_async_frames* f = nullptr) {
    const t_ioctl_data a = send_record(file, code, BoardFixture::record(14, {0}));
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // The output is filled whatever the result code is, so callers check the code first.
    if (f) *f = {a.u32(12) | static_cast<std::uint64_t>(a.u32(16)) << 32, a.u32(20), a.u32(24)};
    return a.result();
  }
  std::uint32_t consume(kos::File* file, std::uint32_t count) {
    return send(file, korva::KORVA_ASYNC_CONSUME_FRAMES, BoardFixture::record(5, {count, 0}));
  }
  // Configured for `count` frames and started by the owner.
  void run(std::uint32_t count = 10) {
    ASSERT_EQ(configure(owner_, ring(), kFrame, count), korva::ApiSuccess);
    ASSERT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_START), korva::ApiSuccess);
  }
  // What the board's DMA would have written and committed.
  void arrive(std::uint32_t count) {
    ASSERT_TRUE(korva::t_ringbuf_commit_write(&context()->roller.ring, count * kFrame));
  }

  BoardFixture board_;
  kos::File* owner_ = nullptr;
  kos::File* other_ = nullptr;
  void* ring_ = nullptr;
};

TEST_F(AsyncDma, MemoryConfigurationIsCheckedBeforeItIsStored) {
  // The refused rows come first, so the context is still "notinit" for each of them. The accepted
  // row carries that state in its line too: it is traced before the context becomes owned.
  struct Case {
    std::uint64_t address;
    std::uint32_t size, count, rc;
    const char* line;
  } cases[] = {
      {0, kFrame, 10, korva::ApiMemoryError, "async#0(notinit): configure memory: user_addr cannot be 0"},
      {ring(), 0, 10, korva::ApiMemoryError, "async#0(notinit): configure memory: frame_size cannot be 0"},
      {ring(), kFrame, 1, korva::ApiMemoryError,
       "async#0(notinit): configure memory: num_frames must be greater than 1"},
      {ring(), kFrame, 2, korva::ApiSuccess, "async#0(notinit): configure memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(configure(owner_, c.address, c.size, c.count), c.rc);
    EXPECT_TRUE(board_.trace.has(c.line));
  }
  // The record goes out filled with nines, so the values checked below must have been written by
  // the driver. The count of 2 comes from the one accepted row.
  const t_ioctl_data a =
      send_record(other_, korva::KORVA_ASYNC_GET_MEMORY_CONFIGURATION, BoardFixture::record(5, {9, 9, 9, 9, 0}));
  EXPECT_EQ(a.result(), korva::ApiSuccess);  // anyone may look
  EXPECT_EQ(a.u64(8), ring());
  EXPECT_EQ(a.u32(16), kFrame);
  EXPECT_EQ(a.u32(20), 2u);
  EXPECT_EQ(context()->state, korva::ASYNC_OWNED);
  EXPECT_TRUE(context()->owner.owned);
  EXPECT_EQ(context()->owner.owner, kFrameOwner);
  // The owner may change it; starting without a buffer that can be locked
  // is refused.
  EXPECT_EQ(configure(owner_, 0x1000, kFrame, 4), korva::ApiSuccess);
  // The address 0x1000 passes the configuration because the buffer is locked only at the start.
  // The failed start leaves the context owned, not half started.
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_START), korva::ApiMemoryError);
  EXPECT_EQ(context()->state, korva::ASYNC_OWNED);
}

TEST_F(AsyncDma, AnotherProcessIsRefusedAndTheContextStaysAsItWas) {
  ASSERT_EQ(configure(owner_, ring(), kFrame, 10), korva::ApiSuccess);
  t_ioctl_data config = BoardFixture::record(13, {0});
  t_ioctl_data frame = BoardFixture::record(15, {0, 0x123});
  frame.bytes[18] = 1;
  // Each request here is tried on a context that is configured but not running; the stop and the
  // waits follow below, once DMA is active.
  struct Case {
    std::uint32_t code;
    t_ioctl_data record;
  } owned[] = {
      {korva::KORVA_ASYNC_CONFIGURE_MEMORY, BoardFixture::record(5, {0x1000, 0, 16, 4, 0})},
      {korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {0})},
      {korva::KORVA_ASYNC_POLL_FRAMES, BoardFixture::record(14, {0})},
      {korva::KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF, BoardFixture::record(14, {0})},
      {korva::KORVA_ASYNC_CONSUME_FRAMES, BoardFixture::record(5, {1, 0})},
      {korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {1, 0})},
      {korva::KORVA_ASYNC_SET_BACKEND_UART, BoardFixture::record(5, {0})},
      {korva::KORVA_ASYNC_CAN_CONFIGURE_CHANNEL, config},
      {korva::KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION, config},
      {korva::KORVA_ASYNC_CAN_SEND_FRAME, frame},
      {korva::KORVA_ASYNC_CAN_START_CHANNEL, BoardFixture::record(5, {0, 0})},
      {korva::KORVA_ASYNC_CAN_STOP_CHANNEL, BoardFixture::record(5, {0, 0})},
      {korva::KORVA_ASYNC_CAN_MCP2515_READ_REGISTER, BoardFixture::record(5, {0, 0x0E, 0})},
      {korva::KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER, BoardFixture::record(5, {0, 0x2A, 7, 0})},
  };
  // The count of SPI operations is compared before and after, which shows that a refused CAN
  // request ended before any bus traffic, not just that it returned an error.
  const std::uint32_t spi_before = board_.bar1.can.operations(0);
  for (const Case& c : owned) {
    SCOPED_TRACE(korva::ioctl_name(c.code));
    EXPECT_EQ(send(other_, c.code, c.record), korva::ApiNotOwner);
  }
  EXPECT_EQ(board_.bar1.can.operations(0), spi_before);  // no controller was touched
  EXPECT_EQ(context()->state, korva::ASYNC_OWNED);
  // The refused configuration asked for frames of 16 bytes, so a size of 32 proves that nothing of
  // it was stored.
  EXPECT_EQ(context()->memory.frame_size, kFrame);
  // Both back-end requests of the other process were refused, so the context still has the null
  // back end it began with.
  EXPECT_EQ(context()->backend.load(), context()->null_backend);
  // The request layer refuses before the context is reached.
  EXPECT_TRUE(board_.trace.has("ioctl: KORVA_ASYNC_POLL_FRAMES: the board's contexts are owned by process 1"));

  ASSERT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_START), korva::ApiSuccess);
  // The stop and both kinds of wait are refused for the other process on a running context as
  // well, and the session goes on.
  EXPECT_EQ(op(other_, korva::KORVA_ASYNC_DMA_STOP), korva::ApiNotOwner);
  EXPECT_EQ(frames(other_, korva::KORVA_ASYNC_WAIT_FRAMES), korva::ApiNotOwner);
  EXPECT_EQ(frames(other_, korva::KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF), korva::ApiNotOwner);
  EXPECT_EQ(context()->state, korva::ASYNC_DMA_ACTIVE);
  // Under a running session even the owner keeps its back end.
  EXPECT_EQ(send(owner_, korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {1, 0})), korva::ApiFailed);
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_SET_BACKEND_UART), korva::ApiFailed);
  EXPECT_EQ(context()->backend.load(), context()->null_backend);
  // The stop reports the null back end's error, yet it does its work: the next checks find the
  // context without an owner. A caller can't take this code to mean that DMA still runs.
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_STOP), korva::ApiAsyncFunctionInvalid);  // the empty back end
  EXPECT_TRUE(board_.trace.has("stop_acquisition (pure)"));
  EXPECT_EQ(context()->state, korva::ASYNC_NOTINIT);
  // Unowned, anyone selects the back end and reaches the controllers.
  EXPECT_EQ(send(other_, korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {1, 0})), korva::ApiSuccess);
  // Register 0x0E is read by the process that was refused before, which shows that the refusals
  // came from ownership and not from the request itself.
  const t_ioctl_data read =
      send_record(other_, korva::KORVA_ASYNC_CAN_MCP2515_READ_REGISTER, BoardFixture::record(5, {0, 0x0E, 0}));
  EXPECT_EQ(read.result(), korva::ApiSuccess);
  EXPECT_EQ(read.u32(8), 0x80u);  // CANSTAT after power-on: configuration mode
}

TEST_F(AsyncDma, FramesAreCountedAcrossTheRingsEndAndUpToItWithoutWrap) {
  run(10);
  // Each step first consumes, then lets frames arrive. The order matters in the third: 5 frames
  // wait and 8 arrive, which would be 13 in a ring of 10, but after consuming 3 they fill it
  // exactly.
  struct Step {
    std::uint32_t consumed_before, arriving;
    // The wrapping count is everything that waits, the other stops at the ring's end. With read
    // index 7 and 5 frames waiting, 10 - 7 = 3 can be read in one piece and 2 more lie at the
    // start.
    std::uint32_t index, wrapping, nowrap;
  } steps[] = {
      {0, 7, 0, 7, 7},    // from the start: no wrap
      {7, 5, 7, 5, 3},    // read offset 3 frames before the end, 5 waiting
      {3, 8, 0, 10, 10},  // read offset at the start and a full ring
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    if (s.consumed_before) {
      ASSERT_EQ(consume(owner_, s.consumed_before), korva::ApiSuccess);
    }
    arrive(s.arriving);
    korva::t_async_frames f;
    ASSERT_EQ(frames(owner_, korva::KORVA_ASYNC_POLL_FRAMES, &f), korva::ApiSuccess);
    EXPECT_EQ(f.first_index, s.index);
    // The address follows the index: for index 7 it is the ring's start plus 7 * 32 = 224 bytes.
    EXPECT_EQ(f.first_address, ring() + s.index * kFrame);
    EXPECT_EQ(f.count, s.wrapping);
    ASSERT_EQ(frames(owner_, korva::KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF, &f), korva::ApiSuccess);
    EXPECT_EQ(f.count, s.nowrap);
    // Data is there: the waits answer at once with the same counts.
    ASSERT_EQ(frames(owner_, korva::KORVA_ASYNC_WAIT_FRAMES, &f), korva::ApiSuccess);
    EXPECT_EQ(f.count, s.wrapping);
    ASSERT_EQ(frames(owner_, korva::KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF, &f), korva::ApiSuccess);
    EXPECT_EQ(f.count, s.nowrap);
  }
  // A full ring whose read offset is inside it: the frames up to the end.
  ASSERT_EQ(consume(owner_, 4), korva::ApiSuccess);
  arrive(4);
  korva::t_async_frames f;
  ASSERT_EQ(frames(owner_, korva::KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF, &f), korva::ApiSuccess);
  EXPECT_EQ(f.first_index, 4u);
  EXPECT_EQ(f.count, 6u);
  // Consuming nothing or more than there is is refused.
  EXPECT_EQ(consume(owner_, 0), korva::ApiConsumeSamples);
  // The ring holds 10 frames at this point, so 11 is the smallest count that is too large.
  EXPECT_EQ(consume(owner_, 11), korva::ApiConsumeSamples);
  EXPECT_TRUE(board_.trace.has("async#0(dma-active): consume frames: refusing to consume *nothing*"));
}

TEST_F(AsyncDma, AnOverflowAnswers544UntilTheStop) {
  // The back end is selected before run(), since an active session refuses the change. With the
  // CAN back end the stop below answers success, which the null back end would not.
  ASSERT_EQ(send(owner_, korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {1, 0})), korva::ApiSuccess);
  run(10);
  arrive(2);
  korva::t_dma_channel* channel = &board_.async_channel.channel;
  // A session registers itself as the channel's user; without one the next line would go through a
  // null pointer, so the test ends here instead.
  ASSERT_NE(channel->user, nullptr);
  // The overflow takes the way a real one would, through the channel's user and with the token of
  // the running session; a different token would be ignored.
  channel->user->ops->buffer_overflow(channel->user, board_.async_channel.token);
  // The second round shows that reporting the overflow doesn't clear it, although two good frames
  // are still in the ring.
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t code : {korva::KORVA_ASYNC_POLL_FRAMES, korva::KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF,
                               korva::KORVA_ASYNC_WAIT_FRAMES, korva::KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF}) {
      SCOPED_TRACE(korva::ioctl_name(code));
      EXPECT_EQ(frames(owner_, code), korva::ApiOverwrite);
    }
  }
  // The waits see the overflow before they begin to wait, so they return at once instead of
  // blocking on a session that gets no more data.
  EXPECT_TRUE(board_.trace.has("async#0(dma-active): wait avail: overflow detected (before wait)"));
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_STOP), korva::ApiSuccess);
  // Without a session, polling and waiting answer with different codes; callers have to know both.
  EXPECT_EQ(frames(owner_, korva::KORVA_ASYNC_POLL_FRAMES), korva::ApiUARTNotRunning);
  EXPECT_EQ(frames(owner_, korva::KORVA_ASYNC_WAIT_FRAMES), korva::ApiFixmeError);
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_STOP), korva::ApiUARTNotRunning);
  // A new session starts clean.
  run(10);
  korva::t_async_frames f;
  EXPECT_EQ(frames(owner_, korva::KORVA_ASYNC_POLL_FRAMES, &f), korva::ApiSuccess);
  // Neither the overflow nor the 2 frames of the earlier session are carried over.
  EXPECT_EQ(f.count, 0u);
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_STOP), korva::ApiSuccess);
}

// The period the context's timer runs with: a period outside 10..1000 ms
// (the 64-bit count's high word included) is never stored, and while the
// context runs only its owner sets one.
TEST_F(AsyncDma, APollPeriodOutsideItsRangeOrOfAnotherProcessIsNeverStored) {
  // The context's strategy must be a timer-poll strategy for this cast to hold, and it must have
  // its base as first member.
  auto* strategy = reinterpret_cast<korva::timer_poll_strategy*>(context()->strategy);
  const auto period = [&](kos::File* file, std::uint32_t low, std::uint32_t high) {
    return send(file, korva::KORVA_ASYNC_SET_POLL_TIME_MS, BoardFixture::record(4, {0, low, high}));
  };
  ASSERT_EQ(period(other_, 50, 0), korva::ApiSuccess) << "nobody owns the context yet";
  ASSERT_EQ(strategy->poll_ms.load(), 50u);
  // run() holds assertions of its own; if one fails, the rows below would test a context that
  // isn't running.
  ASSERT_NO_FATAL_FAILURE(run());
  // The last column is the period that must be in force after the row, so a refused row repeats
  // the earlier value. A high word of 1 with a low word of 10 means 4294967306 ms; a check of the
  // low word alone would accept it. The other process gets ApiNotOwner for 20 but ApiFailed for 0:
  // the range is checked before the owner.
  struct Case {
    kos::File* file;
    std::uint32_t low, high, rc;
    std::uint64_t stored;
  } cases[] = {
      {owner_, 0, 0, korva::ApiFailed, 50},
      {owner_, 9, 0, korva::ApiFailed, 50},
      {owner_, 10, 0, korva::ApiSuccess, 10},
      {owner_, 1000, 0, korva::ApiSuccess, 1000},
      {owner_, 1001, 0, korva::ApiFailed, 1000},
      {owner_, 10, 1, korva::ApiFailed, 1000},
      {other_, 20, 0, korva::ApiNotOwner, 1000},
      {other_, 0, 0, korva::ApiFailed, 1000},
      {owner_, 0xFFFFFFFF, 0xFFFFFFFF, korva::ApiFailed, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + (c.file == owner_ ? " owner" : " other"));
    EXPECT_EQ(period(c.file, c.low, c.high), c.rc);
    EXPECT_EQ(strategy->poll_ms.load(), c.stored);
  }
}

TEST_F(AsyncDma, AnOwnerThatEndsWithDmaRunningLeavesTheContextToOthers) {
  ASSERT_EQ(send(owner_, korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {1, 0})), korva::ApiSuccess);
  run(10);
  arrive(3);
  // Ownership belongs to the process, not to a handle. With a second handle open, closing the
  // first must leave the session running; closing the last one ends it.
  kos::File* second = board_.open(kFrameOwner);
  board_.close(owner_);  // not the owner's last handle
  EXPECT_EQ(context()->state, korva::ASYNC_DMA_ACTIVE);
  board_.close(second);
  // The old pointer refers to a closed file, and TearDown closes owner_ once more, so it gets a
  // new handle before the checks.
  owner_ = board_.open(kFrameOwner);  // for the tear-down
  EXPECT_EQ(context()->state, korva::ASYNC_NOTINIT);
  EXPECT_FALSE(context()->owner.owned);
  EXPECT_EQ(context()->memory.user_addr, 0u);
  EXPECT_TRUE(board_.trace.has("async#0(dma-active): owner gone"));
  // The session is really over, not just marked so: the channel has no user left that a late
  // notification could reach.
  EXPECT_EQ(board_.async_channel.channel.user, nullptr);  // the session ended
  EXPECT_EQ(configure(other_, ring(), kFrame, 4), korva::ApiSuccess);
  EXPECT_EQ(context()->owner.owner, kFrameOther);
}

TEST_F(AsyncDma, StatesAnswerTheirCodes) {
  // One request can have a different answer before and after the configuration, so each row names
  // both. A 0 marks a combination that the loop leaves out.
  struct Case {
    std::uint32_t code, notinit, owned;
  } cases[] = {
      {korva::KORVA_ASYNC_DMA_STOP, korva::ApiUARTNotRunning, korva::ApiUARTNotRunning},
      {korva::KORVA_ASYNC_DMA_START, korva::ApiFailed, 0},
      {korva::KORVA_ASYNC_POLL_FRAMES, korva::ApiUARTNotRunning, korva::ApiUARTNotRunning},
      {korva::KORVA_ASYNC_WAIT_FRAMES, korva::ApiFixmeError, korva::ApiFixmeError},
      {korva::KORVA_ASYNC_CAN_START_CHANNEL, korva::ApiAsyncFunctionInvalid, korva::ApiAsyncFunctionInvalid},
      {korva::KORVA_ASYNC_UART_START, korva::ApiAsyncFunctionInvalid, korva::ApiAsyncFunctionInvalid},
  };
  for (int state = 0; state < 2; ++state) {
    if (state == 1) {
      ASSERT_EQ(configure(owner_, ring(), kFrame, 4), korva::ApiSuccess);
    }
    for (const Case& c : cases) {
      const std::uint32_t expected = state ? c.owned : c.notinit;
      // Only the start in the owned state is left out: it would succeed and change the state for
      // the rows after it. It gets its own check after the loop.
      if (!expected) continue;
      SCOPED_TRACE(korva::ioctl_name(c.code));
      // The frame requests use a larger record than the others, since their answer carries an
      // address, an index and a count.
      const t_ioctl_data record = c.code == korva::KORVA_ASYNC_POLL_FRAMES || c.code == korva::KORVA_ASYNC_WAIT_FRAMES
                                      ? BoardFixture::record(14, {0})
                                      : BoardFixture::record(5, {0, 0});
      EXPECT_EQ(send(owner_, c.code, record), expected);
    }
  }
  EXPECT_TRUE(board_.trace.has("uart_start (pure)"));
  ASSERT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_START), korva::ApiSuccess);
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_START), korva::ApiFailed);
  // Even the owner, with the very same values, can't configure a ring that an active session is
  // using.
  EXPECT_EQ(configure(owner_, ring(), kFrame, 4), korva::ApiFailed);
  EXPECT_TRUE(board_.trace.has("async#0(dma-active): configure memory: DMA is active, refusing"));
  // The session numbers come from the device's counter.
  EXPECT_EQ(context()->session_id, board_.context()->session_counter.load());
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_STOP), korva::ApiAsyncFunctionInvalid);
}

TEST_F(AsyncDma, TheUartBackEndSwitchesTheBoardsUart) {
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_SET_BACKEND_UART), korva::ApiSuccess);
  // The back end is already chosen here; once run() has started DMA, the choice would be refused.
  run(4);
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_UART_START), korva::ApiSuccess);
  std::uint32_t v = 0;
  // Starting the DMA session isn't what is tested here: the bit is read after the explicit UART
  // start, and it must be set in the board's register.
  EXPECT_EQ(board_.bar1.read32(0x0C0) & (1u << 27), 1u << 27);
  EXPECT_EQ(op(owner_, korva::KORVA_ASYNC_DMA_STOP), korva::ApiSuccess);
  v = board_.bar1.read32(0x0C0);
  // The stop of the session alone clears the bit; no separate UART stop is sent.
  EXPECT_EQ(v & (1u << 27), 0u);
  // Its CAN slots are empty.
  EXPECT_EQ(send(owner_, korva::KORVA_ASYNC_CAN_START_CHANNEL, BoardFixture::record(5, {0, 0})),
            korva::ApiAsyncFunctionInvalid);
  EXPECT_TRUE(board_.trace.has("can_start_channel (pure)"));
}

}  // namespace
