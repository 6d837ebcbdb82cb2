// The synchronous acquisition DMA context through the device's queue, as
// the library drives it: parameters and their refusals, the states and
// their answers, session ids, sample counts, overflows, ownership between
// processes and the owner's last handle. The DMA channel is a fake; its
// completions stand for the board's transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "board_fixture.h"
#include "korva/korva_results.h"
#include "korva/korva_sync_dma.h"
#include "plat/memory.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

// Sends requests to the board as one of two processes and checks the code in the answered record,
// the context's state and the calls the fake channel noted. start opens the owner's handle and
// allocates the ring; run configures and starts context 0. A context goes from SYNC_INIT through
// SYNC_CONFIGURING to SYNC_RUNNING; a partial close leads back to configuring and keeps the owner,
// and closing the owner's last handle leads back to init. Settings of the board fixture, such as
// the number of contexts, have to be made before start.
constexpr kos::ProcessId kOwner = 1, kOther = 2;

class SyncDma : public testing::Test {
 protected:
  void SetUp() override { board_.sync_contexts = 2; }
  // Not part of SetUp, so that a test can still change the board's settings first.
  void start() {
    board_.start();
    file_ = board_.open(kOwner);
    // Four pages, aligned to a page as the driver demands of a ring's address.
    ring_ = plat::VirtualAlloc(nullptr, 4 * 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  }
  void TearDown() override {
    if (ring_) {
      board_.close(file_);  // the owner's contexts are released before the ring goes
      if (other_) board_.close(other_);
      plat::VirtualFree(ring_, 0, plat::MEM_RELEASE);
    }
  }
  std::uint64_t ring() const { return reinterpret_cast<std::uint64_t>(ring_); }
  korva::t_sync_dma* context(int index = 0) const { return board_.context()->sync[index]; }

  // The words start at offset 8 of the record: address low and high, scan, block, count, and the
  // buffer index at 28. The address 0x123456000 goes in as 0x23456000 and 1.
  static t_ioctl_data params(std::uint64_t address, std::uint32_t scan, std::uint32_t block, std::uint32_t count,
                             std::uint32_t buffer = 0) {
    return BoardFixture::record(3, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32),
                                    scan, block, count, buffer});
  }
  // The request itself must succeed even when the driver refuses the operation; the refusal is the
  // result inside the record, which is what this returns.
  std::uint32_t send(kos::File* file, std::uint32_t code, const t_ioctl_data& record, t_ioctl_data* answer = nullptr) {
    const BoardFixture::Answer a = board_.request(file, code, record);
    EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
    if (answer) *answer = a.record;
    return a.record.result();
  }
  // The one argument is the index of the context; without a file the request goes out on the
  // owner's handle.
  std::uint32_t op(std::uint32_t code, std::uint32_t buffer = 0, kos::File* file = nullptr) {
    return send(file ? file : file_, code, BoardFixture::record(16, {buffer}));
  }
  // The argument goes in at offset 12, where the low half of the count comes back. n is written
  // whatever the result, so it is a count only when the result is ApiSuccess.
  std::uint32_t count(std::uint32_t code, std::uint64_t* n, std::uint32_t argument = 0, kos::File* file = nullptr) {
    t_ioctl_data a;
    const std::uint32_t rc = send(file ? file : file_, code, BoardFixture::record(4, {0, argument}), &a);
    *n = a.u32(12) | static_cast<std::uint64_t>(a.u32(16)) << 32;
    return rc;
  }
  // Configured for 4 blocks of 10 scans of 24 bytes and started.
  void run(kos::File* file = nullptr) {
    // The ring is 4 x 10 x 24 = 960 bytes, within the first page. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(send(file ? file : file_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(ring(), 24, 10, 4)),
              korva::ApiSuccess);
    ASSERT_EQ(op(korva::KORVA_SYNC_DMA_START, 0, file), korva::ApiSuccess);
  }

  BoardFixture board_;
  kos::File* file_ = nullptr;
  kos::File* other_ = nullptr;
  void* ring_ = nullptr;
};

