// The roller's states and answers, and the strategy base's transfer set-up
// against a fake DMA channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "korva/korva_roller.h"
#include "sample_fakes.h"

namespace {

using korva_test::FakeChannel;
using korva_test::FakeUser;
using korva_test::LockedBuffer;

// A strategy of the base alone: start binds and sets up one transfer of
// `first` bytes, stop finishes an open transfer and unbinds.
struct BaseStrategy {
  // of() casts a pointer to base back to the whole BaseStrategy, so base must remain the first
  // member.
  korva::t_dma_strategy base;
  korva::t_dma_completion completion;
  FakeChannel* channel = nullptr;
  // With 0, starting a session sets up no transfer, which leaves the ring untouched for tests that
  // make their own.
  std::uint64_t first = 0;
  std::vector<std::string> calls;
};
BaseStrategy* of(korva::t_dma_strategy* s) { return reinterpret_cast<BaseStrategy*>(s); }

// No call may go through this table, as its entries are null. The tests end a transfer by calling
// finish_transfer themselves.
const korva::t_dma_completion_ops kCompletionOps = {nullptr, nullptr, nullptr, nullptr};
const korva::t_dma_strategy_ops kStrategyOps = {
    nullptr,
    nullptr,
    [](korva::t_dma_strategy* s, std::uint64_t token, korva::t_mem* memory, korva::t_ringbuf* ring, std::uint64_t spb,
       std::uint64_t size) {
      BaseStrategy* b = of(s);
      b->calls.push_back("start_session");
      // Binding comes first, because the set-up below works on the ring and channel of the bound
      // session.
      korva::t_dma_strategy_bind(s, token, memory, ring, spb, size, &b->channel->channel, &b->completion);
      if (b->first) korva::t_dma_strategy_setup_transfer(s, b->first, &b->channel->channel);
    },
    [](korva::t_dma_strategy* s) {
      BaseStrategy* b = of(s);
      b->calls.push_back("stop_session");
      // Finishing without an open reservation is fatal, hence the question first. It also has to
      // happen before the unbind, while the strategy still has its ring and channel.
      if (korva::t_dma_strategy_transfer_open(s)) korva::t_dma_strategy_finish_transfer(s, &b->channel->channel);
      korva::t_dma_strategy_unbind(s, &b->channel->channel);
    },
    [](korva::t_dma_strategy* s, std::uint64_t bytes) {
      of(s)->calls.push_back("commit_write " + std::to_string(bytes));
    },
    [](korva::t_dma_strategy* s) { return &of(s)->channel->channel; },
    nullptr,
};

class Roller : public testing::Test {
 protected:
  void SetUp() override {
    strategy_.channel = &channel_;
    strategy_.completion.ops = &kCompletionOps;
    // The strategy is initialised before the roller, which receives a pointer to it. The
    // completion gets its table before any session can bind it to the channel.
    korva::t_dma_strategy_init(&strategy_.base, &kStrategyOps, "strat:test", &log_);
    korva::t_roller_init(&roller_, &user_.user, &strategy_.base, nullptr, &log_);
  }
  void TearDown() override {
    // Destroying a roller that is not in the init state is fatal, so a session that a test left
    // running or overflowed is stopped first.
    if (roller_.state != korva::ROLLER_INIT) korva::t_roller_stop_session(&roller_);
    korva::t_roller_destroy(&roller_);
  }
  // The token names the session: a later overflow report counts only if it carries the same one.
  // The final 0 is the sample size, which turns off rounding to whole samples.
  bool start(std::uint64_t token = 7) { return korva::t_roller_start_session(&roller_, token, &buffer_.mem, 1, 0); }
  korva::t_setup_answer setup(std::uint64_t bytes) {
    return korva::t_dma_strategy_setup_transfer(&strategy_.base, bytes, &channel_.channel);
  }

