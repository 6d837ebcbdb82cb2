// Files of several processes opened and closed on their own threads while
// their requests run: the handle counts per process, the board's open
// count, the owner records and the I2C bus owner stay consistent. A reader
// waiting for samples while another thread stops its context, and a
// reader waiting for frames while another thread stops the frame context or
// its owner goes; the poll timer racing the sessions it serves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_async_dma.h"
#include "korva/korva_common.h"
#include "korva/korva_results.h"
#include "korva/korva_sync_dma.h"
#include "korva/timer_poll_strategy.h"
#include "korva_test/progress_gate.h"
#include "kos/clock.h"
#include "plat/memory.h"

namespace {

using korva_test::BoardFixture;

struct Context {
  korva::t_owner owner;
  kos::WaitLock lock;  // the context's lock, taken around the claim
  int gone = 0;        // changed under the registry's lock by owner_gone
};

TEST(KorvaThreads, ProcessesComeAndGoWhileRequestsRun) {
  BoardFixture board;
  board.start();
  constexpr int kProcesses = 4, kRounds = 50;
  static const korva::t_owner_ops ops = {nullptr, nullptr, [](korva::t_owner* o) {
                                           reinterpret_cast<Context*>(o)->gone++;
                                           korva::owner_release(o);
                                         }};
  Context contexts[kProcesses];
  for (Context& c : contexts) {
    c.owner.ops = &ops;
    korva::owner_registry_add(&board.context()->owners, &c.owner);
  }
  std::vector<std::thread> threads;
  for (int p = 0; p < kProcesses; ++p) {
    threads.emplace_back([&, p] {
      kos::ProcessScope process(100 + p);
      for (int round = 0; round < kRounds; ++round) {
        kos::File* first = nullptr;
        kos::File* second = nullptr;
        ASSERT_EQ(kos::createFile(board.device(), &first), kos::STATUS_SUCCESS);
        ASSERT_EQ(kos::createFile(board.device(), &second), kos::STATUS_SUCCESS);
        contexts[p].lock.acquire();
        EXPECT_TRUE(korva::owner_claim_or_check(&contexts[p].owner));
        contexts[p].lock.release();
        korva::t_ioctl_data record = BoardFixture::record(5, {0xA0});
        std::size_t returned = 0;
        kos::deviceIoControl(first, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, &record, 32, &record, 32, &returned);
        record = BoardFixture::record(2, {1, 0x0C});
        EXPECT_EQ(kos::deviceIoControl(second, korva::KORVA_BAR_GET, &record, 32, &record, 32, &returned),
                  kos::STATUS_SUCCESS);
        kos::closeFile(first);  // may leave its transfer open: the cleanup frees the bus
        kos::closeFile(second);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (Context& c : contexts) {
    EXPECT_EQ(c.gone, kRounds);
    korva::owner_registry_remove(&board.context()->owners, &c.owner);
  }
  EXPECT_EQ(board.context()->requests.ioctl.board->open_count.load(), 0);
  for (const korva::t_process_handles& h : board.context()->handles) EXPECT_EQ(h.handles, 0u);
  EXPECT_EQ(board.context()->requests.ioctl.i2c->bus_owner, nullptr);
}

}  // namespace

// ---- the sample path

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

// A reader waiting for samples and a control thread that stops the
// session: the stop does not queue behind the wait, and the wait ends.
class WaitingReader : public testing::Test {
 protected:
  // What the board carries beside its BARs.
  virtual void equip() { board_.sync_contexts = 1; }
  void SetUp() override {
    equip();
    board_.start();
    file_ = board_.open(1);
    ring_ = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  }
  void TearDown() override {
    board_.close(file_);
    plat::VirtualFree(ring_, 0, plat::MEM_RELEASE);
  }
  std::uint32_t send(std::uint32_t code, const t_ioctl_data& record) {
    return board_.request(file_, code, record).record.result();
  }
  void run() {
    const auto address = reinterpret_cast<std::uint64_t>(ring_);
    ASSERT_EQ(send(korva::KORVA_SYNC_DMA_BUFFER_INIT,
                   BoardFixture::record(3, {static_cast<std::uint32_t>(address),
                                            static_cast<std::uint32_t>(address >> 32), 16, 16, 16, 0})),
              korva::ApiSuccess);
    ASSERT_EQ(send(korva::KORVA_SYNC_DMA_START, BoardFixture::record(16, {0})), korva::ApiSuccess);
  }
  // Starts a reader in a wait (for samples unless told otherwise); its
  // thread is published for an alert.
  std::future<std::uint32_t> reader(std::thread* thread,
                                    std::uint32_t code = korva::KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES,
                                    std::uint32_t data_type = 4) {
    auto done = std::make_shared<std::promise<std::uint32_t>>();
    std::future<std::uint32_t> result = done->get_future();
    reader_state_ = nullptr;
    *thread = std::thread([this, done, code, data_type] {
      reader_state_ = kos::currentThread();
      done->set_value(send(code, BoardFixture::record(data_type, {0})));
    });
    while (!reader_state_) std::this_thread::yield();
    return result;
  }
  // A result within the time, or a failure that frees a reader still
  // stuck, so the test ends either way.
  std::uint32_t within(std::future<std::uint32_t>& f, const char* what) {
    if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return f.get();
    ADD_FAILURE() << what << " did not return";
    kos::alertThread(reader_state_);
    return f.get();
  }

  BoardFixture board_;
  kos::File* file_ = nullptr;
  void* ring_ = nullptr;
  std::atomic<kos::ThreadState*> reader_state_{nullptr};
};

TEST_F(WaitingReader, ReturnsAtOnceWhenAnotherThreadStopsTheContext) {
  for (std::uint32_t stop : {korva::KORVA_SYNC_DMA_PARTIAL_CLOSE, korva::KORVA_SYNC_FINISH_ACQ_STOP}) {
    for (int round = 0; round < 10; ++round) {
      run();
      std::thread thread;
      std::future<std::uint32_t> waited = reader(&thread);
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));  // before, while or after it sleeps
      std::future<std::uint32_t> stopped =
          std::async(std::launch::async, [&] { return send(stop, BoardFixture::record(16, {0})); });
      EXPECT_EQ(within(stopped, "the stop"), korva::ApiSuccess);
      EXPECT_EQ(within(waited, "the reader"), korva::ApiFixmeError);
      thread.join();
    }
  }
}

TEST_F(WaitingReader, ReturnsWhenItsThreadIsAlertedAndTheSessionGoesOn) {
  run();
  std::thread thread;
  std::future<std::uint32_t> waited = reader(&thread);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  kos::alertThread(reader_state_);
  EXPECT_EQ(within(waited, "the reader"), korva::ApiInterruptedSystemCall);
  thread.join();
  EXPECT_TRUE(board_.trace.has("sync(running): wait interrupted"));
  // The lock went with the interrupted wait: the context still answers.
  EXPECT_EQ(send(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, BoardFixture::record(4, {0})), korva::ApiSuccess);
  // Data wakes the next reader.
  std::future<std::uint32_t> second = reader(&thread);
  board_.sync_channels[0].complete();
  EXPECT_EQ(within(second, "the reader"), korva::ApiSuccess);
  thread.join();
}

// A reader waiting for frames and another thread that stops the session or
// ends its owner: the wait is outside the device's sequential queue, so the
// stop runs, and the stop wakes the reader at once with 772.
class WaitingFrameReader : public WaitingReader {
 protected:
  void equip() override { board_.with_async_context = true; }
  void run_frames() {
    const auto address = reinterpret_cast<std::uint64_t>(ring_);
    ASSERT_EQ(send(korva::KORVA_ASYNC_SET_BACKEND_UART, BoardFixture::record(5, {0})), korva::ApiSuccess);
    ASSERT_EQ(send(korva::KORVA_ASYNC_CONFIGURE_MEMORY,
                   BoardFixture::record(
                       5, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 32, 16, 0})),
              korva::ApiSuccess);
    ASSERT_EQ(send(korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {0})), korva::ApiSuccess);
  }
};

