// Freeing scans: the free-samples hook of the background acquisitions and
// what becomes of its answer, the refused counts, and the pending-sample
// counter that lets a free read the hardware sample counter only once per
// about ten seconds of scans; the sample count divided by the oversampling
// factor.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "BoardRings.h"
#include "KorvaIoctl.h"
#include "NumericDispatch.h"
#include "RingCommands.h"
#include "ring_fixture.h"

namespace ring_commands_test {
namespace {

// Matched against the word at byte 12 of a register read, and used as the register that the tests
// preset.
constexpr std::uint32_t kSampleCounter = 0x18;

// Each test begins with a running ring of 12-byte scans in 8 blocks of 1000, so it holds 8000
// scans or 96000 bytes. The request log is emptied last, so that the counts below leave out what
// the set-up sent to the driver.
class RingFreeTest : public RingFixture {
 protected:
  void SetUp() override {
    RingFixture::SetUp();
    // Set before the start, so that the pending counter stands at 10 s x 1000 scans/s = 10000 when
    // a test begins.
    g_boardProps[0].SampleRateInfo[0].SampleRate = 1000.0f;
    ASSERT_NO_FATAL_FAILURE(buildRings(12, 1000, 8));
    ASSERT_NO_FATAL_FAILURE(startAcquisition());
    model().clearRequests();
  }