TEST_F(SyncDma, ParametersThatCannotDescribeTheRingAreRefusedAndNothingIsStored) {
  start();
  // Each case breaks one rule. 4096 x 1024 x 1024 is exactly 2^32, the first size that does not
  // fit; 65536 x 65536 x 2 is 2^33, whose low 32 bits are 0, so the product has to be checked in
  // more than 32 bits; and 8192 bytes from 0xFFFFFFFFFFFFF000 run past the last address.
  struct Case {
    const char* what;
    std::uint64_t address;
    std::uint32_t scan, block, count;
    const char* line;
  } cases[] = {
      {"an address ending in 0x800", 0x10000800, 24, 10, 4, "sync: set user memory: 0x10000800 is not page aligned"},
      {"a ring of 2^32 bytes", 0x10000000, 4096, 1024, 1024,
       "sync: set user memory: 4096 x 1024 x 1024 bytes do not fit in 32 bits"},
      {"a ring past 2^32 whose 32-bit product is small", 0x10000000, 0x10000, 0x10000, 2,
       "sync: set user memory: 65536 x 65536 x 2 bytes do not fit in 32 bits"},
      {"an end past the address space", 0xFFFFFFFFFFFFF000, 4096, 2, 1, "sync: set user memory: overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_.trace.lines.clear();
    // A second apart: lines of one kind within a second are counted.
    board_.clock.advanceUs(1'000'000);
    EXPECT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(c.address, c.scan, c.block, c.count)),
              korva::ApiMemoryError);
    EXPECT_TRUE(board_.trace.has(c.line));
    t_ioctl_data editable;
    EXPECT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_GET_EDITABLE, params(0, 0, 0, 0), &editable), korva::ApiSuccess);
    // Offsets 8 to 28 cover all six parameter words, so nothing of the refused request may show.
    for (unsigned offset = 8; offset < 32; offset += 4) EXPECT_EQ(editable.u32(offset), 0u);
    EXPECT_EQ(context()->state, korva::SYNC_INIT);
    // Ownership comes with a configuration that is accepted; a refused one must not shut other
    // processes out.
    EXPECT_FALSE(context()->owner.owned);
  }
  // Nobody owns it: another process configures it.
  other_ = board_.open(kOther);
  // Sizes of zero pass here, since their product fits and the address is aligned. The allocation
  // is what refuses them, and the context stays in configuring.
  EXPECT_EQ(send(other_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(0x1000, 0, 0, 0)), korva::ApiSuccess);
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_ALLOC, 0, other_), korva::ApiMemoryError);
  EXPECT_TRUE(
      board_.trace.has("sync: no memory configured; user_addr=0x1000, scan_size=0, block_size=0, block_count=0"));
  EXPECT_EQ(context()->state, korva::SYNC_CONFIGURING);
}

TEST_F(SyncDma, ScansOfNoWholeWordsAreRefusedWhenTheRingIsLocked) {
  start();
  // 6 x 10 x 4 is 240 bytes at an aligned address, so the configuration is taken; the scan size is
  // looked at only when the ring is to be locked.
  ASSERT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(ring(), 6, 10, 4)), korva::ApiSuccess);
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_START), korva::ApiMemoryError);
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_ALLOC), korva::ApiMemoryError);
  EXPECT_TRUE(board_.trace.has("sync: scan_size 6 is not a multiple of 4"));
  EXPECT_EQ(context()->state, korva::SYNC_CONFIGURING);
  // The refusal comes before any memory is held, so the same context can be configured again
  // below.
  EXPECT_EQ(context()->memory.allocated, 0u);
  run();  // whole words: it starts
}

