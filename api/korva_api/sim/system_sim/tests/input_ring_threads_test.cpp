// The buffer polls run without the API lock, beside the configuration calls
// of another thread: a ring set up again, a group started and stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "input_ring_fixture.h"

namespace sim::testing {
namespace {

// How a poller asks: through the device entries' ordinary calls, or their
// quiet answers first as the exports' read loop does.
enum class Asking { Ordinarily, QuietFirst };

// Polls a board until told to stop, as a host's reader thread does: sample
// count, start position and (when asked) releasing what it saw.
class RingPollerThread {
 public:
  RingPollerThread(KorvaSystemSim& system, std::int32_t board, bool frees, Asking asking = Asking::Ordinarily)
      : thread_([this, &system, board, frees, asking] {
          // The quiet ring is found once, as the ring commands keep it, and
          // serves across every set-up and start of the other thread.
          DevQuietRing ring;
          const bool quiet = asking == Asking::QuietFirst && system.quietRing(board, 0, ring);
          if (asking == Asking::QuietFirst && !quiet) ADD_FAILURE() << "board " << board << " has no quiet ring";
          while (!done_.load()) {
            std::uint32_t scans = 0;
            std::uint64_t read = 0;
            const bool answered = (quiet && ring.ops->availSampleCount(ring.ring, scans)) ||
                                  system.availableSamples(board, 0, &scans) == ApiSuccess;
            if (answered && scans != 0 && frees && !(quiet && ring.ops->setFreeSampleCount(ring.ring, scans)))
              system.freeSamples(board, 0, scans);
            if (!quiet || !ring.ops->currentStartPos(ring.ring, read)) system.inputReadPosition(board, 0, &read);
            polls_.fetch_add(1);
          }
        }) {}
  ~RingPollerThread() { join(); }
  void join() {
    done_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // Lets the poller run a few rounds against the current state.
  void letRun() {
    const std::uint64_t from = polls_.load();
    while (polls_.load() < from + 3) std::this_thread::yield();
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<std::uint64_t> polls_{0};
  std::thread thread_;
};

// Started, polled and freed, stopped and laid out again, round after
// round, with the poller asking each way.
class InputRingAskedTest : public InputRingTest, public ::testing::WithParamInterface<Asking> {};

TEST_P(InputRingAskedTest, PollerBesideARingSetUpAgain) {
  installRingBoards(1);
  auto memory = std::make_unique<std::vector<std::uint8_t>>(kRingBytes);
  ASSERT_EQ(layRing(0, *memory), ApiSuccess);
  RingPollerThread poller(*system, 0, true, GetParam());
  for (int round = 0; round < 40; ++round) {
    ASSERT_EQ(startAlone(0), ApiSuccess);
    counter->advance(kRingBlockTicks);
    poller.letRun();
    auto next = std::make_unique<std::vector<std::uint8_t>>(kRingBytes);
    EXPECT_EQ(layRing(0, *next), ApiFailed) << "round " << round;
    ASSERT_EQ(system->stopAcquisition(0), ApiSuccess);
    // Stopped, the ring moves over; the host then frees the old memory.
    ASSERT_EQ(layRing(0, *next), ApiSuccess) << "round " << round;
    memory = std::move(next);
    poller.letRun();
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, InputRingAskedTest, ::testing::Values(Asking::Ordinarily, Asking::QuietFirst),
                         [](const ::testing::TestParamInfo<Asking>& info) {
                           return std::string(info.param == Asking::QuietFirst ? "QuietFirst" : "Ordinarily");
                         });

// Board 2 runs on its own while the group of boards 0 and 1 starts and stops
// again and again: every block of board 2 stays waiting for its reader.
TEST_F(InputRingTest, PollerOfALoneBoardBesideGroupStarts) {
  installBoardsWithRings(3);
  makeGroupOfZeroAndOne();
  ASSERT_EQ(startAlone(2), ApiSuccess);
  RingPollerThread poller(*system, 2, false);
  constexpr std::uint32_t kRounds = 40;  // fewer blocks than the ring holds: no overflow
  for (std::uint32_t round = 0; round < kRounds; ++round) {
    for (std::int32_t b : {0, 1}) ASSERT_EQ(system->prepareAcquisition(b), ApiSuccess);
    ASSERT_EQ(system->startAcquisition(1), ApiSuccess);
    counter->advance(kRingBlockTicks);
    poller.letRun();
    ASSERT_EQ(system->stopAcquisition(1), ApiSuccess);
  }
  poller.join();
  EXPECT_TRUE(acquires(2));
  EXPECT_EQ(waitingScans(2), kRounds * kRingBlockScans);
}

}  // namespace
}  // namespace sim::testing
