// The legacy stream and timer-poll strategies between a real roller and a
// fake DMA channel, and the poll timer's token races, on the manual clock.
// Work items run on the device's interrupt thread; a gate item queued
// first holds them back where a test needs something to happen while one
// is queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_fatal.h"
#include "korva/korva_poll_timer.h"
#include "korva/korva_results.h"
#include "korva/korva_roller.h"
#include "korva/leg_stream_strategy.h"
#include "korva/timer_poll_strategy.h"
#include "sample_fakes.h"

namespace {

using korva_test::FakeChannel;
using korva_test::FakeUser;
using korva_test::LockedBuffer;

// Drives the strategies by hand and checks what they ask of the channel and tell the user. A test
// installs a strategy with use, starts a session with start, and then moves things on by
// completing transfers on the fake channel or by advancing the manual clock; settle waits until
// the work items queued by the timer have run. Results are read from the channel's call list, the
// trace lines, the user's counters and the roller's state. The poll timer tests at the end use the
// same board but drive a timer pair without a strategy.
long count_of(const std::vector<std::string>& v, const std::string& s) { return std::count(v.begin(), v.end(), s); }

// Holds the device's work items back until opened.
class Gate {
 public:
  // The work item keeps a pointer to this gate, so a closed gate must be opened and the items
  // settled before it goes out of scope.
  explicit Gate(kos::Device* device) {
    kos::createWorkItem(device, {[](kos::WorkItem* w) { static_cast<Gate*>(kos::workItemContext(w))->wait(); }, this},
                        &item_);
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      // Cleared before the item is queued; otherwise the interrupt thread could find the gate
      // still open and run straight past it.
      open_ = false;
    }
    // The item blocks the interrupt thread in wait, and items queued after it stay behind it.
    // Waiting for the interrupts with the gate closed would therefore not return.
    kos::workItemEnqueue(item_);
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so an open that comes before the item runs is not
    // lost.
    changed_.wait(lock, [&] { return open_; });
  }
  kos::WorkItem* item_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
};

class Strategies : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board_.add());
    object_.device = board_.device();
    object_.number = 0;
  }
  // The order matters: the session is stopped first, because release_check is fatal while one is
  // bound, and queued work items must have run before the roller and the strategy they use are
  // gone. An overflowed roller is not in ROLLER_INIT either and is stopped as well.
  void TearDown() override {
    if (!strategy_) return;
    if (roller_.state != korva::ROLLER_INIT) korva::t_roller_stop_session(&roller_);
    kos::waitInterruptsHandled(board_.device());
    korva::t_roller_destroy(&roller_);
    strategy_->ops->release_check(strategy_);
    strategy_->ops->del(strategy_);
  }
  // The fixture takes the strategy over and deletes it in TearDown, so a test calls this once.
  void use(korva::t_dma_strategy* strategy) {
    strategy_ = strategy;
    korva::t_roller_init(&roller_, &user_.user, strategy_, &object_, &log_);
  }
  // The ring's size is taken from ring_.mem here, so a test that wants a smaller ring sets
  // locked_length before it starts.
  bool start(std::uint64_t samples_per_block, std::uint64_t sample_size, std::uint64_t token = 5) {
    return korva::t_roller_start_session(&roller_, token, &ring_.mem, samples_per_block, sample_size);
  }
  void settle() { kos::waitInterruptsHandled(board_.device()); }
  // The overflow flag is dropped; tests look at the roller's state or the user's count for that.
  std::uint64_t available() {
    std::uint32_t overflow = 0;
    return korva::t_roller_available(&roller_, &overflow);
  }

  korva_test::BoardFixture board_;
  korva::KORVA_DEVICE_OBJECT object_;
  korva::t_log log_;
  LockedBuffer ring_{4096};
  FakeChannel channel_;
  FakeUser user_;
  korva::t_roller roller_;
  korva::t_dma_strategy* strategy_ = nullptr;
};

