// The quiet answers of ring 0's read loop that the export frame tries
// before the numeric dispatch: they answer only what the dispatch would
// answer with result 0, and otherwise decline without touching the device
// or the ring. Over the board driver model, which publishes no answers, a
// running ring's queries and frees are always left to the dispatch.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "BoardRegisters.h"
#include "RingCommands.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "ring_fixture.h"

namespace ring_commands_test {
namespace {

class RingQuietTest : public RingFixture {
 protected:
  struct Seen {
    bool scansAnswered;
    std::int32_t scans;
    bool positionAnswered;
    bool freed;
  };
  Seen quietCalls(int board) {
    Seen seen{};
    seen.scans = -7;
    seen.scansAnswered = quietScansWaiting(board, seen.scans);
    std::uint64_t position = 0;
    seen.positionAnswered = quietReadPosition(board, position);
    seen.freed = quietFreeSamples(board, 8);
    return seen;
  }
};

TEST_F(RingQuietTest, BoardsTheDispatchRefusesAreLeftToIt) {
  for (const int board : {-1, 1, 129}) {
    SCOPED_TRACE(board);
    const Seen seen = quietCalls(board);
    EXPECT_FALSE(seen.scansAnswered);
    EXPECT_EQ(seen.scans, -7);
    EXPECT_FALSE(seen.positionAnswered);
    EXPECT_FALSE(seen.freed);
  }
}

TEST_F(RingQuietTest, AStoppedRingHasNoScansWaitingAndLeavesTheRestToTheDispatch) {
  // Not built: no scans; the position's not-assigned answer is the dispatch's.
  Seen seen = quietCalls(0);
  EXPECT_TRUE(seen.scansAnswered);
  EXPECT_EQ(seen.scans, 0);
  EXPECT_FALSE(seen.positionAnswered);
  EXPECT_FALSE(seen.freed);

  ASSERT_NO_FATAL_FAILURE(buildRings(8, 32, 4));
  seen = quietCalls(0);
  EXPECT_TRUE(seen.scansAnswered);
  EXPECT_EQ(seen.scans, 0);
  EXPECT_FALSE(seen.positionAnswered) << "the driver publishes no position";
}

TEST_F(RingQuietTest, ARunningRingOverADriverThatPublishesNothingIsLeftToTheDispatch) {
  g_boardProps[0].SampleRateInfo[0].SampleRate = 10.0f;
  ASSERT_NO_FATAL_FAILURE(buildRings(8, 32, 4));
  ASSERT_NO_FATAL_FAILURE(startAcquisition());
  ASSERT_EQ(model().produceScans(0, 16), ApiSuccess);
  ASSERT_EQ(get32(0x0025).value, 16);
  model().clearRequests();
  const Seen seen = quietCalls(0);
  EXPECT_FALSE(seen.scansAnswered);
  EXPECT_EQ(seen.scans, -7);
  EXPECT_FALSE(seen.positionAnswered);
  EXPECT_FALSE(seen.freed);
  EXPECT_TRUE(model().requests().empty()) << "nothing reached the driver";
  EXPECT_EQ(get32(0x0025).value, 16) << "nothing was freed";
}

// What the quiet answers found of a board is kept until the next call under
// the API lock. The background measurement's mark, which they ask while
// they look, counts how often they look.
class RingQuietRecordTest : public RingQuietTest {
 protected:
  void SetUp() override {
    RingQuietTest::SetUp();
    // The mark is asked only of a started driver.
    korva_core::setDriverStarted(true);
    korva_seams::backgroundMeasurementRegistered.refill([this](int) {
      ++looks;
      return registered;
    });
    ASSERT_NO_FATAL_FAILURE(buildRings(8, 32, 4));
  }
  void TearDown() override {
    korva_core::setDriverStarted(false);
    RingQuietTest::TearDown();
  }
  int looks = 0;
  bool registered = false;
};

TEST_F(RingQuietRecordTest, TheBoardIsLookedAtOnceAfterEachCallUnderTheLock) {
  for (int round = 0; round < 4; ++round) {
    const Seen seen = quietCalls(0);
    EXPECT_TRUE(seen.scansAnswered);
    EXPECT_TRUE(seen.freed) << "a stopped ring frees without the device";
  }
  EXPECT_EQ(looks, 1) << "twelve polls, one look";
  { std::lock_guard lock(korva_api::apiMutex()); }
  quietCalls(0);
  EXPECT_EQ(looks, 2) << "a call under the lock makes the polls look again";
  korva_api::apiMutex().markChange();
  quietCalls(0);
  EXPECT_EQ(looks, 3) << "as does a change made without it (the driver's stop)";
}

TEST_F(RingQuietRecordTest, WhileACallHoldsTheLockEveryPollLooksAgain) {
  std::unique_lock lock(korva_api::apiMutex());
  // Polled from another thread, as a host's reader polls beside a
  // configuration call.
  std::thread([this] {
    quietCalls(0);
    quietCalls(0);
  }).join();
  EXPECT_EQ(looks, 6) << "nothing kept while the call may change the board";
  lock.unlock();
  quietCalls(0);
  quietCalls(0);
  EXPECT_EQ(looks, 7);
}

// A measurement registered under the lock takes the next free to the
// dispatch, whose frame runs its hook under the lock.
TEST_F(RingQuietRecordTest, AMeasurementRegisteredUnderTheLockSendsTheNextFreeToTheDispatch) {
  ASSERT_TRUE(quietCalls(0).freed);
  {
    std::lock_guard lock(korva_api::apiMutex());
    registered = true;
  }
  EXPECT_FALSE(quietCalls(0).freed);
  EXPECT_TRUE(background.empty()) << "the declined free ran no hook";
}

// A board closed under the lock is left to the dispatch, which refuses it.
TEST_F(RingQuietRecordTest, ABoardClosedUnderTheLockIsLeftToTheDispatch) {
  ASSERT_TRUE(quietCalls(0).scansAnswered);
  {
    std::lock_guard lock(korva_api::apiMutex());
    ASSERT_TRUE(RtClose(0));
  }
  const Seen seen = quietCalls(0);
  EXPECT_FALSE(seen.scansAnswered);
  EXPECT_EQ(seen.scans, -7);
  EXPECT_FALSE(seen.freed);
}

}  // namespace
}  // namespace ring_commands_test
