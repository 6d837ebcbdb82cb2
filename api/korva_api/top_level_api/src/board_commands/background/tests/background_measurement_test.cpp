// The measurement loop, the abnormal end of a measurement and the draining
// of the other boards, over the fixture's small rings.
#include <gtest/gtest.h>

#include <algorithm>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "KorvaBackends.h"
#include "KorvaBoard.h"
#include "NumericDispatch.h"
#include "background_fixture.h"

namespace background_test {
namespace {

// What the caller's callbacks saw. Its averaging object never completes:
// its one channel waits for a sample that the consumer never takes.
struct Caller {
  Caller() { avg.channels["AI0"].measurementNeeded = 1; }
  background::AvgDataAcq_tag avg;
  std::vector<std::string> terminations;  // "board:code"
  std::uint64_t scans = 0;
  std::uint64_t scansToTake = ~std::uint64_t{0};  // the consumer drops its callback after these
  int result = 0;                                 // what the consumer answers
};

// The context must be the Caller given to setAbnormalTermination. Board 0 ending with 1795 is kept
// as "0:1795".
void measurementTerminated(void* context, std::int32_t board, std::int32_t code) {
  static_cast<Caller*>(context)->terminations.push_back(std::to_string(board) + ":" + std::to_string(code));
}

// The registered callbacks are static functions, so they find the running test through `current`
// and their Caller through `consumers`. The Callers belong to the test bodies; only pointers to
// them are kept here.
class BackgroundMeasurementTest : public BackgroundFixture {
 protected:
  // A consumer on board b that counts into its Caller and drops its
  // free-samples callback once it has taken its scans.
  void registerConsumer(int b, Caller& caller) {
    consumers[b] = &caller;
    // This averaging object never completes, so a measurement set up here ends only when the
    // consumer drops its callback or when something fails.
    state(b).setDataAcq(&caller.avg);
    state(b).setAbnormalTermination(&measurementTerminated, &caller);
    state(b).setFreeSamplesCallback(consumerCallback(b));
    state(b).setDrainFailureTermination(&drainTerminated);
  }
  // Logs into the same list as the ring commands, so a test can check that the termination came
  // after the last of them.
  static void drainTerminated(std::int32_t b, bool linked) {
    current->calls.push_back("terminate(" + std::to_string(b) + (linked ? ",all)" : ")"));
  }
  // The callback receives no board number, so each board needs its own instantiation of consume.
  // The table must have an entry for each of the kBoards boards.
  static BackgroundMeasurementState::FreeSamplesCallback consumerCallback(int b) {
    static constexpr BackgroundMeasurementState::FreeSamplesCallback callbacks[] = {&consume<0>, &consume<1>,
                                                                                    &consume<2>};
    return callbacks[b];
  }
  template <int B>
  static std::int32_t consume(std::uint64_t scans, void*) {
    Caller& caller = *current->consumers[B];
    caller.scans += scans;
    // Batches are taken whole, so the count may pass the limit: with a limit of 5 and batches of 2
    // the callback is dropped at 6. Dropping it from inside the call is how a consumer says that
    // it has finished.
    if (caller.scans >= caller.scansToTake) current->state(B).setFreeSamplesCallback(nullptr);
    return caller.result;
  }
  void SetUp() override {
    BackgroundFixture::SetUp();
    current = this;
  }

  static inline BackgroundMeasurementTest* current = nullptr;
  Caller* consumers[kBoards] = {};
};

// Without a free-samples callback the loop neither queries the ring nor sleeps.
TEST_F(BackgroundMeasurementTest, NothingRegisteredEndsAtOnce) {
  EXPECT_EQ(background::PerformDataAcq(0), ERR_NONE);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(clock.sleeps.empty());
}

// The return value stays ERR_NONE although the measurement fails; the code arrives through the
// termination callback and lastError. With a sleep before each query, 60 polls reach 1980 ms,
// still short of the deadline, and the 61st ends it at 2013 ms.
TEST_F(BackgroundMeasurementTest, AnEmptyRingEndsTheMeasurementWith1795AfterTwoSeconds) {
  Caller caller;
  registerConsumer(0, caller);
  EXPECT_EQ(background::PerformDataAcq(0), ERR_NONE);

  EXPECT_EQ(caller.terminations, (std::vector<std::string>{"0:1795"}));
  EXPECT_EQ(state(0).freeSamplesCallback(), nullptr);
  EXPECT_EQ(state(0).lastError(), ERR_BUFFER_NO_AVAIL_DATA);
  EXPECT_FALSE(state(0).isRegistered());
  // 33 ms between polls; the first poll at or after the deadline ends it.
  EXPECT_TRUE(std::all_of(clock.sleeps.begin(), clock.sleeps.end(), [](auto ms) { return ms == 33; }));
  EXPECT_GE(clock.elapsedMs(), 2000);
  EXPECT_LT(clock.elapsedMs(), 2033);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "avail(0)"), static_cast<long>(clock.sleeps.size()));
  EXPECT_EQ(calls.back(), "terminate(0)");
}