  int requestsOf(std::uint32_t code, std::uint32_t offset12 = ~0u) {
    int count = 0;
    for (const korva_test::RecordedRequest& r : model().requests())
      if (r.code == code && (offset12 == ~0u || r.input.u32(12) == offset12)) ++count;
    return count;
  }
  int counterReads() { return requestsOf(KORVA_BAR_GET, kSampleCounter); }
  int available() { return get32(0x0025).value; }
};

TEST_F(RingFreeTest, AFreeReadsTheSampleCounterOnlyWhenTenSecondsOfScansAreFreed) {
  // At 1000 scans/s the counter is armed to 10000 scans.
  EXPECT_EQ(rings(0).pendingSamples(), 10000);
  // The counter goes 10000, 6000, 2000, and the third free of 4000 uses it up, which brings the
  // one hardware read. The 2000 scans beyond it are not carried over: the counter is back at
  // 10000, not 8000.
  const int readsAfterFree[] = {0, 0, 1};
  for (int reads : readsAfterFree) {
    ASSERT_EQ(model().produceScans(0, 4000), ApiSuccess);
    EXPECT_EQ(set(0, 0x0027, 4000), ERR_NONE);
    EXPECT_EQ(counterReads(), reads);
  }
  // The refresh re-armed the counter.
  EXPECT_EQ(rings(0).pendingSamples(), 10000);
  EXPECT_EQ(available(), 0);
}

TEST_F(RingFreeTest, FreeingNothingRunsTheHookAndLeavesTheCounterAlone) {
  ASSERT_EQ(model().produceScans(0, 10), ApiSuccess);
  EXPECT_EQ(set(0, 0x0027, 0), ERR_NONE);
  EXPECT_EQ(rings(0).pendingSamples(), 10000);
  EXPECT_EQ(requestsOf(KORVA_SYNC_BUFFER_SET_FREE_SAMPLES), 0);
  EXPECT_EQ(available(), 10);
  EXPECT_EQ(background, std::vector<std::string>{"hook(0,0,true)"});
}

// One free of 20 waiting scans: what is asked, how the hook answers, and what the host, the driver
// and the pending counter show afterwards.
struct FreeCase {
  const char* name;
  int count;
  bool lockHeld;
  bool ringBuilt;
  int hook;
  int result;
  std::vector<std::string> background;
  int freed;             // scans the driver gave back
  std::int64_t pending;  // the counter afterwards
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const FreeCase& c, std::ostream* os) { *os << c.name; }

class FreeHookCases : public RingFreeTest, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(FreeHookCases, TheHooksAnswerIsKeptWhereverTheFreeEnds) {
  const FreeCase& c = GetParam();
  ASSERT_EQ(model().produceScans(0, 20), ApiSuccess);
  // Closes only the ring's open mark; the driver model keeps its 20 scans, so they can still be
  // counted at the end.
  if (!c.ringBuilt) rings(0).setDmaOpen(0, false);
  hookResult = c.hook;
  EXPECT_EQ(InternalSetParam_i32(0, 0x0027, c.count, c.lockHeld), c.result);
  EXPECT_EQ(background, c.background);
  EXPECT_EQ(requestsOf(KORVA_SYNC_BUFFER_SET_FREE_SAMPLES), c.freed > 0 ? 1 : 0);
  EXPECT_EQ(rings(0).pendingSamples(), c.pending);
  // A ring that is not ready answers 0 scans waiting, so it is opened again before the driver's
  // remaining scans are compared.
  rings(0).setDmaOpen(0, true);
  EXPECT_EQ(available(), 20 - c.freed);
}

// The counter drops from 10000 to 9995 when 5 scans are freed and the hook gives no error. A
// warning such as -3 is handed to the host but the free still counts, while after an error the
// driver has given the 5 scans back and the counter stays at 10000. In the last case the hook is
// set to fail, so ERR_NONE shows it was not asked.
INSTANTIATE_TEST_SUITE_P(
    Frees, FreeHookCases,
    ::testing::Values(
        FreeCase{"a negative count is refused before the hook", -1, true, true, 0, ERR_PARAM_INVALID, {}, 0, 10000},
        FreeCase{"the hooks error on a ring that is not ready",
                 5,
                 true,
                 false,
                 ERR_INTERNAL_ERROR,
                 ERR_INTERNAL_ERROR,
                 {"hook(0,5,true)"},
                 0,
                 10000},
        FreeCase{"the hooks error on a count of 0",
                 0,
                 true,
                 true,
                 ERR_INTERNAL_ERROR,
                 ERR_INTERNAL_ERROR,
                 {"hook(0,0,true)"},
                 0,
                 10000},
        FreeCase{"the hooks error after the scans were freed",
                 5,
                 true,
                 true,
                 ERR_INTERNAL_ERROR,
                 ERR_INTERNAL_ERROR,
                 {"hook(0,5,true)"},
                 5,
                 10000},
        FreeCase{"the hooks warning with a free", 5, true, true, -3, -3, {"hook(0,5,true)"}, 5, 9995},
        FreeCase{"without the lock the hook does not run", 5, false, true, ERR_INTERNAL_ERROR, ERR_NONE, {}, 5, 9995}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a test name, so the spaces are
      // replaced; two names must still differ after that. The cast is needed because isalnum is
      // undefined for negative char values.
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST_F(RingFreeTest, AFreeWithoutAnInstalledHookFreesAsIfItAnsweredZero) {
  korva_seams::freeSamplesHook.clear();
  ASSERT_EQ(model().produceScans(0, 20), ApiSuccess);
  EXPECT_EQ(set(0, 0x0027, 5), ERR_NONE);
  EXPECT_EQ(available(), 15);
}

TEST_F(RingFreeTest, AFreeTheDriverRefusesIsNotCounted) {
  ASSERT_EQ(model().produceScans(0, 20), ApiSuccess);
  // More than the driver holds.
  EXPECT_EQ(set(0, 0x0027, 21), ERR_BUFFER_INVALID_FREE_POS);
  // Counting the refused 21 scans would have left 9979.
  EXPECT_EQ(rings(0).pendingSamples(), 10000);
  EXPECT_EQ(available(), 20);
}

// A free the driver refuses after a poll found the scans: its own fault
// while the poll's run goes on, the free of a stopped ring once a stop
// ended that run, under way beside the free or finished before it (with
// the next start since). The ring keeps what it holds, and the next run's
// scans free as they come.
TEST_F(RingFreeTest, ARefusedFreeOfARunAStopEndedAnswersAsOnAStoppedRing) {
  enum class Between { Nothing, AStopUnderWay, AStopAndTheNextStart };
  const struct {
    const char* name;
    Between between;
    int result;
  } cases[] = {{"nothing", Between::Nothing, ERR_BUFFER_INVALID_FREE_POS},
               {"a stop under way", Between::AStopUnderWay, ERR_NONE},
               {"a stop and the next start", Between::AStopAndTheNextStart, ERR_NONE}};
  // The cases share one board, so each must leave an empty, running ring behind, or the next one
  // would not find exactly 20 scans.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(model().produceScans(0, 20), ApiSuccess);
    // The poll is part of the case: it ties the free that follows to the run in which the scans
    // were found.
    const int found = available();
    ASSERT_EQ(found, 20);
    // One more than the driver holds, which it refuses.
    int freed = -1;
    const auto freeFound = [&] { freed = setUnlocked(0x0027, found + 1); };
    switch (c.between) {
      case Between::Nothing:
        freeFound();
        break;
      case Between::AStopUnderWay:
        // The back end calls this while the stop command is still running, which places the free
        // inside the stop.
        startStop->duringStop = freeFound;
        ASSERT_EQ(set(0, 0x0005, 0), ERR_NONE);
        // The callback refers to locals of this round, so it must be gone before the round ends
        // and a later stop could call it.
        startStop->duringStop = nullptr;
        ASSERT_NO_FATAL_FAILURE(startAcquisition());
        break;
      case Between::AStopAndTheNextStart:
        ASSERT_EQ(set(0, 0x0005, 0), ERR_NONE);
        ASSERT_NO_FATAL_FAILURE(startAcquisition());
        freeFound();
        break;
    }
    EXPECT_EQ(freed, c.result);
    // How many scans survive a stop is left open, so the checks below are relative to this number.
    // The lower bound also catches the preset -7 of a query that wrote nothing.
    const int kept = available();
    EXPECT_GE(kept, 0);
    ASSERT_EQ(model().produceScans(0, 30), ApiSuccess);
    EXPECT_EQ(available(), kept + 30);
    EXPECT_EQ(setUnlocked(0x0027, kept + 30), ERR_NONE);
    EXPECT_EQ(available(), 0);
  }
}

struct SampleCountCase {
  std::uint32_t oversampling;
  std::uint32_t hardwareCount;
  std::int64_t scans;
};

TEST_F(RingFreeTest, TheSampleCountIsTheHardwareCountDividedByTheOversamplingFactor) {
  // The division drops the remainder, 1002 / 4 = 250, and a factor of 0 counts as 1 instead of
  // dividing by zero.
  const SampleCountCase cases[] = {{4, 1002, 250}, {0, 1002, 1002}, {1, 1002, 1002}, {3, 1002, 334}};
  for (const SampleCountCase& c : cases) {
    SCOPED_TRACE(c.oversampling);
    g_boardProps[0].SampleRateInfo[0].ClockDivisor = c.oversampling;
    model().setReg(1, kSampleCounter, c.hardwareCount);
    for (std::uint32_t code : {0x000Au, 0x060Eu}) {
      const Answer answer = get32(code);
      EXPECT_EQ(answer.result, ERR_NONE) << std::hex << code;
      EXPECT_EQ(answer.value, c.scans) << std::hex << code;
    }
    // 0x0301 is asked only through the 64-bit get, the other two codes through both widths.
    for (std::uint32_t code : {0x000Au, 0x0301u, 0x060Eu}) {
      const Answer64 answer = get64(code);
      EXPECT_EQ(answer.result, ERR_NONE) << std::hex << code;
      EXPECT_EQ(answer.value, c.scans) << std::hex << code;
    }
  }
  // Stopped: the count starts again from 0.
  startStop->state = 0;
  // The register still holds 1002 from the last case, so the 0 comes from the stopped state and
  // not from the hardware.
  EXPECT_EQ(get64(0x0301).value, 0);
}

TEST_F(RingFreeTest, ACommitRefreshesThePositionAndMapsTheDriversRefusal) {
  model().setReg(1, kSampleCounter, 77);
  // A commit of 0 scans still refreshes ring 1's position from the hardware counter, here to 77.
  EXPECT_EQ(set(0, 0x062D, 0), ERR_NONE);
  EXPECT_EQ(rings(0).getBufferPosition(1), 77u);
  model().setReg(1, kSampleCounter, 99);
  EXPECT_EQ(set(0, 0x062D, 4), ERR_NONE);
  EXPECT_EQ(rings(0).getBufferPosition(1), 99u);
  // The driver's refusal is forced here and must reach the host as the matching buffer error, not
  // as the table's ERR_INTERNAL_ERROR for statuses without a row.
  model().answerWith(KORVA_SYNC_BUFFER_COMMIT_SAMPLES, ApiExceedFreePos);
  EXPECT_EQ(set(0, 0x062D, 4), ERR_BUFFER_EXCEED_FREE_POS);
  EXPECT_TRUE(background.empty()) << "a commit tells no background measurement";
}

}  // namespace
}  // namespace ring_commands_test