TEST_F(WaitingFrameReader, ReturnsAtOnceWhenTheSessionIsStoppedOrItsOwnerGoes) {
  for (std::uint32_t wait : {korva::KORVA_ASYNC_WAIT_FRAMES, korva::KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF}) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      run_frames();
      std::thread thread;
      std::future<std::uint32_t> waited = reader(&thread, wait, 14);
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));  // before, while or after it sleeps
      const bool owner_ends = round % 2;
      std::future<std::uint32_t> stopped = std::async(std::launch::async, [&] {
        if (!owner_ends) return send(korva::KORVA_ASYNC_DMA_STOP, BoardFixture::record(5, {0}));
        kos::ProcessScope scope(1);
        korva::owner_gone_for_current_process(&board_.context()->owners);
        return static_cast<std::uint32_t>(korva::ApiSuccess);
      });
      EXPECT_EQ(within(stopped, "the stop"), korva::ApiSuccess);
      EXPECT_EQ(within(waited, "the reader"), korva::ApiFixmeError);
      thread.join();
      EXPECT_EQ(board_.context()->async[0]->state, korva::ASYNC_NOTINIT);
    }
  }
}

// An overflow stops the CAN back end from the strategy's work item while
// another thread of the owner starts and stops a channel: both reach the
// shared SPI master and the channel's state only under the context's lock.
TEST_F(WaitingFrameReader, AnOverflowStopsTheCanBackEndBesideChannelRequests) {
  ASSERT_EQ(send(korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {1, 0})), korva::ApiSuccess);
  korva::t_ioctl_data config = BoardFixture::record(13, {0});
  config.bytes[17] = 1;  // loop-back
  ASSERT_EQ(send(korva::KORVA_ASYNC_CAN_CONFIGURE_CHANNEL, config), korva::ApiSuccess);
  const auto address = reinterpret_cast<std::uint64_t>(ring_);
  const korva::t_ioctl_data memory = BoardFixture::record(
      5, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 32, 16, 0});
  for (int round = 0; round < 10; ++round) {
    ASSERT_EQ(send(korva::KORVA_ASYNC_CONFIGURE_MEMORY, memory), korva::ApiSuccess);
    ASSERT_EQ(send(korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {0})), korva::ApiSuccess);
    std::thread requests([this] {
      for (int i = 0; i < 10; ++i) {
        send(korva::KORVA_ASYNC_CAN_START_CHANNEL, BoardFixture::record(5, {0, 0}));
        send(korva::KORVA_ASYNC_CAN_STOP_CHANNEL, BoardFixture::record(5, {0, 0}));
      }
    });
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 4)));
    korva::t_dma_completion* user = board_.async_channel.channel.user;
    ASSERT_NE(user, nullptr);
    user->ops->buffer_overflow(user, board_.async_channel.token);
    requests.join();
    EXPECT_EQ(send(korva::KORVA_ASYNC_POLL_FRAMES, BoardFixture::record(14, {0})), korva::ApiOverwrite);
    EXPECT_EQ(send(korva::KORVA_ASYNC_DMA_STOP, BoardFixture::record(5, {0})), korva::ApiSuccess);
  }
}