TEST_F(SyncDma, ASessionCountsScansConsumesThemAndReportsTheStartPosition) {
  start();
  run();
  EXPECT_EQ(context()->session_id, 1);
  EXPECT_EQ(board_.sync_channels[0].calls.back(), "start_dma 0+240");
  // A second start on a running context is refused and must leave the session alone.
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_START), korva::ApiMemoryError);
  EXPECT_TRUE(board_.trace.has("sync(running): start_session: bad state"));

  std::uint64_t n = 99;
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, &n), korva::ApiSuccess);
  EXPECT_EQ(n, 0u);
  // Two blocks of 10 scans are now complete, 480 of the 960 bytes. The other 20 scans count as
  // free although the third block is already in flight into them.
  board_.sync_channels[0].complete();
  board_.sync_channels[0].complete();
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, &n), korva::ApiSuccess);
  EXPECT_EQ(n, 20u);
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES, &n), korva::ApiSuccess);  // data: no wait
  EXPECT_EQ(n, 20u);
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_FREE_MEM, &n), korva::ApiSuccess);
  EXPECT_EQ(n, 20u);
  // Hands back 15 of the 20 scans. Five are left, so the next request for 6 asks for more than is
  // waiting and is refused.
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, &n, 15), korva::ApiSuccess);
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, &n, 6), korva::ApiMemoryError);
  // Committing samples is for transfers towards the board; an acquisition ring is filled by the
  // board.
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_COMMIT_SAMPLES, &n, 1), korva::ApiInvalidDMADirection);
  t_ioctl_data a;
  EXPECT_EQ(send(file_, korva::KORVA_SYNC_BUFFER_GET_CUR_START_POS, BoardFixture::record(4, {0}), &a),
            korva::ApiSuccess);
  // The first unread scan lies behind the 15 consumed ones, 360 bytes into the ring.
  EXPECT_EQ(a.u64(12), ring() + 15 * 24);
  EXPECT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_GET_LIVE, params(0, 0, 0, 0), &a), korva::ApiSuccess);
  EXPECT_EQ(a.u64(8), ring());
  EXPECT_EQ(a.u32(16), 24u);
  EXPECT_EQ(a.u32(24), 4u);
  EXPECT_EQ(a.u32(28), 0u);  // the index is cleared too

  EXPECT_EQ(count(korva::KORVA_SYNC_DMA_COMPLETED_TEST, &n), korva::ApiFixmeError);
  // Ends the session and lets the ring go but keeps the owner. The requests below therefore fail
  // for lack of a running session, not for ownership.
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_PARTIAL_CLOSE), korva::ApiSuccess);
  EXPECT_EQ(context()->state, korva::SYNC_CONFIGURING);
  EXPECT_TRUE(context()->owner.owned);
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, &n), korva::ApiFixmeError);
  EXPECT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_GET_LIVE, params(0, 0, 0, 0)), korva::ApiFailed);
  EXPECT_EQ(send(file_, korva::KORVA_SYNC_BUFFER_GET_CUR_START_POS, BoardFixture::record(4, {0})), korva::ApiFailed);
  EXPECT_TRUE(board_.trace.has("ioctl: KORVA_BUFFER_GET_CUR_START_POS: error 513"));
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_ALLOC), korva::ApiMemoryError);  // the address went with the close
  EXPECT_TRUE(board_.trace.has("sync(configuring): dma_alloc failed"));
}

