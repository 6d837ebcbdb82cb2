// The quiet answers of ring 0's read loop that the export frame tries
// before the numeric dispatch: they answer only what the dispatch would
// answer with result 0, and otherwise decline without touching the device
// or the ring. Over the board driver model, which publishes no answers, a
// running ring's queries and frees are always left to the dispatch.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "RingCommands.h"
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

}  // namespace
}  // namespace ring_commands_test