// A gap of 55 empty polls lasts 1815 ms, and the batch after it comes at 1848 ms, within the two
// seconds. All 112 polls take 3696 ms, so a deadline that did not move would have ended the
// measurement before the second batch.
TEST_F(BackgroundMeasurementTest, ScansKeepTheMeasurementAliveUntilTheConsumerFinishes) {
  Caller caller;
  caller.scansToTake = 10;
  registerConsumer(0, caller);
  // Nearly two seconds without data twice: each batch moves the deadline.
  for (int i = 0; i < 55; ++i) rings[0].available.push_back({0, 0});
  rings[0].available.push_back({0, 4});
  for (int i = 0; i < 55; ++i) rings[0].available.push_back({0, 0});
  rings[0].available.push_back({0, 6});

  EXPECT_EQ(background::PerformDataAcq(0), ERR_NONE);
  EXPECT_TRUE(caller.terminations.empty());
  EXPECT_EQ(caller.scans, 10u);
  EXPECT_GT(clock.elapsedMs(), 3600);
  CallList frees;
  // Drops only the "avail" entries, so a "terminate" entry would stay in the list and fail the
  // comparison. It also shows that an empty poll of the measuring board frees nothing: there is no
  // "free(0,0)".
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(frees), [](const auto& c) { return c[0] != 'a'; });
  EXPECT_EQ(frees, (CallList{"free(0,4)", "free(0,6)"})) << "no clean-up after a finished measurement";
}

// A failed drain ends the board with the termination its own measurement
// registered; a measurement of another kind, which registered none (or a
// different one), never gets the balance check's clean-up.
TEST_F(BackgroundMeasurementTest, AFailedDrainRunsOnlyTheRegisteredTermination) {
  Caller caller;
  registerConsumer(0, caller);
  // Static, so that the lambda can reach it without a capture. It outlives the test body, hence
  // the clear for a repeated run.
  static std::vector<int> other;
  other.clear();
  state(0).setDrainFailureTermination([](std::int32_t b, bool) { other.push_back(b); });
  EXPECT_EQ(background::PerformDataAcq(0), ERR_NONE);
  EXPECT_EQ(other, std::vector<int>{0});
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "terminate(0)"), 0);
  EXPECT_EQ(state(0).drainFailureTermination(), nullptr) << "ended with the measurement";

  // The first run ended with its registrations cleared, so the board needs a new consumer. With no
  // drain-failure termination set, the abnormal-termination callback is still told, and `other`
  // keeps its single entry from the first run.
  Caller unregistered;
  registerConsumer(0, unregistered);
  state(0).setDrainFailureTermination(nullptr);
  EXPECT_EQ(background::PerformDataAcq(0), ERR_NONE);
  EXPECT_EQ(unregistered.terminations, (std::vector<std::string>{"0:1795"}));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "terminate(0)"), 0);
  EXPECT_EQ(other.size(), 1u);
}

