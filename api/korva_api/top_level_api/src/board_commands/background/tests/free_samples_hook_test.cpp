// The free-samples hook: what it calls on a board's registration and how it
// merges the results.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "background_fixture.h"

namespace background_test {
namespace {

using State = BackgroundMeasurementState;

// What the callbacks saw, in order.
CallList* g_seen = nullptr;
// Plain function pointers serve as callbacks, so the answers they give live in globals that a test
// sets before it calls the hook.
int g_consumerResult = 0;
int g_completionResult = 0;

std::int32_t consumer(std::uint64_t scans, void*) {
  g_seen->push_back("consume(" + std::to_string(scans) + ")");
  return g_consumerResult;
}
// Does nothing when called. Its address is what counts, as completion() compares it with the
// pointer it receives.
void hookTerminated(void*, std::int32_t, std::int32_t) {}
std::int32_t completion(void* context, std::int32_t reason, void* dataAcq, State::FreeSamplesCallback freeSamples,
                        State::AbnormalTerminationCallback abnormal, void* abnormalContext) {
  // Checks that the hook passes on what registerOn() and setCompletion() stored, not just that it
  // calls. The averaging record is only tested for null, the other four by identity. A mismatch
  // turns the logged entry into "complete(1,other)", which fails the comparison of the call lists.
  const bool arguments = context == g_seen && dataAcq != nullptr && freeSamples == &consumer &&
                         abnormal == &hookTerminated && abnormalContext == &g_consumerResult;
  g_seen->push_back("complete(" + std::to_string(reason) + (arguments ? ",record)" : ",other)"));
  return g_completionResult;
}

class FreeSamplesHookTest : public BackgroundFixture {
 protected:
  void SetUp() override {
    BackgroundFixture::SetUp();
    // Must be pointed at this test's own list each time, because gtest builds a new fixture object
    // for every test.
    g_seen = &calls;
    g_consumerResult = 0;
    g_completionResult = 0;
    // One channel; complete unless a test leaves samples to take.
    averaging.channels["AI0"].measurementNeeded = 10;
    // Taken equals needed, 10 of 10, so the averaging counts as complete by default.
    averaging.channels["AI0"].measurementTaken = 10;
  }
  // Leaves the completion callback out, so that a test can choose to run without one. Boards
  // registered this way share one averaging record and one consumer.
  void registerOn(int b) {
    state(b).setFreeSamplesCallback(&consumer);
    state(b).setDataAcq(&averaging);
    // The context is just a recognisable address that completion() looks for; its value plays no
    // part in that check.
    state(b).setAbnormalTermination(&hookTerminated, &g_consumerResult);
  }
  // With 9 of 10 taken the channel is one sample short, so the hook has no completion to announce.
  void leaveSamplesToTake() { averaging.channels["AI0"].measurementTaken = 9; }