TEST_F(Strategies, LegStreamKeepsOneBlockInFlightUntilTheRingIsFull) {
  ring_.mem.locked_length = 4 * 240;  // 4 blocks of 10 samples of 24 bytes
  use(korva::leg_stream_strategy_new("sync", &channel_.channel, &log_));
  ASSERT_TRUE(start(10, 24));
  EXPECT_EQ(channel_.calls, (std::vector<std::string>{"start_session", "start_dma 0+240"}));
  EXPECT_EQ(channel_.samples_per_block, 10u);
  EXPECT_EQ(channel_.token, 5u);

  // Taken from the channel while the strategy is bound, to call it with a token of the test's
  // choice; the fake's own complete passes the token of the current session.
  korva::t_dma_completion* completion = channel_.channel.user;
  completion->ops->dma_completed(completion, 4);  // another session's: ignored
  EXPECT_EQ(channel_.calls.size(), 2u);
  // Block 0 is in flight from the start. Completing it makes 240 bytes available and starts the
  // next at 240, and so on: after three rounds 720 bytes wait and the last block, 720+240, reaches
  // the ring's end at 960.
  for (int block = 1; block < 4; ++block) {
    channel_.complete();
    EXPECT_EQ(channel_.calls.back(), "start_dma " + std::to_string(block * 240) + "+240");
    EXPECT_EQ(available(), static_cast<std::uint64_t>(block) * 240);
  }
  EXPECT_EQ(user_.data, 3);
  // The reader does not consume: the fourth block fills the ring and no
  // fifth can be set up.
  channel_.complete();
  EXPECT_EQ(count_of(board_.trace.lines,
                     "strat:leg-stream(sync)(running): dma-completed: OVERFLOW (cannot setup next transfer)"),
            1);
  EXPECT_EQ(user_.overflows, 1);
  EXPECT_EQ(roller_.state, korva::ROLLER_BUFFER_OVERFLOW);
  EXPECT_EQ(channel_.channel.user, nullptr);  // unbound by the roller's detach
  EXPECT_EQ(count_of(channel_.calls, "stop_session"), 1);
  channel_.complete();  // late: nobody listens
  EXPECT_EQ(user_.overflows, 1);
}

TEST_F(Strategies, LegStreamEndsTheSessionOnAHardwareOverflowAndOnStop) {
  use(korva::leg_stream_strategy_new("sync", &channel_.channel, &log_));
  ASSERT_TRUE(start(10, 24));
  korva::t_dma_completion* completion = channel_.channel.user;
  completion->ops->buffer_overflow(completion, 9);  // another session's
  EXPECT_FALSE(board_.trace.has("strat:leg-stream(sync)(running): HARDWARE BUFFER OVERFLOW!"));
  // The session is still bound to the channel, and a strategy must not be released in that state.
  EXPECT_THROW(strategy_->ops->release_check(strategy_), kos::FatalError);
  // The fake passes its stored token, 5, and reports only because a transfer is in flight; this
  // time the strategy takes it as its own.
  channel_.report_overflow();
  EXPECT_TRUE(board_.trace.has("strat:leg-stream(sync)(running): HARDWARE BUFFER OVERFLOW!"));
  EXPECT_EQ(user_.overflows, 1);
  EXPECT_EQ(channel_.calls.back(), "stop_session");
  EXPECT_FALSE(channel_.busy);  // the transfer in flight was stopped

  // An overflow ends the transfers but leaves the roller in its overflow state; the stop makes it
  // ready for the session with token 6.
  korva::t_roller_stop_session(&roller_);
  ASSERT_TRUE(start(10, 24, 6));
  EXPECT_EQ(channel_.calls.back(), "start_dma 0+240");  // a fresh, empty ring
  korva::t_roller_stop_session(&roller_);
  EXPECT_EQ(channel_.calls.back(), "stop_session");
  EXPECT_FALSE(channel_.busy);
}