TEST_F(SyncDma, SessionIdsComeFromTheDeviceAndClearOverflowKeepsTheId) {
  start();
  run();
  EXPECT_EQ(context(0)->session_id, 1);
  // The second context gets the ring's last page: 4 x 256 = 1024 bytes, clear of the 960 bytes
  // that context 0 uses at the start.
  ASSERT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(ring() + 3 * 4096, 4, 256, 1, 1)), korva::ApiSuccess);
  ASSERT_EQ(op(korva::KORVA_SYNC_DMA_START, 1), korva::ApiSuccess);
  EXPECT_EQ(context(1)->session_id, 2);
  // Restarts the transfers within the same session, so the id and the channel's token both stay 1.
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_CLEAR_OVERFLOW), korva::ApiSuccess);
  EXPECT_EQ(context(0)->session_id, 1);
  EXPECT_EQ(board_.sync_channels[0].token, 1u);
  EXPECT_EQ(op(korva::KORVA_SYNC_FINISH_ACQ_STOP), korva::ApiSuccess);
  run();
  // The two contexts draw from one counter: 1 and 2 are used, so the next start gets 3.
  EXPECT_EQ(context(0)->session_id, 3);
  EXPECT_EQ(board_.sync_channels[0].token, 3u);
}

// A board acquires without a ring when it has frames only (CAN, timing):
// its stop's finish finds the context in state 0 and has nothing to do,
// while a partial close there is still refused.
TEST_F(SyncDma, AFinishStopWithoutARingHasNothingToFinish) {
  start();
  // Nothing was configured, so there is no session to end. The finish must answer success and not
  // run into the state check that refuses the partial close below.
  EXPECT_EQ(op(korva::KORVA_SYNC_FINISH_ACQ_STOP), korva::ApiSuccess);
  EXPECT_EQ(context()->state, korva::SYNC_INIT);
  EXPECT_FALSE(board_.trace.has("sync(init): partial_close: bad state"));
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_PARTIAL_CLOSE), korva::ApiFailed);
  EXPECT_TRUE(board_.trace.has("sync(init): partial_close: bad state"));
  // Another process's finish of an owned context is still refused.
  run();
  other_ = board_.open(kOther);
  EXPECT_EQ(op(korva::KORVA_SYNC_FINISH_ACQ_STOP, 0, other_), korva::ApiNotOwner);
  EXPECT_EQ(context()->state, korva::SYNC_RUNNING);
}

TEST_F(SyncDma, OnlyWholeScansOfTheWaitingBytesAreReported) {
  board_.sync_polls = true;  // nothing in flight: the test writes the ring as a DMA would
  start();
  // A ring of 24 x 10 x 5 = 1200 bytes, or 50 scans.
  ASSERT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(ring(), 24, 10, 5)), korva::ApiSuccess);
  ASSERT_EQ(op(korva::KORVA_SYNC_DMA_START), korva::ApiSuccess);
  ASSERT_TRUE(korva::t_ringbuf_commit_write(&context()->roller.ring, 1000));
  std::uint64_t n = 0;
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, &n), korva::ApiSuccess);
  // 1000 bytes hold 41 whole scans, 984 bytes; the other 16 belong to a scan that is not complete.
  EXPECT_EQ(n, 41u);
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_FREE_MEM, &n), korva::ApiSuccess);
  // The free side is rounded down as well: 8 scans take 192 of the 200 bytes. Together that is 49
  // of the ring's 50 scans, as one is split between the two sides.
  EXPECT_EQ(n, 8u);  // 200 bytes free
}