  background::AvgDataAcq_tag averaging;
};

TEST_F(FreeSamplesHookTest, ABoardWithoutConsumerIsLeftAlone) {
  state(0).setCompletion(&completion, &calls);
  // The list must survive the call: without a consumer the hook returns before it looks at other
  // boards.
  state(0).setOtherBoards({1});
  EXPECT_EQ(background::HandleFreeSamplesCallback(0, 5, true), ERR_NONE);
  EXPECT_TRUE(calls.empty()) << "no callback and no pumping";
  EXPECT_EQ(state(0).otherBoards(), (std::vector<std::int32_t>{1}));
}

// The cases fill this by position, so a reordered or inserted field shifts the meaning of every
// row.
struct HookCase {
  const char* name;
  bool complete;
  bool withCompletion;
  int consumerResult;
  int completionResult;
  int result;
  CallList calls;
};
// gtest finds this by name and prints the case name in failure messages.
void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class HookResults : public FreeSamplesHookTest, public testing::WithParamInterface<HookCase> {};

TEST_P(HookResults, FeedsTheConsumerAndAnnouncesTheCompletion) {
  const HookCase& c = GetParam();
  registerOn(0);
  if (c.withCompletion) state(0).setCompletion(&completion, &calls);
  if (!c.complete) leaveSamplesToTake();
  g_consumerResult = c.consumerResult;
  g_completionResult = c.completionResult;
  EXPECT_EQ(background::HandleFreeSamplesCallback(0, 300, true), c.result);
  EXPECT_EQ(calls, c.calls);
}

// The rows fix the merge: an error beats the warning -5 whichever callback returned it, and a
// complete averaging without completion callback gives ERR_INTERNAL_ERROR even over -5. In the
// incomplete rows a completion callback is set but must stay uncalled.
INSTANTIATE_TEST_SUITE_P(
    Cases, HookResults,
    testing::Values(
        HookCase{"Incomplete", false, true, 0, 0, 0, {"consume(300)"}},
        HookCase{"IncompleteConsumerWarning", false, true, -5, 0, -5, {"consume(300)"}},
        HookCase{"Complete", true, true, 0, 0, 0, {"consume(300)", "complete(1,record)"}},
        HookCase{"CompletionErrorOverWarning",
                 true,
                 true,
                 -5,
                 ERR_BUFFER_OVERWRITE,
                 ERR_BUFFER_OVERWRITE,
                 {"consume(300)", "complete(1,record)"}},
        HookCase{"ConsumerErrorKept",
                 true,
                 true,
                 ERR_BUFFER_OVERWRITE,
                 -5,
                 ERR_BUFFER_OVERWRITE,
                 {"consume(300)", "complete(1,record)"}},
        HookCase{"CompleteWithoutCompletionCallback", true, false, 0, 0, ERR_INTERNAL_ERROR, {"consume(300)"}},
        HookCase{"NoCompletionCallbackOverAWarning", true, false, -5, 0, ERR_INTERNAL_ERROR, {"consume(300)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeSamplesHookTest, AConsumerThatEndsTheMeasurementStillHasItsAveragingAsked) {
  // The consumer finishes: it clears the record, the averaging is complete.
  state(0).setFreeSamplesCallback([](std::uint64_t, void*) -> std::int32_t {
    // Ends the measurement from inside its own consumer, so the hook has to cope with a record
    // that changes during the call.
    background::BackGroundAcquisitionError(0, -100201);
    return 0;
  });
  state(0).setCompletion(&completion, &calls);
  state(0).setDataAcq(&averaging);
  EXPECT_EQ(background::HandleFreeSamplesCallback(0, 1, true), ERR_INTERNAL_ERROR)
      << "the completion callback went with the measurement";
  EXPECT_TRUE(calls.empty());
}

TEST_F(FreeSamplesHookTest, AFinishedListIsEmptiedWithoutPumping) {
  registerOn(0);
  leaveSamplesToTake();
  // Neither board has a consumer registered, which makes the list finished; no "avail" entry may
  // appear for them.
  state(0).setOtherBoards({1, 2});
  EXPECT_EQ(background::HandleFreeSamplesCallback(0, 4, true), ERR_NONE);
  EXPECT_EQ(calls, (CallList{"consume(4)"}));
  EXPECT_TRUE(state(0).otherBoards().empty());
  EXPECT_TRUE(state(0).isRegistered()) << "its own consumer still runs";
}

TEST_F(FreeSamplesHookTest, ThePumpingPassesTheLockFlagAndItsResultIsMerged) {
  registerOn(0);
  leaveSamplesToTake();
  registerOn(2);
  state(0).setOtherBoards({2});
  // The 6 scans reported here are what the pumping then frees, and they reappear in "free(2,6)"
  // and "consume(6)".
  rings[2].available.push_back({0, 6});
  rings[2].freeResults.push_back(ERR_BUFFER_EXCEED_FREE_POS);
  // Both boards' consumers now answer -5, so the expected error can only come from the scripted
  // free.
  g_consumerResult = -5;
  EXPECT_EQ(background::HandleFreeSamplesCallback(0, 4, true), ERR_BUFFER_EXCEED_FREE_POS);
  // Board 2's own hook ran inside its free, so its consumer got its scans.
  EXPECT_EQ(calls, (CallList{"consume(4)", "avail(2)", "free(2,6)", "consume(6)"}));

  calls.clear();
  // Only the availability is scripted again, not a free error, so the consumer's -5 is what
  // remains as the result.
  rings[2].available.push_back({0, 6});
  EXPECT_EQ(background::HandleFreeSamplesCallback(0, 4, false), -5);
  EXPECT_EQ(calls, (CallList{"consume(4)", "avail(2)", "free(2,6)"})) << "without the lock no hook runs";
}

}  // namespace
}  // namespace background_test