// The poll strategy's timer (on the thread that moves the clock), its
// work item (on the device's interrupt thread) and session starts and
// stops (on the test's thread), all at once.
class RaceChannel {
 public:
  RaceChannel();
  korva::t_dma_channel channel;
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<int> transfers{0};
  std::atomic<bool> busy{false};
};

RaceChannel* race(korva::t_dma_channel* c) { return reinterpret_cast<RaceChannel*>(c); }

const korva::t_dma_channel_ops kRaceOps = {
    nullptr,
    nullptr,
    [](korva::t_dma_channel* c) { return race(c)->bytes.load(); },
    [](korva::t_dma_channel*, std::uint64_t, std::uint64_t, std::uint64_t) {},
    [](korva::t_dma_channel*) {},
    [](korva::t_dma_channel* c, korva::t_mem*, const korva::t_ring_chunks*) {
      ++race(c)->transfers;
      race(c)->busy = true;
    },
    [](korva::t_dma_channel* c) { race(c)->busy = false; },
    [](korva::t_dma_channel* c) -> std::uint32_t { return race(c)->busy; },
    [](korva::t_dma_channel*) {},
    [](korva::t_dma_channel*) -> std::uint64_t { return 0; },
    [](korva::t_dma_channel*) -> std::uint64_t { return 0; },
};

RaceChannel::RaceChannel() { channel.ops = &kRaceOps; }

TEST(KorvaThreads, PollTimerWorkAndSessionsRaceWithoutHarm) {
  BoardFixture board;
  ASSERT_TRUE(board.add());
  korva::KORVA_DEVICE_OBJECT object;
  object.device = board.device();
  korva::t_log log;
  korva_test::LockedBuffer ring(4096);
  korva_test::FakeUser user;
  RaceChannel channel;
  channel.bytes = 64;
  korva::t_dma_strategy* strategy = korva::timer_poll_strategy_new("async", &channel.channel, 1, &object, &log);
  korva::t_roller roller;
  korva::t_roller_init(&roller, &user.user, strategy, &object, &log);
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done) board.clock.advanceUs(1000);
  });
  for (std::uint64_t token = 1; token <= 200; ++token) {
    // Every other session finds the board empty and polls.
    channel.bytes = token % 2 ? 0 : 64;
    ASSERT_TRUE(korva::t_roller_start_session(&roller, token, &ring.mem, 1, 16));
    std::this_thread::yield();
    if (token % 3 == 0 && channel.busy) channel.channel.user->ops->dma_completed(channel.channel.user, token);
    korva::t_roller_stop_session(&roller);
  }
  done = true;
  clock.join();
  kos::waitInterruptsHandled(board.device());
  EXPECT_FALSE(channel.busy);
  EXPECT_GT(channel.transfers.load(), 0);
  korva::t_roller_destroy(&roller);
  strategy->ops->release_check(strategy);
  strategy->ops->del(strategy);
}