TEST_F(SyncDma, AnInjectedHardwareOverflowGives544UntilCleared) {
  start();
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_INJECT_HW_OVERFLOW), korva::ApiSuccess);  // no session: nothing happens
  run();
  // The next block is in flight after this, and the fake reports an injected overflow only while a
  // transfer is.
  board_.sync_channels[0].complete();
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_INJECT_HW_OVERFLOW), korva::ApiSuccess);
  EXPECT_TRUE(board_.trace.has("strat:leg-stream(sync)(running): HARDWARE BUFFER OVERFLOW!"));
  std::uint64_t n = 77;
  for (std::uint32_t code : {korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, korva::KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES,
                             korva::KORVA_SYNC_BUFFER_GET_FREE_MEM}) {
    t_ioctl_data a;
    // The record goes out with 77 and 78 where the count would come back; finding 77 again shows
    // that the refusal left the field alone.
    EXPECT_EQ(send(file_, code, BoardFixture::record(4, {0, 77, 78}), &a), korva::ApiOverwrite);
    EXPECT_EQ(a.u32(12), 77u);  // no count written
  }
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, &n, 1), korva::ApiOverwrite);
  EXPECT_TRUE(board_.trace.has("sync(running): wait_available_samples: overflow detected (before wait)"));
  // Starts the session afresh, so the block that was complete but unread is dropped and the count
  // below is 0.
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_CLEAR_OVERFLOW), korva::ApiSuccess);
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, &n), korva::ApiSuccess);
  EXPECT_EQ(n, 0u);
  // An empty ring again (the polls since read only the board's fill level).
  const std::vector<std::string>& calls = board_.sync_channels[0].calls;
  // Searches from the end for the last call that is not a query of the fill level. Offset 0 in it
  // shows that the ring begins anew.
  const auto started =
      std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) { return c != "bytes_available"; });
  ASSERT_NE(started, calls.rend());
  EXPECT_EQ(*started, "start_dma 0+240");
}

// On a board that stopped answering every request answers 513, and runs
// nothing, but a stop: the session still ends and the ring is let go.
TEST_F(SyncDma, AFailedDeviceAnswers513ButItsStopStillEndsTheSession) {
  start();
  run();
  // Marks the device as failed from the driver's side; the fake channel would still answer.
  korva::korva_fail_device(board_.context()->device, &board_.context()->log, "test");
  std::uint64_t n = 0;
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, &n), korva::ApiFailed);
  EXPECT_TRUE(board_.trace.has("ioctl: KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES: the device failed"));
  // Taken before the refused clear, which would otherwise add at least a stop or a start to the
  // list.
  const std::size_t calls = board_.sync_channels[0].calls.size();
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_CLEAR_OVERFLOW), korva::ApiFailed);
  EXPECT_EQ(board_.sync_channels[0].calls.size(), calls);  // the session was not restarted
  // The answer is the failure code, yet the close does its work: the state and the released memory
  // below are the proof, not the result.
  EXPECT_EQ(op(korva::KORVA_SYNC_DMA_PARTIAL_CLOSE), korva::ApiFailed);
  EXPECT_EQ(context()->state, korva::SYNC_CONFIGURING);
  EXPECT_EQ(context()->memory.allocated, 0u);
}