// One scripted poll and the code it must end with. `code` is expected both in the termination
// callback and in lastError.
struct FailureCase {
  const char* name;
  std::pair<int, std::int32_t> available;
  int freeResult;
  int consumerResult;
  int code;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class MeasurementFailure : public BackgroundMeasurementTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(MeasurementFailure, EndsTheMeasurementWithTheCode) {
  const FailureCase& c = GetParam();
  Caller caller;
  caller.result = c.consumerResult;
  registerConsumer(0, caller);
  rings[0].available.push_back(c.available);
  rings[0].freeResults.push_back(c.freeResult);

  EXPECT_EQ(background::PerformDataAcq(0), ERR_NONE);
  EXPECT_EQ(caller.terminations, (std::vector<std::string>{"0:" + std::to_string(c.code)}));
  EXPECT_EQ(state(0).lastError(), c.code);
  EXPECT_EQ(calls.back(), "terminate(0)");
  EXPECT_EQ(clock.sleeps.size(), 1u) << "the first poll fails";
}

// Any nonzero result here ends the measurement, warnings included: the query's warning does so
// although it reports 5 scans. In the last case the free itself succeeds, and the consumer's
// -100017 comes back as the result of the free.
INSTANTIATE_TEST_SUITE_P(
    Failures, MeasurementFailure,
    testing::Values(FailureCase{"OverrunOfTheQuery", {ERR_BUFFER_OVERWRITE, 0}, 0, 0, ERR_BUFFER_OVERWRITE},
                    FailureCase{"WarningOfTheQuery", {WARNING_DMA_NOT_ASSIGNED, 5}, 0, 0, WARNING_DMA_NOT_ASSIGNED},
                    FailureCase{"FailedFree", {0, 5}, ERR_BUFFER_INVALID_FREE_POS, 0, ERR_BUFFER_INVALID_FREE_POS},
                    FailureCase{"ConsumerWarningThroughTheHook", {0, 5}, 0, -100017, -100017}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call clears the registration, so the second has nobody to tell and leaves the stored
// code as it was.
TEST_F(BackgroundMeasurementTest, TheAbnormalEndIsReportedOncePerRegistration) {
  Caller caller;
  registerConsumer(1, caller);
  // Only its address matters: a context that is not null lets the test see it cleared.
  int completionContext = 0;
  state(1).setCompletion(
      [](void*, std::int32_t, void*, BackgroundMeasurementState::FreeSamplesCallback,
         BackgroundMeasurementState::AbnormalTerminationCallback, void*) -> std::int32_t { return 0; },
      &completionContext);

  EXPECT_EQ(background::BackGroundAcquisitionError(1, ERR_BUFFER_OVERWRITE), ERR_NONE);
  EXPECT_EQ(background::BackGroundAcquisitionError(1, ERR_INVALID_BOARD_NO), ERR_NONE);

  EXPECT_EQ(caller.terminations, (std::vector<std::string>{"1:1794"}));
  EXPECT_EQ(state(1).lastError(), ERR_BUFFER_OVERWRITE) << "the second call found no measurement";
  EXPECT_EQ(state(1).freeSamplesCallback(), nullptr);
  EXPECT_EQ(state(1).completionCallback(), nullptr);
  EXPECT_EQ(state(1).completionContext(), nullptr);
  EXPECT_EQ(state(1).abnormalTerminationCallback(), nullptr);
  // A board that is no board has nothing registered.
  EXPECT_EQ(background::BackGroundAcquisitionError(7, ERR_BUFFER_OVERWRITE), ERR_NONE);
  EXPECT_EQ(background::BackGroundAcquisitionError(-1, ERR_BUFFER_OVERWRITE), ERR_NONE);
}

// The stop command tells a running measurement, and only a running one.
class StopDouble : public korva::IfStartStopAcq {
 public:
  int startAcquisition(int) override { return 0; }
  int stopAcquisition(int) override { return 0; }
  int getAcqState(int) override { return 3; }
};

TEST_F(BackgroundMeasurementTest, TheStopEndsARunningMeasurementWithItsWarning) {
  // The factory must be in place before createAll, which makes the backends that the stop command
  // uses.
  backendFactories().startStopAcq.setDefault([](int) { return std::make_shared<StopDouble>(); });
  for (int b : {0, 1}) {
    board(b).getBackends()->createAll(b);
    g_boardProps[b].AcqRunning = true;
  }
  Caller running, idle;
  registerConsumer(0, running);
  state(1).setAbnormalTermination(&measurementTerminated, &idle);  // registered, no free-samples callback

  // Code 0x0005 reaches CmdStopAcq through the row the fixture installs. The stop itself succeeds;
  // the warning goes only to the measurement's termination callback.
  EXPECT_EQ(InternalSetParam_i32(0, 0x0005, 0, true), ERR_NONE);
  EXPECT_EQ(InternalSetParam_i32(1, 0x0005, 0, true), ERR_NONE);
  EXPECT_EQ(running.terminations, (std::vector<std::string>{"0:-100201"}));
  EXPECT_FALSE(state(0).isRegistered());
  EXPECT_TRUE(idle.terminations.empty());
  // The factories outlive this test, so the double is taken out for the tests that follow.
  backendFactories().startStopAcq.clear();
}

// Each round polls the measuring board first and then the listed ones. Board 2 counts 2, 4, 6 and
// passes its 5; board 1 counts 0, 4, 8 and passes its 7. Both finish in round three, so round four
// polls board 0 alone, which goes from 9 to its 12.
TEST_F(BackgroundMeasurementTest, ListedBoardsAreDrainedInListOrderUntilAllFinished) {
  Caller lead, second, first;
  lead.scansToTake = 12;
  first.scansToTake = 5;   // board 2
  second.scansToTake = 7;  // board 1
  registerConsumer(0, lead);
  registerConsumer(2, first);
  registerConsumer(1, second);
  // The list runs against the board numbers, so draining in number order would fail the
  // comparison.
  state(0).setOtherBoards({2, 1});
  for (int i = 0; i < 4; ++i) {
    rings[0].available.push_back({0, 3});
    rings[2].available.push_back({0, 2});
    rings[1].available.push_back({0, i == 0 ? 0 : 4});
  }

  EXPECT_EQ(background::PerformDataAcq(0), ERR_NONE);
  CallList expected{"avail(0)", "free(0,3)", "avail(2)", "free(2,2)", "avail(1)", "free(1,0)",  // 0 scans: freed with 0
                    "avail(0)", "free(0,3)", "avail(2)", "free(2,2)", "avail(1)", "free(1,4)", "avail(0)", "free(0,3)",
                    "avail(2)", "free(2,2)", "avail(1)", "free(1,4)",
                    // both listed boards finished: the list is emptied, nothing more is pumped
                    "avail(0)", "free(0,3)"};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(state(0).otherBoards().empty());
  EXPECT_EQ(first.scans, 6u);
  EXPECT_EQ(second.scans, 8u);
  EXPECT_EQ(lead.scans, 12u);
  for (const Caller* c : {&lead, &first, &second}) EXPECT_TRUE(c->terminations.empty());
}

// What two listed boards answer in one pass, the merged result and the exact calls. A free result
// goes unused when the query before it already failed.
struct PumpCase {
  const char* name;
  std::pair<int, std::int32_t> first;  // available answer of board 1
  int firstFree;
  std::pair<int, std::int32_t> second;  // of board 2
  int secondFree;
  int result;
  CallList calls;
};
void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.name; }

class PumpMerge : public BackgroundMeasurementTest, public testing::WithParamInterface<PumpCase> {};

// No consumer is registered, so the merged result comes from the scripted answers alone.
TEST_P(PumpMerge, MergesTheResultsOfAllBoards) {
  const PumpCase& c = GetParam();
  rings[1].available.push_back(c.first);
  rings[1].freeResults.push_back(c.firstFree);
  rings[2].available.push_back(c.second);
  rings[2].freeResults.push_back(c.secondFree);
  EXPECT_EQ(background::pumpOtherBoards({1, 2}, true), c.result);
  EXPECT_EQ(calls, c.calls);
}

// An error wins over a warning whichever board comes first, and a warning wins over success. A
// board whose query returns a nonzero result is not freed, as the missing "free(1,0)" of the first
// case shows, but a problem on board 1 does not keep board 2 from being drained.
INSTANTIATE_TEST_SUITE_P(Results, PumpMerge,
                         testing::Values(PumpCase{"WarningThenError",
                                                  {WARNING_DMA_NOT_ASSIGNED, 0},
                                                  0,
                                                  {0, 3},
                                                  ERR_BUFFER_EXCEED_FREE_POS,
                                                  ERR_BUFFER_EXCEED_FREE_POS,
                                                  {"avail(1)", "avail(2)", "free(2,3)"}},
                                         PumpCase{"ErrorThenWarning",
                                                  {0, 2},
                                                  ERR_BUFFER_INVALID_START_POS,
                                                  {WARNING_DMA_NOT_ASSIGNED, 0},
                                                  0,
                                                  ERR_BUFFER_INVALID_START_POS,
                                                  {"avail(1)", "free(1,2)", "avail(2)"}},
                                         PumpCase{"WarningKeptOverSuccess",
                                                  {0, 1},
                                                  -100017,
                                                  {0, 0},
                                                  0,
                                                  -100017,
                                                  {"avail(1)", "free(1,1)", "avail(2)", "free(2,0)"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty list also counts as finished, so a measurement without other boards has none to wait
// for.
TEST_F(BackgroundMeasurementTest, AnEmptyListIsNotPumped) {
  EXPECT_EQ(background::pumpOtherBoards({}, true), ERR_NONE);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(background::allOtherBoardsFinished({}));
}

}  // namespace
}  // namespace background_test
