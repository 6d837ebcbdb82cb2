// A host's read loop on one thread (0x0025 scans waiting, 0x0026 read
// position, 0x0027 free of what it found) while another thread takes the
// board's objects down and makes them again: the driver stopped and
// started, the board closed and opened, or the board reset and armed
// again, 100 times. The polls run without the API lock; each answer is one
// of an acquiring or stopped ring, or what the same export answers for a
// board that is gone or not open. A poll that read a board its objects
// were freed under would crash or show in the AddressSanitizer build. A
// poll that overlapped no change answers from the armed ring: its read
// position lies in it, and the free of what it found succeeds.
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "korva_test/first_fault.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// At 10000 scans/s the ring holds 640 ms: a reader on a loaded machine
// keeps up.
constexpr int32_t kBlockScans = 100;
constexpr int32_t kBlocks = 64;
constexpr int kCycles = 100;

// The codes a ring's polls answer besides success: no ring (the warning or
// the error) and the ring's refusals.
bool ringCode(int result) {
  return result == ERR_NONE || result == WARNING_DMA_NOT_ASSIGNED || result == ERROR_DMA_NOT_ASSIGNED ||
         (result >= ERR_BUFFER_NOT_ASSIGNED && result <= ERR_BUFFER_NO_SPACE_LEFT);
}

struct Polls {
  int waiting = 0;
  int32_t scans = -1;
  int position = 0;
  int64_t at = 0;
  int free = ERR_NONE;
};

// The free hands back what the scans waiting found; `freeAnyway` frees a
// block whatever they answered.
Polls poll(bool freeAnyway = false) {
  Polls polls;
  polls.waiting = api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &polls.scans);
  polls.position = api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &polls.at);
  if (freeAnyway || (polls.waiting == ERR_NONE && polls.scans > 0))
    polls.free = api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, freeAnyway ? kBlockScans : polls.scans);
  return polls;
}

std::string text(const Polls& polls) {
  return "waiting " + std::to_string(polls.waiting) + "/" + std::to_string(polls.scans) + ", position " +
         std::to_string(polls.position) + "/" + std::to_string(polls.at) + ", free " + std::to_string(polls.free);
}