TEST_F(SyncDma, RequestsInTheWrongStateAnswerTheirCode) {
  start();
  std::uint64_t n = 0;
  struct Case {
    std::uint32_t code;
    // The answers expected before anything is configured, and after a configuration whose ring
    // cannot be had.
    std::uint32_t in_init, in_configuring;
  } cases[] = {
      {korva::KORVA_SYNC_DMA_ALLOC, korva::ApiMemoryError, korva::ApiMemoryError},
      {korva::KORVA_SYNC_DMA_START, korva::ApiMemoryError, korva::ApiMemoryError},
      {korva::KORVA_SYNC_DMA_CLEAR_OVERFLOW, korva::ApiFailed, korva::ApiFailed},
      {korva::KORVA_SYNC_DMA_PARTIAL_CLOSE, korva::ApiFailed, korva::ApiSuccess},
      {korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, korva::ApiFixmeError, korva::ApiFixmeError},
      {korva::KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES, korva::ApiFixmeError, korva::ApiFixmeError},
      {korva::KORVA_SYNC_BUFFER_GET_FREE_MEM, korva::ApiFixmeError, korva::ApiFixmeError},
      {korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, korva::ApiFixmeError, korva::ApiFixmeError},
      {korva::KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE, korva::ApiFixmeError, korva::ApiFixmeError},
      {korva::KORVA_SYNC_DMA_COMPLETED_TEST, korva::ApiFixmeError, korva::ApiFixmeError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(korva::ioctl_name(c.code));
    // The four control requests go out with op's record; the others carry an argument and a count
    // and need the record that count builds.
    const bool counted = c.code != korva::KORVA_SYNC_DMA_ALLOC && c.code != korva::KORVA_SYNC_DMA_START &&
                         c.code != korva::KORVA_SYNC_DMA_CLEAR_OVERFLOW &&
                         c.code != korva::KORVA_SYNC_DMA_PARTIAL_CLOSE;
    EXPECT_EQ(counted ? count(c.code, &n) : op(c.code), c.in_init);
    // Address 0 is aligned, so it is taken as a configuration, but no ring can be locked there.
    // ALLOC and START still answer ApiMemoryError, and the context stays in configuring.
    ASSERT_EQ(send(file_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(0, 24, 10, 4)), korva::ApiSuccess);
    EXPECT_EQ(counted ? count(c.code, &n) : op(c.code), c.in_configuring);
    EXPECT_EQ(context()->state, korva::SYNC_CONFIGURING);
    board_.close(file_);  // the owner's last handle: back to state 0
    file_ = board_.open(kOwner);
    EXPECT_EQ(context()->state, korva::SYNC_INIT);
  }
  // The driver words the line differently in the two states, clear_overflow in init and clear
  // overflow in configuring, so both texts are checked.
  EXPECT_TRUE(board_.trace.has("sync(init): clear_overflow: bad state"));
  EXPECT_TRUE(board_.trace.has("sync(configuring): clear overflow: bad state"));
}

TEST_F(SyncDma, AnotherProcessGets803AndTheOwnersLastHandleFreesTheContext) {
  start();
  run();
  other_ = board_.open(kOther);
  std::uint64_t n = 0;
  // Even a release of 0 scans is refused: the process is checked, not the amount.
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, &n, 0, other_), korva::ApiNotOwner);
  // The request layer refuses before the context is reached.
  EXPECT_TRUE(
      board_.trace.has("ioctl: KORVA_SYNC_BUFFER_SET_FREE_SAMPLES: the board's contexts are owned by process 1"));
  for (std::uint32_t code : {korva::KORVA_SYNC_DMA_PARTIAL_CLOSE, korva::KORVA_SYNC_DMA_CLEAR_OVERFLOW,
                             korva::KORVA_SYNC_DMA_INJECT_HW_OVERFLOW, korva::KORVA_SYNC_DMA_START})
    EXPECT_EQ(op(code, 0, other_), korva::ApiNotOwner) << korva::ioctl_name(code);
  EXPECT_EQ(send(other_, korva::KORVA_SYNC_DMA_BUFFER_INIT, params(ring(), 4, 4, 4)), korva::ApiNotOwner);
  // Queries are anyone's.
  EXPECT_EQ(count(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, &n, 0, other_), korva::ApiSuccess);
  // None of the refused requests above has touched the running session.
  EXPECT_EQ(context()->state, korva::SYNC_RUNNING);

  kos::File* second = board_.open(kOwner);
  // The owner still has file_ open, so the context keeps its session; it is the process that owns
  // it, not a single handle.
  board_.close(second);  // not the owner's last handle
  EXPECT_EQ(context()->state, korva::SYNC_RUNNING);
  // Now the owner has no handle left. The session is stopped, its transfer ended and the ownership
  // dropped, all without a stop request.
  board_.close(file_);
  file_ = nullptr;
  EXPECT_EQ(context()->state, korva::SYNC_INIT);
  EXPECT_FALSE(context()->owner.owned);
  EXPECT_EQ(board_.sync_channels[0].calls.back(), "stop_session");
  EXPECT_FALSE(board_.sync_channels[0].busy);
  // The freed context takes a whole new configuration and start from the process that was refused
  // before.
  run(other_);
  EXPECT_EQ(context()->owner.owner.load(), kOther);
  // TearDown closes file_, which was set to null above, so it gets a handle again.
  file_ = board_.open(kOwner);
}

}  // namespace