// Holds a timer wait of the diagnostics until the reader answered one more
// read than when the timer was armed. Armed (due at once) just before its
// process sends a timer wait, it is the earliest timer when a waiter fires
// the pending timers (waits under the manual clock move it themselves), so
// no timer wait ends unless a read is answered beside a pending wait.
class ReadTimer {
 public:
  explicit ReadTimer(korva_test::ProgressGate& reads) : reads_(reads) {}
  void arm() {
    mark_ = reads_.count();
    timer_.start(0);
  }

 private:
  // On the waiter's thread, inside its wait.
  static void fired(void* context) {
    auto* t = static_cast<ReadTimer*>(context);
    t->reads_.pass(t->mark_);
  }
  korva_test::ProgressGate& reads_;
  std::atomic<std::uint64_t> mark_{0};
  kos::Timer timer_{&ReadTimer::fired, this};
};

// Two processes send timer and busy-wait diagnostics back to back while a
// third reads a register: the waits run beside the control queue, one at
// a time (the device has one timer), each ends once its time passed, and
// the reads are answered meanwhile (each timer wait is held until one is).
TEST(KorvaThreads, DiagnosticWaitsOfTwoProcessesRunOneAtATimeBesideOtherRequests) {
  BoardFixture board;
  board.start();
  constexpr int kWaits = 200;
  std::atomic<int> waiting{2};
  korva_test::ProgressGate reads;
  ReadTimer timers[2] = {ReadTimer(reads), ReadTimer(reads)};
  const auto send = [](kos::File* file, std::uint32_t code, korva::t_ioctl_data record) {
    std::size_t returned = 0;
    EXPECT_EQ(kos::deviceIoControl(file, code, &record, 32, &record, 32, &returned), kos::STATUS_SUCCESS);
    return record.result();
  };
  std::vector<std::thread> threads;
  for (int p = 0; p < 2; ++p) {
    threads.emplace_back([&, p] {
      kos::ProcessScope process(200 + p);
      kos::File* file = nullptr;
      ASSERT_EQ(kos::createFile(board.device(), &file), kos::STATUS_SUCCESS);
      for (int i = 0; i < kWaits; ++i) {
        const bool timer = (i + p) % 2 == 0;
        if (timer) timers[p].arm();
        EXPECT_EQ(send(file, timer ? korva::KORVA_OS_TEST_WAIT_FOR_TIMER : korva::KORVA_OS_TEST_UDELAY,
                       BoardFixture::record(5, {timer ? 1u : 100u})),
                  korva::ApiSuccess)
            << p << " " << i;
      }
      kos::closeFile(file);
      --waiting;
    });
  }
  threads.emplace_back([&] {
    kos::ProcessScope process(300);
    kos::File* file = nullptr;
    ASSERT_EQ(kos::createFile(board.device(), &file), kos::STATUS_SUCCESS);
    while (waiting > 0) {
      EXPECT_EQ(send(file, korva::KORVA_BAR_GET, BoardFixture::record(2, {1, 0x7C})), korva::ApiSuccess);
      reads.advance();
    }
    kos::closeFile(file);
  });
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(reads.stuck()) << "a timer wait saw no read answered beside it in "
                              << korva_test::ProgressGate::kTimeout.count() << " s";
  EXPECT_GT(reads.count(), 0u);
}

// Requests of several threads that answer lines of the same kinds at once
// (the numbers differ): each line is written once or counted, never lost,
// whichever thread comes first.
TEST(KorvaThreads, RepeatedLinesOfRequestsOnSeveralThreadsAreEachWrittenOrCounted) {
  kos::ManualClock clock;
  korva_test::TraceLines trace;
  korva::t_repeats repeats;
  const korva::t_log log{7};
  constexpr int kThreads = 4, kLines = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const korva::t_request_lines lines(&repeats, 0x2220FC);
      for (int i = 0; i < kLines; ++i) {
        korva::log_error(&log, "ioctl: refused for process %d", i % 2);
        korva::log_error(&log, "ioctl: thread %d's own line", t);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  korva::repeats_report(&repeats, &log);
  const auto answers = [&](const std::string& text) {
    std::uint64_t n = 0;
    for (const std::string& line : trace.lines) {
      if (line.rfind(text, 0) != 0) continue;
      const std::size_t at = line.find(" (repeated ");
      n += at == std::string::npos ? 1 : std::stoull(line.substr(at + 11));
    }
    return n;
  };
  EXPECT_EQ(answers("ioctl: refused for process "), std::uint64_t{kThreads} * kLines);
  EXPECT_EQ(answers("ioctl: thread "), std::uint64_t{kThreads} * kLines);
  // The manual clock never reaches a second: each kind's line and its one
  // count.
  EXPECT_EQ(trace.lines.size(), 4u);
}

}  // namespace