class PollsBesideRestarts : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());  // the cycles are many
    ASSERT_EQ(start().result, 0);
    // What each of the three answers for a board that is not open, and for
    // the board of a stopped driver: the answers of a board that is gone.
    gone_ = poll(true);
    stop();
    stopped_ = poll(true);
    for (const Polls& polls : {gone_, stopped_})
      ASSERT_TRUE(polls.waiting > ERR_NONE && polls.position > ERR_NONE && polls.free > ERR_NONE) << text(polls);
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_NO_FATAL_FAILURE(arm(true));
  }

  // The board opened (unless it is), 10000 scans/s on AI0 and AI1, its
  // ring laid out and the acquisition started, as a host arms it; the
  // ring's bounds published for the reader.
  void arm(bool open) {
    generation_.fetch_add(1);
    if (open) {
      ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    }
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    for (int c = 0; c < 2; ++c) ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", "True"), ERR_NONE);
    ASSERT_LE(buildRingOfBoard0(kBlockScans, kBlocks), ERR_NONE);
    int64_t start = 0, end = 0;
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &start), ERR_NONE);
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_END_POINTER, &end), ERR_NONE);
    ASSERT_LE(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    ringStart_.store(start);
    ringEnd_.store(end);
    acquiringPolls_.store(0);
    generation_.fetch_add(1);
  }

  // A poll that meets the board while it is taken down under a running
  // ring finds its device gone: the board is not available.
  bool goneAnswer(int result, int gone, int stopped) const {
    return result == gone || result == stopped || result == ERR_BOARD_NOT_OPEN || result == ERR_BOARD_NOT_AVAILABLE;
  }

  // Called by a cycle while the board is away: holds it away until the
  // reader met it so once more (or stopped on a fault).
  void awaitReaderMeetsGoneBoard() {
    const int mark = goneAnswers_.load();
    const auto deadline = std::chrono::steady_clock::now() + kMeetTimeout;
    while (goneAnswers_.load() == mark && !faults_.stopped() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    if (goneAnswers_.load() == mark && !faults_.stopped())
      faults_.report("the reader never met the board gone in " + std::to_string(kMeetTimeout.count()) + " s");
  }

  // The reader beside `cycle` run kCycles times; each cycle waits until the
  // reader has seen the board acquire again.
  void race(const std::function<void()>& cycle) {
    korva_test::FirstFault& faults = faults_;
    auto report = [&](const std::string& what) { faults.report(what); };
    std::atomic<int>& goneAnswers = goneAnswers_;
    std::thread reader([&] {
      while (!faults.stopped()) {
        const uint64_t before = generation_.load();
        const int64_t start = ringStart_.load(), end = ringEnd_.load();
        const Polls polls = poll();
        const bool settled = (before & 1) == 0 && generation_.load() == before;
        const bool waitingGone = goneAnswer(polls.waiting, gone_.waiting, stopped_.waiting);
        if (waitingGone) goneAnswers.fetch_add(1);
        if (!waitingGone && (!ringCode(polls.waiting) || polls.scans < 0 || polls.scans > kBlockScans * kBlocks))
          return report("scans waiting: " + text(polls));
        if (!goneAnswer(polls.position, gone_.position, stopped_.position) && !ringCode(polls.position))
          return report("read position: " + text(polls));
        // A free of what the board had before it was armed anew meets a
        // ring that holds less: the device refuses it.
        const bool refusedFree = !settled && polls.free == ERR_INTERNAL_ERROR;
        if (!goneAnswer(polls.free, gone_.free, stopped_.free) && !ringCode(polls.free) && !refusedFree)
          return report("free: " + text(polls));
        if (settled && polls.waiting == ERR_NONE && polls.free != ERR_NONE)
          return report("free of the armed ring: " + text(polls));
        if (settled && polls.position == ERR_NONE && (polls.at < start || polls.at >= end))
          return report("read position outside the armed ring: " + text(polls));
        if (settled && polls.waiting == ERR_NONE) acquiringPolls_.fetch_add(1);
      }
    });
    // Only a hang ends the cycles early: on two cores shared with other
    // test programs a cycle takes up to a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    int cycles = 0;
    for (; cycles < kCycles && !faults.stopped() && std::chrono::steady_clock::now() < deadline; ++cycles) {
      cycle();
      if (::testing::Test::HasFatalFailure()) break;
      while (acquiringPolls_.load() < 3 && !faults.stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    }
    faults.stop();
    reader.join();
    EXPECT_EQ(faults.text(), "");
    EXPECT_EQ(cycles, kCycles);
  }

  static constexpr std::chrono::seconds kMeetTimeout{10};
  korva_test::FirstFault faults_;
  std::atomic<int> goneAnswers_{0};

  Polls gone_, stopped_;
  // Odd while the board is armed anew.
  std::atomic<uint64_t> generation_{0};
  std::atomic<int64_t> ringStart_{0}, ringEnd_{0};
  std::atomic<int> acquiringPolls_{0};
};

TEST_F(PollsBesideRestarts, EveryPollAnswersARingOrAGoneBoardWhileTheDriverStopsAndStarts) {
  race([this] {
    generation_.fetch_add(1);
    ASSERT_EQ(api().DriverDeInit(), ERR_NONE);
    awaitReaderMeetsGoneBoard();
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    generation_.fetch_add(1);
    ASSERT_NO_FATAL_FAILURE(arm(true));
  });
}

TEST_F(PollsBesideRestarts, EveryPollAnswersARingOrAClosedBoardWhileTheBoardIsClosedAndOpenedAgain) {
  // The polls meet the close's gate and wait for it under the lock, which
  // the open that follows may take first: they find the board closed only
  // now and then.
  race([this] {
    generation_.fetch_add(1);
    ASSERT_LE(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
    generation_.fetch_add(1);
    ASSERT_NO_FATAL_FAILURE(arm(true));
  });
}

TEST_F(PollsBesideRestarts, EveryPollAnswersARingOrAGoneBoardWhileTheBoardIsResetAndArmedAgain) {
  // The polls meet the reset's gate and wait for the reset under the lock:
  // they find the board stopped or armed, not gone.
  race([this] {
    generation_.fetch_add(1);
    ASSERT_LE(api().SetParam_i32(0, CMD_RESET_BOARD, 0), ERR_NONE);
    generation_.fetch_add(1);
    ASSERT_NO_FATAL_FAILURE(arm(false));
  });
}

}  // namespace
}  // namespace korva_host