  kos::FatalTrap trap_;
  korva_test::TraceLines trace_;
  korva::t_log log_;
  LockedBuffer buffer_{4096};
  FakeChannel channel_;
  FakeUser user_;
  BaseStrategy strategy_;
  korva::t_roller roller_;
};

// SetUp sets no direction, so the roller is device to host. The direction is checked before the
// state: init, running and overflow all give the same answer, and the strategy is never told of a
// commit.
TEST_F(Roller, CommitOnADeviceToHostRollerIs808InEveryState) {
  EXPECT_EQ(korva::t_roller_commit(&roller_, 4), korva::ApiInvalidDMADirection);
  ASSERT_TRUE(start());
  EXPECT_EQ(korva::t_roller_commit(&roller_, 4), korva::ApiInvalidDMADirection);
  korva::t_roller_overflow(&roller_, 7);
  EXPECT_EQ(korva::t_roller_commit(&roller_, 4), korva::ApiInvalidDMADirection);
  EXPECT_TRUE(strategy_.calls.end() ==
              std::find(strategy_.calls.begin(), strategy_.calls.end(), std::string("commit_write 4")));
}

TEST_F(Roller, ConsumeAndQueriesFollowTheState) {
  // Starting from 9 shows that the query really writes the overflow flag, even when it has nothing
  // to report.
  std::uint32_t overflow = 9;
  EXPECT_EQ(korva::t_roller_consume(&roller_, 4), korva::ApiFixmeError);
  EXPECT_TRUE(trace_.has("roller: consume: bad state: init"));
  EXPECT_EQ(korva::t_roller_available(&roller_, &overflow), 0u);
  EXPECT_EQ(overflow, 0u);

  ASSERT_TRUE(start());
  EXPECT_EQ(channel_.token, 7u);
  EXPECT_EQ(korva::t_roller_free(&roller_, &overflow), 4096u);
  // A second start is refused with a trace line and leaves the running session as it was. The
  // token in use is still 7, as the overflow further down confirms.
  EXPECT_FALSE(start(8));
  EXPECT_TRUE(trace_.has("roller: start_session: bad state: running"));
  EXPECT_EQ(korva::t_roller_consume(&roller_, 4), korva::ApiMemoryError);
  EXPECT_TRUE(trace_.has("roller: cannot consume 4 bytes"));
  // Data is put straight into the ring because commit is refused in this direction. Consuming 24
  // of the 64 bytes leaves the 40 seen below.
  ASSERT_TRUE(korva::t_ringbuf_commit_write(&roller_.ring, 64));  // as a DMA would
  EXPECT_EQ(korva::t_roller_available(&roller_, &overflow), 64u);
  EXPECT_EQ(korva::t_roller_consume(&roller_, 24), korva::ApiSuccess);
  EXPECT_EQ(korva::t_roller_available(&roller_, &overflow), 40u);

  korva::t_roller_overflow(&roller_, 7);
  EXPECT_TRUE(trace_.has("roller (running): overflow"));
  EXPECT_EQ(roller_.state, korva::ROLLER_BUFFER_OVERFLOW);
  EXPECT_EQ(user_.overflows, 1);
  // The 40 unread bytes are no longer offered after an overflow. The query answers 0 and sets the
  // flag, so a reader can tell this from a ring that is merely empty.
  EXPECT_EQ(korva::t_roller_available(&roller_, &overflow), 0u);
  EXPECT_EQ(overflow, 1u);
  EXPECT_EQ(korva::t_roller_consume(&roller_, 4), korva::ApiOverwrite);
  EXPECT_TRUE(trace_.has("roller: consume: overflow state: buffer-overflow"));
  // The strategy was stopped and unbound by the overflow, not again by the
  // stop.
  korva::t_roller_stop_session(&roller_);
  EXPECT_EQ(std::count(strategy_.calls.begin(), strategy_.calls.end(), std::string("stop_session")), 1);
  EXPECT_EQ(roller_.state, korva::ROLLER_INIT);
  EXPECT_EQ(roller_.memory, nullptr);
  EXPECT_EQ(roller_.session_token, 0u);
  // The new session takes another token and starts with an empty ring and a cleared overflow flag.
  ASSERT_TRUE(start(8));  // a fresh session after the stop
  EXPECT_EQ(korva::t_roller_available(&roller_, &overflow), 0u);
  EXPECT_EQ(overflow, 0u);
}

TEST_F(Roller, AnOverflowOfAStoppedOrOtherSessionChangesNothing) {
  // Three reports that must be ignored: one before any session, one with a token that is not the
  // running one, and one with the right token after the stop. None of them reaches the user, whose
  // counter stays at 0.
  korva::t_roller_overflow(&roller_, 7);
  EXPECT_EQ(roller_.state, korva::ROLLER_INIT);
  ASSERT_TRUE(start(7));
  korva::t_roller_overflow(&roller_, 6);
  EXPECT_EQ(roller_.state, korva::ROLLER_RUNNING);
  korva::t_roller_stop_session(&roller_);
  korva::t_roller_overflow(&roller_, 7);
  EXPECT_EQ(roller_.state, korva::ROLLER_INIT);
  EXPECT_EQ(user_.overflows, 0);
  korva::t_roller_stop_session(&roller_);
  EXPECT_TRUE(trace_.has("roller: stop_session: bad state: init"));
}

TEST_F(Roller, AHostToDeviceRollerCommitsAndTellsTheStrategy) {
  // The roller passes the direction on to its strategy. It is set here while no session runs.
  korva::t_roller_set_direction(&roller_, korva::DMA_HOST_TO_DEVICE);
  EXPECT_EQ(strategy_.base.direction, korva::DMA_HOST_TO_DEVICE);
  EXPECT_EQ(korva::t_roller_commit(&roller_, 8), korva::ApiFixmeError);
  EXPECT_TRUE(trace_.has("roller: commit: bad state: init"));
  ASSERT_TRUE(start());
  EXPECT_EQ(korva::t_roller_consume(&roller_, 8), korva::ApiInvalidDMADirection);
  EXPECT_EQ(korva::t_roller_commit(&roller_, 8), korva::ApiSuccess);
  EXPECT_EQ(strategy_.calls.back(), "commit_write 8");
  // 8 bytes are already held, so only 4088 of the 4096 are free.
  EXPECT_EQ(korva::t_roller_commit(&roller_, 4096), korva::ApiMemoryError);
  EXPECT_TRUE(trace_.has("roller: cannot commit 4096 bytes"));
  // The same call serves both directions. For a host-to-device roller it is logged as an
  // underflow, but later commits are still answered with ApiOverwrite.
  korva::t_roller_overflow(&roller_, 7);
  EXPECT_TRUE(trace_.has("roller (running): underflow"));
  EXPECT_EQ(korva::t_roller_commit(&roller_, 8), korva::ApiOverwrite);
}

TEST_F(Roller, ARunningSessionOrAZeroTokenAtStartIsFatal) {
  try {
    start(0);
    ADD_FAILURE() << "no fatal error";
  } catch (const kos::FatalError& e) {
    EXPECT_EQ(e.code, korva::FATAL_ROLLER_SESSION);
  }
  // The refused token 0 did no lasting harm to the roller, as an ordinary start still works. That
  // session then makes the destroy fatal, and TearDown stops it properly.
  ASSERT_TRUE(start(7));
  try {
    korva::t_roller_destroy(&roller_);
    ADD_FAILURE() << "no fatal error";
  } catch (const kos::FatalError& e) {
    EXPECT_EQ(e.code, korva::FATAL_ROLLER_NOT_IDLE);
  }
}

// The transfer set-up: how much of a wish the ring's contiguous room and
// the sample size allow, and what is reserved.
TEST_F(Roller, SetupTransferReservesWholeSamplesOfTheContiguousRoom) {
  // The wish is cut to the contiguous room and then to whole samples: 4096 bytes hold 170 samples
  // of 24, which is 4080. With 16 bytes left not one sample fits, and the answer is empty, not
  // overflow. A sample size of 10 gives 4090, which the ring refuses because it is no multiple of
  // 4, and that refusal does count as an overflow.
  struct Case {
    const char* what;
    std::uint64_t r, w;
    std::uint32_t last_was_write;
    std::uint64_t want, sample_size;
    korva::t_setup_answer answer;
    std::uint64_t offset, reserved;
    const char* line;
  } cases[] = {
      {"room restricts, whole samples", 0, 0, 0, 10000, 24, korva::SETUP_STARTED, 0, 4080,
       "strat:test: setup_transfer: restricted by available space: 4096"},
      {"the wish fits", 0, 0, 0, 480, 24, korva::SETUP_STARTED, 0, 480,
       "strat:test: setup_transfer: reserving 480 bytes for DMA"},
      {"no rounding without a sample size", 0, 100, 1, 10000, 0, korva::SETUP_STARTED, 100, 3996,
       "strat:test: setup_transfer: reserving 3996 bytes for DMA"},
      {"room below one sample", 0, 4080, 1, 10000, 24, korva::SETUP_EMPTY, 0, 0,
       "strat:test: setup_transfer: not setting up empty transfer"},
      {"full ring", 0, 0, 1, 240, 24, korva::SETUP_OVERFLOW, 0, 0,
       "strat:test: setup_transfer: OVERFLOW: no space available in ringbuffer"},
      {"a sample size that is no multiple of 4", 0, 0, 0, 10000, 10, korva::SETUP_OVERFLOW, 0, 0,
       "strat:test: setup_transfer: OVERFLOW: cannot reserve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace_.lines.clear();
    ASSERT_TRUE(korva::t_roller_start_session(&roller_, 7, &buffer_.mem, 1, c.sample_size));
    // The offsets are placed after the start, once the ring is attached to the session's memory.
    // Since first is 0, no reservation is open at this point.
    roller_.ring.read_pos = c.r;
    roller_.ring.write_pos = c.w;
    roller_.ring.last_was_write = c.last_was_write;
    // Starting the session has already logged a call on the channel. Dropping it lets the checks
    // count only what the set-up does.
    channel_.calls.clear();
    EXPECT_EQ(setup(c.want), c.answer);
    EXPECT_TRUE(trace_.has(c.line));
    EXPECT_EQ(roller_.ring.reserved, c.reserved);
    if (c.answer == korva::SETUP_STARTED) {
      ASSERT_EQ(channel_.calls.size(), 1u);
      EXPECT_EQ(channel_.calls[0], "start_dma " + std::to_string(c.offset) + "+" + std::to_string(c.reserved));
    } else {
      EXPECT_TRUE(channel_.calls.empty());
    }
    // Each row needs its own session. For the rows that started a transfer, the stop also finishes
    // it, so no reservation is carried into the next row.
    korva::t_roller_stop_session(&roller_);
  }
}

TEST_F(Roller, FinishTransferStopsTheChannelAndCommitsTheReservation) {
  // 1000 bytes hold 41 whole samples of 24, which is 984. Those bytes stay unavailable until the
  // transfer is finished.
  strategy_.first = 1000;
  ASSERT_TRUE(korva::t_roller_start_session(&roller_, 7, &buffer_.mem, 1, 24));
  EXPECT_EQ(channel_.calls, (std::vector<std::string>{"start_session", "start_dma 0+984"}));
  std::uint32_t overflow = 0;
  EXPECT_EQ(korva::t_roller_available(&roller_, &overflow), 0u);
  korva::t_dma_strategy_finish_transfer(&strategy_.base, &channel_.channel);
  EXPECT_EQ(channel_.calls.back(), "stop_dma");
  EXPECT_EQ(korva::t_roller_available(&roller_, &overflow), 984u);
  EXPECT_FALSE(korva::t_dma_strategy_transfer_open(&strategy_.base));
  // The first finish closed the reservation, so there is nothing left for a second one to commit.
  try {
    korva::t_dma_strategy_finish_transfer(&strategy_.base, &channel_.channel);
    ADD_FAILURE() << "no fatal error";
  } catch (const kos::FatalError& e) {
    EXPECT_EQ(e.code, korva::FATAL_STRATEGY_NO_RESERVATION);
  }
}

TEST_F(Roller, BindingToAChannelThatHasAUserIsFatal) {
  korva::t_dma_completion other;
  // Any user that is not null makes the bind fatal, so a completion that was never set up is
  // enough here.
  channel_.channel.user = &other;
  try {
    start();
    ADD_FAILURE() << "no fatal error";
  } catch (const kos::FatalError& e) {
    EXPECT_EQ(e.code, korva::FATAL_CHANNEL_HAS_USER);
  }
  // The fatal error left the roller's lock held where it struck.
  roller_.lock.release();
  // The start broke off half way, so its traces are removed by hand. With the state back at init,
  // TearDown skips the stop and can destroy the roller. Clearing the user also keeps the channel
  // from pointing at a local variable that is about to vanish.
  channel_.channel.user = nullptr;
  roller_.state = korva::ROLLER_INIT;
  roller_.session_token = 0;
  korva::t_ringbuf_reset(&roller_.ring);
}

}  // namespace
