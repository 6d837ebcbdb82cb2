// The read loop's polls run without the API lock beside configuration
// calls of another thread, at a level that writes nothing of a successful
// call: they keep what they found of their board between two calls under
// the lock, and find it again after each. Two simulated 4130 LV boards:
// board 1 is read block by block while a second reader polls its scans
// and position too, and board 0 is configured over and over.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "DocumentCache.h"
#include "api_configuration.h"
#include "korva_test/first_fault.h"
#include "korva_test/plat_root.h"
#include "simulated_4130_lv.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr int kBoards = 2;
constexpr int32_t kBlockScans = 50;
constexpr int kBlocksRead = 40;

int setText(const std::string& target, const std::string& item, const std::string& value) {
  std::string t = target, i = item, v = value;
  return VeMaSetParamStruct_str(t.data(), i.data(), v.data());
}

// What a poll of ring 0 may answer while its acquisition is stopped, its
// ring rebuilt or started under it: success, no ring yet, or one of the
// ring's refusals.
bool ringAnswer(int result) {
  return result == ERR_NONE || result == ERROR_DMA_NOT_ASSIGNED ||
         (result >= ERR_BUFFER_NOT_ASSIGNED && result <= ERR_BUFFER_NO_SPACE_LEFT);
}

class PollsBesideConfiguration : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    ASSERT_TRUE(korva_test::writeApiConfiguration(
        korva_test::simulated4130LvConfiguration(kBoards, "<Logger><LogLevel>LogOnError</LogLevel></Logger>")));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    // No bus pacing or settle waits: the configuration thread's calls are
    // many and short.
    ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
    ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, -kBoards);
    for (int board = 0; board < kBoards; ++board) ASSERT_NO_FATAL_FAILURE(configure(board));
  }
  void TearDown() override {
    VeMaDriverDeInit();
    korva_test::PlatRootFixture::TearDown();
  }

  static void configure(int board) {
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(layOut(board));
  }
  // The acquisition's settings and the rings of an open board.
  static void layOut(int board) {
    const std::string target = "BoardId" + std::to_string(board);
    ASSERT_EQ(setText(target + "/AcqProp", "SampleRate", "20000"), ERR_NONE);
    for (int c = 0; c < 8; ++c)
      ASSERT_EQ(setText(target + "/AI" + std::to_string(c), "Used", c < 2 ? "True" : "False"), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, kBlockScans), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, 64), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    ASSERT_LE(VeMaSetParam_i32(board, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  }
  // Calls under the lock until the reader has read a few blocks of the
  // ring in place (`reads` counts them): each makes its polls look at the
  // board again. Whether the reader got there.
  static bool callUntilRead(const std::atomic<int>& reads, int32_t blockScans, korva_test::FirstFault& faults,
                            std::chrono::steady_clock::time_point deadline) {
    int32_t readBack = 0;
    while (reads.load() < 3 && !faults.stopped() && std::chrono::steady_clock::now() < deadline) {
      if (VeMaGetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, &readBack) != ERR_NONE || readBack != blockScans) {
        faults.report("block size " + std::to_string(readBack) + " read back");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return reads.load() >= 3;
  }
};

TEST_F(PollsBesideConfiguration, EveryBlockIsReadOnceWhileAnotherBoardIsConfigured) {
  ASSERT_LE(VeMaSetParam_i32(1, CMD_START_ACQUISITION, 0), ERR_NONE);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};

  // Board 0 configured again and again under the API lock: every call
  // makes the polls of board 1 look at it again.
  std::thread configuring([&] {
    int32_t size = 0;
    for (int round = 0; !done.load(); ++round) {
      if (VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 10 + round % 50) != ERR_NONE ||
          VeMaGetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, &size) != ERR_NONE)
        failures.fetch_add(1);
    }
  });
  // A second reader of board 1's scans and position.
  std::thread watching([&] {
    int32_t waiting = 0;
    int64_t position = 0;
    while (!done.load()) {
      if (VeMaGetParam_i32(1, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != ERR_NONE ||
          VeMaGetParam_i64(1, CMD_BUFFER_ACT_SAMPLE_POS, &position) != ERR_NONE || position == 0)
        failures.fetch_add(1);
    }
  });

  int read = 0;
  int64_t last = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read < kBlocksRead && failures.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    int32_t waiting = 0;
    if (VeMaGetParam_i32(1, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != ERR_NONE) failures.fetch_add(1);
    if (waiting < kBlockScans) {
      std::this_thread::yield();
      continue;
    }
    int64_t position = 0;
    if (VeMaGetParam_i64(1, CMD_BUFFER_ACT_SAMPLE_POS, &position) != ERR_NONE || position == last)
      failures.fetch_add(1);
    last = position;
    if (VeMaSetParam_i32(1, CMD_BUFFER_FREE_NO_SAMPLE, kBlockScans) != ERR_NONE) failures.fetch_add(1);
    ++read;
  }
  done.store(true);
  configuring.join();
  watching.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(read, kBlocksRead);
  EXPECT_LE(VeMaSetParam_i32(1, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

// Board 0 polled and read as a host's read loop does while another thread
// stops and starts its acquisition again and again and, while it runs,
// keeps calling under the API lock. Each stop withdraws the answer the
// simulated board published for the polls, each start publishes a new one,
// and each call under the lock makes the polls look at the board again. A
// poll that overlapped none of the stops and starts answers from the
// running ring: its scans fit the ring, its read position lies in it, and
// the free of what it found succeeds. One that overlapped a stop or a start
// may find the acquisition running or not, but answers one of a ring's own
// codes. A kept poll record or a published answer read torn or stale would
// break one of these.
TEST_F(PollsBesideConfiguration, AnswersFitTheRingWhileThePolledBoardIsStoppedAndStarted) {
  constexpr int32_t kRingScans = kBlockScans * 64;
  constexpr int kRuns = 8;
  // At 1000 scans/s the ring holds over 3 s: the reader keeps up.
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "1000"), ERR_NONE);
  ASSERT_EQ(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
  ASSERT_LE(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  int64_t start = 0, end = 0;
  ASSERT_EQ(VeMaGetParam_i64(0, CMD_BUFFER_START_POINTER, &start), ERR_NONE);
  ASSERT_EQ(VeMaGetParam_i64(0, CMD_BUFFER_END_POINTER, &end), ERR_NONE);

  // Even while the acquisition runs undisturbed, odd while it is stopped
  // or started.
  std::atomic<std::uint64_t> phase{1};
  // Blocks read in the current run while it stood.
  std::atomic<int> steadyReads{0};
  korva_test::FirstFault faults;
  auto report = [&](const std::string& what) { faults.report(what); };

  std::thread reader([&] {
    while (!faults.stopped()) {
      const std::uint64_t before = phase.load();
      int32_t waiting = -1;
      int64_t position = 0;
      const int waitingResult = VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting);
      const int positionResult = VeMaGetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position);
      int freeResult = ERR_NONE;
      if (waitingResult == ERR_NONE && waiting > 0)
        freeResult = VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting);
      const std::string answers = "waiting " + std::to_string(waitingResult) + "/" + std::to_string(waiting) +
                                  ", position " + std::to_string(positionResult) + "/" + std::to_string(position) +
                                  ", free " + std::to_string(freeResult);
      if (waitingResult != ERR_NONE || waiting < 0 || waiting > kRingScans) return report("scans waiting: " + answers);
      if ((before & 1) == 0 && phase.load() == before) {
        if (positionResult != ERR_NONE || position < start || position >= end || freeResult != ERR_NONE)
          return report("running: " + answers);
        if (waiting > 0) steadyReads.fetch_add(1);
      } else if (!ringAnswer(positionResult) || !ringAnswer(freeResult)) {
        return report("stopped or started: " + answers);
      }
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int runs = 0, runsRead = 0;
  for (; runs < kRuns && !faults.stopped() && std::chrono::steady_clock::now() < deadline; ++runs) {
    phase.store(2 * runs + 1);
    if ((runs > 0 && VeMaSetParam_i32(0, CMD_STOP_ACQUISITION, 0) > ERR_NONE) ||
        VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0) > ERR_NONE) {
      report("stop and start " + std::to_string(runs) + " refused");
      break;
    }
    steadyReads.store(0);
    phase.store(2 * runs + 2);
    if (callUntilRead(steadyReads, kBlockScans, faults, deadline)) ++runsRead;
  }
  faults.stop();
  reader.join();
  EXPECT_EQ(faults.text(), "");
  EXPECT_EQ(runs, kRuns);
  EXPECT_EQ(runsRead, kRuns) << "every run was read while it stood";
  EXPECT_LE(VeMaSetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

// Board 0 polled and read as a host's read loop does while another thread
// rebuilds its ring again and again (stop, a new geometry, the rings, start)
// and, between two rebuilds, keeps calling under the API lock. A poll that
// did not overlap a rebuild answers from the ring in place: its scans fit
// that ring, its read position lies in it, and the free of what it found
// succeeds. One that did overlap may find either ring, or none, but answers
// one of a ring's own codes. A kept poll record or a published answer that
// outlived its ring would break one of these.
TEST_F(PollsBesideConfiguration, AnswersFitTheRingInPlaceWhileThePolledBoardIsRebuilt) {
  struct Geometry {
    int32_t blockScans;
    int32_t blocks;
  };
  // At 1000 scans/s the smaller ring holds 400 ms: the reader keeps up.
  constexpr Geometry kGeometries[] = {{100, 16}, {50, 8}};
  constexpr int32_t kMostScans = 100 * 16;
  constexpr int kRebuilds = 8;
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "1000"), ERR_NONE);
  ASSERT_EQ(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);

  // The ring in place, published by the rebuilding thread: odd while a
  // rebuild is under way (the first from the start).
  std::atomic<std::uint64_t> generation{1};
  std::atomic<int64_t> ringStart{0}, ringEnd{0};
  std::atomic<int32_t> ringScans{0};
  // Blocks read from a settled ring in the current generation.
  std::atomic<int> settledReads{0};
  korva_test::FirstFault faults;
  auto report = [&](const std::string& what) { faults.report(what); };

  std::thread reader([&] {
    while (!faults.stopped()) {
      const std::uint64_t before = generation.load();
      const int64_t start = ringStart.load(), end = ringEnd.load();
      const int32_t scans = ringScans.load();
      int32_t waiting = -1;
      int64_t position = 0;
      const int waitingResult = VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting);
      const int positionResult = VeMaGetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position);
      int freeResult = ERR_NONE;
      if (waitingResult == ERR_NONE && waiting > 0)
        freeResult = VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting);
      const std::string answers = "waiting " + std::to_string(waitingResult) + "/" + std::to_string(waiting) +
                                  ", position " + std::to_string(positionResult) + "/" + std::to_string(position) +
                                  ", free " + std::to_string(freeResult) + " (ring " + std::to_string(start) + ".." +
                                  std::to_string(end) + ", " + std::to_string(scans) + " scans)";
      if ((before & 1) == 0 && generation.load() == before) {
        if (waitingResult != ERR_NONE || waiting < 0 || waiting > scans || positionResult != ERR_NONE ||
            position < start || position >= end || freeResult != ERR_NONE)
          return report("settled ring: " + answers);
        if (waiting > 0) settledReads.fetch_add(1);
      } else if (waitingResult != ERR_NONE || waiting < 0 || waiting > kMostScans || !ringAnswer(positionResult) ||
                 !ringAnswer(freeResult)) {
        return report("ring being rebuilt: " + answers);
      }
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int rebuilds = 0, ringsRead = 0;
  for (; rebuilds < kRebuilds && !faults.stopped() && std::chrono::steady_clock::now() < deadline; ++rebuilds) {
    const Geometry& geometry = kGeometries[rebuilds % 2];
    generation.store(2 * rebuilds + 1);
    int64_t start = 0, end = 0;
    if (VeMaSetParam_i32(0, CMD_STOP_ACQUISITION, 0) > ERR_NONE ||
        VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, geometry.blockScans) != ERR_NONE ||
        VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, geometry.blocks) != ERR_NONE ||
        VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0) > ERR_NONE ||
        VeMaGetParam_i64(0, CMD_BUFFER_START_POINTER, &start) != ERR_NONE ||
        VeMaGetParam_i64(0, CMD_BUFFER_END_POINTER, &end) != ERR_NONE ||
        VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0) > ERR_NONE) {
      report("rebuild " + std::to_string(rebuilds) + " refused");
      break;
    }
    ringStart.store(start);
    ringEnd.store(end);
    ringScans.store(geometry.blockScans * geometry.blocks);
    settledReads.store(0);
    generation.store(2 * rebuilds + 2);
    if (callUntilRead(settledReads, geometry.blockScans, faults, deadline)) ++ringsRead;
  }
  faults.stop();
  reader.join();
  EXPECT_EQ(faults.text(), "");
  EXPECT_EQ(rebuilds, kRebuilds);
  EXPECT_EQ(ringsRead, kRebuilds) << "every ring was read while it stood";
  EXPECT_LE(VeMaSetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

// Board 0 polled as a host's read loop polls it (scans waiting, read
// position, the free of what it found) while another thread takes its
// objects down and makes them again: the driver stopped and started, or
// the board reset. Each answer is a ring's, or what the same export answers
// for a board that is gone or not open; a poll that read the objects while
// they were freed is a ThreadSanitizer report, and so is one that read
// the board's record while it was opened, configured and started again,
// which the reader races as well.
class PollsBesideRestarts : public PollsBesideConfiguration {
 protected:
  static constexpr int kCycles = 10;
  static constexpr int32_t kRingScans = kBlockScans * 64;

  struct Polls {
    int waiting = 0;
    int32_t scans = -1;
    int position = 0;
    int free = ERR_NONE;
  };
  static Polls poll(bool freeAnyway) {
    Polls polls;
    int64_t position = 0;
    polls.waiting = VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &polls.scans);
    polls.position = VeMaGetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position);
    if (freeAnyway || (polls.waiting == ERR_NONE && polls.scans > 0))
      polls.free = VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, freeAnyway ? kBlockScans : polls.scans);
    return polls;
  }

  static void restart() {
    ASSERT_EQ(VeMaDriverDeInit(), 0);
    ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
    ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
  }

  void race(const std::function<void()>& takeDown, const std::function<void()>& armAgain) {
    const Polls stopped = [] {
      VeMaDriverDeInit();
      return poll(true);
    }();
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_NO_FATAL_FAILURE(configure(0));
    ASSERT_LE(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    // A poll that meets the board while it is closed under a running ring
    // finds its device gone: the board is not available.
    auto gone = [&](int result, int stoppedResult) {
      return result == stoppedResult || result == ERR_BOARD_NOT_OPEN || result == ERR_BOARD_NOT_AVAILABLE;
    };
    std::atomic<bool> done{false};
    std::atomic<int> acquiring{0};
    std::atomic<int> faults{0};
    std::thread reader([&] {
      while (!done.load()) {
        const Polls polls = poll(false);
        const bool waitingGone = gone(polls.waiting, stopped.waiting);
        // A free of what the board had before it was armed anew meets a
        // ring that holds less: the device refuses it.
        if ((!waitingGone && (!ringAnswer(polls.waiting) || polls.scans < 0 || polls.scans > kRingScans)) ||
            (!gone(polls.position, stopped.position) && !ringAnswer(polls.position) &&
             polls.position != WARNING_DMA_NOT_ASSIGNED) ||
            (!gone(polls.free, stopped.free) && !ringAnswer(polls.free) && polls.free != ERR_INTERNAL_ERROR))
          faults.fetch_add(1);
        if (polls.waiting == ERR_NONE) acquiring.fetch_add(1);
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int cycles = 0;
    for (; cycles < kCycles && faults.load() == 0 && std::chrono::steady_clock::now() < deadline; ++cycles) {
      takeDown();
      if (HasFatalFailure()) break;
      armAgain();
      if (HasFatalFailure()) break;
      acquiring.store(0);
      while (acquiring.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      // A reader that never met the running ring again does not count the
      // cycle.
      if (acquiring.load() < 3) break;
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(cycles, kCycles);
  }
};

TEST_F(PollsBesideRestarts, EveryPollAnswersARingOrAGoneBoardWhileTheDriverStopsAndStarts) {
  race([] { ASSERT_NO_FATAL_FAILURE(restart()); },
       [] {
         ASSERT_NO_FATAL_FAILURE(configure(0));
         ASSERT_LE(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
       });
}

TEST_F(PollsBesideRestarts, EveryPollAnswersARingOrAClosedBoardWhileTheBoardIsClosedAndOpenedAgain) {
  race([] { ASSERT_LE(VeMaSetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE); },
       [] {
         ASSERT_NO_FATAL_FAILURE(configure(0));
         ASSERT_LE(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
       });
}

TEST_F(PollsBesideRestarts, EveryPollAnswersARingWhileTheBoardIsResetAndArmedAgain) {
  race([] { ASSERT_LE(VeMaSetParam_i32(0, CMD_RESET_BOARD, 0), ERR_NONE); },
       [] {
         ASSERT_NO_FATAL_FAILURE(layOut(0));
         ASSERT_LE(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
       });
}

// A host waits for a block of scans (0x31, without the API lock) on one
// thread while another stops the driver or resets the board. The wait does
// not keep the board's gate while it sleeps: the stop or the reset ends
// without waiting for the block, and the waiter is answered as the board
// is after it, gone or stopped. At 1000 scans/s a block of 5000 scans takes
// 5 s, which the device's own wait would sleep through: a take-down that
// ends within half of that did not wait for the block. The take-down
// begins once the waiter was seen asleep in its call: nothing else of this
// process holds what the call needs, so it sleeps only in its wait.
class WaitBesideRestarts : public PollsBesideConfiguration {
 protected:
  // Whether the thread `tid` of this process is asleep (state S), as the
  // kernel shows it.
  static bool asleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in parentheses and may hold any.
    const std::size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
  }

  static constexpr int32_t kScansPerSecond = 1000;
  static constexpr int32_t kLongBlock = 5000;
  static constexpr auto kBlockTime = std::chrono::seconds(kLongBlock / kScansPerSecond);
  using Clock = std::chrono::steady_clock;

  static void armLongBlocks() {
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kScansPerSecond)), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, kLongBlock), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    ASSERT_LE(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
    ASSERT_LE(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }

  struct Waited {
    int result = -1;
    int32_t scans = -1;
    Clock::time_point at;
  };
  // The waiter's answer to a wait that overlapped `takeDown`, and how long
  // the take-down itself took. The waiter waits again and again (a wait
  // may end before this thread ever saw it asleep in it; a block that came
  // meanwhile is freed, so that the next one waits), until a wait it began
  // once the take-down was decided.
  static void waitBeside(const std::function<int()>& takeDown, Waited& waited, Clock::duration& took) {
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> takingDown{false};
    std::thread waiter([&] {
      waiterId.store(::gettid());
      for (bool last = false; !last;) {
        last = takingDown.load();
        waited.result = VeMaGetParam_i32(0, CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE, &waited.scans);
        if (waited.result == ERR_NONE && waited.scans > 0 && !takingDown.load())
          VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waited.scans);
      }
      waited.at = Clock::now();
    });
    // A generous patience only ends a hang: the waiter may not run for a
    // long while on a loaded machine.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
    bool seenAsleep = false;
    while (!seenAsleep && Clock::now() < giveUp) {
      seenAsleep = waiterId.load() != 0 && asleep(waiterId.load());
      if (!seenAsleep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    takingDown.store(true);
    const Clock::time_point begin = Clock::now();
    const int result = takeDown();
    took = Clock::now() - begin;
    waiter.join();
    EXPECT_TRUE(seenAsleep) << "the waiter was never seen asleep in its wait";
    EXPECT_LE(result, ERR_NONE);
  }
};

TEST_F(WaitBesideRestarts, AStopEndsWithoutWaitingForTheBlockAndTheWaiterMeetsTheBoardGone) {
  ASSERT_NO_FATAL_FAILURE(armLongBlocks());
  Waited waited;
  Clock::duration took{};
  ASSERT_NO_FATAL_FAILURE(waitBeside([] { return VeMaDriverDeInit(); }, waited, took));
  int32_t scans = -1;
  const int gone = VeMaGetParam_i32(0, CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE, &scans);
  EXPECT_GT(gone, ERR_NONE);
  EXPECT_EQ(waited.result, gone) << "the waiter is answered as the board is after the stop";
  EXPECT_LT(took, kBlockTime / 2) << "the stop waited for the block";
}

TEST_F(WaitBesideRestarts, AResetEndsWithoutWaitingForTheBlockAndTheWaiterFindsTheBoardStopped) {
  ASSERT_NO_FATAL_FAILURE(armLongBlocks());
  Waited waited;
  Clock::duration took{};
  ASSERT_NO_FATAL_FAILURE(waitBeside([] { return VeMaSetParam_i32(0, CMD_RESET_BOARD, 0); }, waited, took));
  EXPECT_EQ(waited.result, ERR_NONE);
  EXPECT_EQ(waited.scans, 0);
  EXPECT_LT(took, kBlockTime / 2) << "the reset waited for the block";
}

}  // namespace