TEST_F(Strategies, PollOnAnEmptyBoardPollsWithoutATransfer) {
  use(korva::timer_poll_strategy_new("async", &channel_.channel, korva::POLL_DEFAULT_MS, &object_, &log_));
  ASSERT_TRUE(start(1, 16));
  EXPECT_TRUE(board_.trace.has("strat:poll(async)(idle): start_session: no bytes available, start timer"));
  // Each step is one full poll period of 100 ms. The board has no bytes, so the timer rearms
  // without queuing a work item.
  for (int poll = 0; poll < 3; ++poll) board_.clock.advanceUs(100000);
  settle();
  EXPECT_EQ(count_of(channel_.calls, "bytes_available"), 4);  // the start and three polls
  EXPECT_EQ(std::count_if(channel_.calls.begin(), channel_.calls.end(),
                          [](const std::string& c) { return c.rfind("start_dma", 0) == 0; }),
            0);
  // One microsecond short of the next period, so the count must not move.
  board_.clock.advanceUs(99999);
  EXPECT_EQ(count_of(channel_.calls, "bytes_available"), 4);  // not yet due
}

TEST_F(Strategies, PollMovesWholeSamplesAndPollsAgainForAnIncompleteOne) {
  use(korva::timer_poll_strategy_new("async", &channel_.channel, korva::POLL_DEFAULT_MS, &object_, &log_));
  ASSERT_TRUE(start(1, 16));
  // A sample is 16 bytes, so 10 bytes are enough for the timer to queue the work item but not for
  // a transfer. The work item finds no whole sample and leaves the timer polling, once for each of
  // the two periods.
  channel_.board_bytes = 10;
  for (int poll = 0; poll < 2; ++poll) {
    board_.clock.advanceUs(100000);
    settle();
  }
  EXPECT_EQ(count_of(board_.trace.lines,
                     "strat:poll(async)(polling): start_session: incomplete sample encountered (10 bytes)"),
            2);
  EXPECT_TRUE(board_.trace.has("strat:poll(async)(polling): timer: 10 bytes available, scheduling workitem"));

  // 3072 bytes are 192 whole samples and leave 1024 of the ring's 4096. Of the 2048 bytes found at
  // the completion only 1024 can therefore follow, from offset 3072.
  channel_.board_bytes = 3072;
  board_.clock.advanceUs(100000);
  settle();
  EXPECT_EQ(channel_.calls.back(), "start_dma 0+3072");
  // Whole samples left after a transfer: the next follows at once, and the
  // ring's contiguous room limits it.
  channel_.board_bytes = 2048;
  channel_.complete();
  EXPECT_TRUE(board_.trace.has("strat:poll(async)(transferring): dma-completed: 2048 bytes available, setup transfer"));
  EXPECT_EQ(channel_.calls.back(), "start_dma 3072+1024");
  // The second transfer fills the ring, but with nothing waiting on the board that is no overflow:
  // the strategy goes back to polling.
  channel_.board_bytes = 0;
  channel_.complete();
  EXPECT_TRUE(board_.trace.has("strat:poll(async)(transferring): dma-completed: no bytes available, start timer"));
  EXPECT_EQ(user_.data, 2);
  EXPECT_EQ(available(), 4096u);
  // Leaves 96 bytes unread at the ring's end, while the write position has wrapped to 0 with 4000
  // bytes free before them. The next transfer is thus limited by the 200 bytes on the board, not
  // by the ring.
  ASSERT_EQ(korva::t_roller_consume(&roller_, 4000), korva::ApiSuccess);
  channel_.board_bytes = 200;
  board_.clock.advanceUs(100000);
  settle();
  EXPECT_EQ(channel_.calls.back(), "start_dma 0+192");  // the 12 whole samples of 200 bytes
}

TEST_F(Strategies, PollGoesIdleWithAnOverflowWhenTheRingHasNoRoom) {
  // Room for four samples of 16 bytes, so one transfer fills it.
  ring_.mem.locked_length = 64;
  use(korva::timer_poll_strategy_new("async", &channel_.channel, korva::POLL_DEFAULT_MS, &object_, &log_));
  channel_.board_bytes = 64;
  ASSERT_TRUE(start(1, 16));
  EXPECT_TRUE(board_.trace.has("strat:poll(async)(idle): start_session: 64 bytes available, setup transfer"));
  EXPECT_EQ(channel_.calls.back(), "start_dma 0+64");
  channel_.complete();  // the ring is full, the board still holds 64
  EXPECT_TRUE(board_.trace.has("strat:poll(async)(transferring): dma-completed: cannot setup transfer, going idle"));
  EXPECT_EQ(user_.overflows, 1);
  EXPECT_EQ(roller_.state, korva::ROLLER_BUFFER_OVERFLOW);
}

TEST_F(Strategies, PollStoppedWhileItsWorkItemIsQueuedLeavesItNothingToDo) {
  use(korva::timer_poll_strategy_new("async", &channel_.channel, korva::POLL_DEFAULT_MS, &object_, &log_));
  Gate gate(board_.device());
  ASSERT_TRUE(start(1, 16));
  // Closed only after the session has started, so that what queues behind the gate is the work
  // item of the coming poll.
  gate.close();
  channel_.board_bytes = 4096;
  board_.clock.advanceUs(100000);  // the timer queues the work item behind the gate
  // The stop cancels the polling while the work item is still queued. That item runs only after
  // the session with token 6 has begun, and must see that it belongs to neither a running poll nor
  // this session.
  korva::t_roller_stop_session(&roller_);
  ASSERT_TRUE(start(1, 16, 6));  // the board still holds the bytes: transferring at once
  EXPECT_EQ(channel_.calls.back(), "start_dma 0+4096");
  gate.open();
  settle();
  // The old session's work item neither set up a second transfer nor
  // disturbed the new one.
  EXPECT_EQ(std::count_if(channel_.calls.begin(), channel_.calls.end(),
                          [](const std::string& c) { return c.rfind("start_dma", 0) == 0; }),
            1);
  EXPECT_EQ(channel_.token, 6u);
}

TEST_F(Strategies, PollHardwareOverflowCancelsThePolling) {
  use(korva::timer_poll_strategy_new("async", &channel_.channel, korva::POLL_DEFAULT_MS, &object_, &log_));
  ASSERT_TRUE(start(1, 16));
  korva::t_dma_completion* completion = channel_.channel.user;
  // Called directly with the session's token 5: no transfer is in flight while polling, and the
  // fake's report_overflow says nothing then.
  completion->ops->buffer_overflow(completion, 5);
  EXPECT_TRUE(board_.trace.has("strat:poll(async)(polling): HARDWARE BUFFER OVERFLOW!"));
  EXPECT_EQ(user_.overflows, 1);
  // Counted after the overflow; the 300 ms that follow would bring three more polls if the timer
  // were still armed.
  const long polls = count_of(channel_.calls, "bytes_available");
  board_.clock.advanceUs(300000);
  settle();
  EXPECT_EQ(count_of(channel_.calls, "bytes_available"), polls);  // the timer is off
}

// ---- the poll timer alone

struct PairUser {
  korva::t_poll_timer_user user;
  // What the expiry callback returns; it decides whether the pair queues its work item and whether
  // it goes on polling.
  std::uint32_t answer = korva::POLL_QUEUE_AND_STOP;
  int expired = 0;
  int delivered = 0;
};

// Uses the board, the clock and the work item thread of Strategies but installs no strategy, so
// there is none to release and TearDown deals with the pair alone.
class PollTimer : public Strategies {
 protected:
  void SetUp() override {
    Strategies::SetUp();
    // Static because the user keeps a pointer to the table after SetUp returns.
    static const korva::t_poll_timer_user_ops ops = {
        nullptr, nullptr,
        [](korva::t_poll_timer_user* u) {
          auto* p = static_cast<PairUser*>(u->owner);
          ++p->expired;
          return p->answer;
        },
        [](korva::t_poll_timer_user* u) { ++static_cast<PairUser*>(u->owner)->delivered; }};
    pair_user_.user.ops = &ops;
    pair_user_.user.owner = &pair_user_;
    ASSERT_TRUE(korva::t_poll_timer_init(&pair_, &object_, "async", &pair_user_.user, &log_));
  }
  void TearDown() override {
    // Queued work items run out first. What is still armed or queued is then cancelled with the
    // pair's own token, since any other is fatal.
    settle();
    if (pair_.state == korva::POLL_ARMED) korva::t_poll_timer_cancel(&pair_, pair_.token);
    if (pair_.state == korva::POLL_QUEUED) korva::t_poll_timer_cancel(&pair_, pair_.token);
    korva::t_poll_timer_release(&pair_);
  }
  PairUser pair_user_;
  korva::t_poll_timer pair_;
};

TEST_F(PollTimer, TheWorkItemIsDeliveredOnlyForTheTokenStillArmed) {
  EXPECT_STREQ(pair_.name, "korva0:poll-async");
  Gate gate(board_.device());
  struct Case {
    const char* what;
    std::uint32_t answer;
    // Runs after the timer has expired and before the work item does, which is the window where a
    // cancel or a new arm can overtake the item.
    void (*between)(korva::t_poll_timer*);  // while the work item is held back
    int delivered;
    std::uint32_t state_after;
  } cases[] = {
      {"queued and stopped, nothing between", korva::POLL_QUEUE_AND_STOP, [](korva::t_poll_timer*) {}, 1,
       korva::POLL_IDLE},
      {"cancelled while queued", korva::POLL_QUEUE_AND_STOP,
       [](korva::t_poll_timer* p) { korva::t_poll_timer_cancel(p, 1); }, 0, korva::POLL_IDLE},
      {"cancelled and armed for the next session", korva::POLL_QUEUE_AND_STOP,
       [](korva::t_poll_timer* p) {
         korva::t_poll_timer_cancel(p, 1);
         // The item was queued for token 1 and the pair is now armed for token 2: the item must
         // not be delivered, and the new arming must stay.
         korva::t_poll_timer_arm(p, 100, 2);
       },
       0, korva::POLL_ARMED},
      {"queued and still polling", korva::POLL_QUEUE_AND_KEEP, [](korva::t_poll_timer*) {}, 1, korva::POLL_ARMED},
      {"keep polling", korva::POLL_KEEP, [](korva::t_poll_timer*) {}, 0, korva::POLL_ARMED},
      {"stop", korva::POLL_STOP, [](korva::t_poll_timer*) {}, 0, korva::POLL_IDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the answer and clears the counters but keeps user, whose ops and owner the pair still
    // needs.
    pair_user_ = {pair_user_.user, c.answer, 0, 0};
    korva::t_poll_timer_arm(&pair_, 100, 1);
    gate.close();
    // Exactly one period, so the timer expires once; a queued work item stops behind the gate
    // closed above.
    board_.clock.advanceUs(100000);
    EXPECT_EQ(pair_user_.expired, 1);
    c.between(&pair_);
    gate.open();
    settle();
    EXPECT_EQ(pair_user_.delivered, c.delivered);
    EXPECT_EQ(pair_.state, c.state_after);
    // The next case arms the pair again, and arming one that is already armed is fatal.
    if (pair_.state != korva::POLL_IDLE) korva::t_poll_timer_cancel(&pair_, pair_.token);
    board_.clock.advanceUs(200000);  // a cancelled pair's timer stays quiet
    EXPECT_LE(pair_user_.expired, 1);
  }
}

TEST_F(PollTimer, ArmingTwiceOrCancellingAnotherTokenIsFatal) {
  korva::t_poll_timer_arm(&pair_, 100, 1);
  EXPECT_THROW(korva::t_poll_timer_arm(&pair_, 100, 2), kos::FatalError);
  EXPECT_THROW(korva::t_poll_timer_cancel(&pair_, 2), kos::FatalError);
  // The refused arm and the refused cancel have left the first arming as it was.
  EXPECT_EQ(pair_.token, 1u);
  korva::t_poll_timer_cancel(&pair_, 1);
  // The pair is idle here, so it is the token 0 itself that is refused.
  EXPECT_THROW(korva::t_poll_timer_arm(&pair_, 100, 0), kos::FatalError);
}

}  // namespace
