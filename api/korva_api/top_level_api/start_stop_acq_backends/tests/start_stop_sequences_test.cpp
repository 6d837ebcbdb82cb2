// The start and stop sequences of both back ends on scripted registers:
// the reset of a board that is not idle, the start counter, enable bit and
// constant-level routes of the start with their wait, the forced start of
// an armed board, the wait for idle, the routing restore and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BoardProp.h"
#include "SignalRouting.h"
#include "korva_test/captured_dev_log.h"
#include "start_stop_board.h"

namespace start_stop_test {
namespace {

using korva_test::CapturedDevLog;

constexpr std::uint32_t kLow = 0xF0;
constexpr std::uint32_t kPps = 0x17;
constexpr std::uint32_t kTrig0 = 0x00;
constexpr std::uint32_t kMaster = 1;
constexpr std::uint32_t kSlave = 0;
constexpr std::uint32_t kTriggerFalse = 15;
constexpr std::uint32_t kTriggerPosEdge = 1;

bool logHas(const CapturedDevLog& log, const std::string& text) { return log.all().find(text) != std::string::npos; }

using StartStopSequences = StartStopBoard;

TEST_F(StartStopSequences, TheStateComesFromBits24To26OfTheControlRegister) {
  const struct {
    std::uint32_t field;
    int state;
  } cases[] = {{0, 0}, {4, 0}, {1, 1}, {3, 3}, {2, -1}, {5, -1}, {6, -1}, {7, -1}};
  for (const auto& c : cases) {
    acq->values[kAcqControl] = 0x00000300u | (c.field << 24);  // other bits do not count
    EXPECT_EQ(backend_()->getAcqState(0), c.state) << c.field;
  }
  acq->failReads.insert(kAcqControl);
  EXPECT_EQ(backend_()->getAcqState(0), -1);
}

// A board that is not idle gets the reset pulse; the start goes on with
// the warning when the pulse idled it and ends with the error when not.
TEST_F(StartStopSequences, ABoardNotIdleIsResetBeforeTheStart) {
  const struct {
    const char* name;
    std::uint32_t state;
    bool resetIdles;
    int result;
    const char* message;
  } cases[] = {
      {"running, reset", 3, true, WARNING_ACQUISITION_ACQRESET, "Board not Idle before start"},
      {"unknown state, reset", 2, true, WARNING_ACQUISITION_ACQRESET, "Board not Idle before start"},
      {"still busy", 3, false, ERROR_ACQUISITION_BOARD_NOT_IDLE, "Board not Idle - could not be reset"},
  };
  for (const auto& c : cases) {
    acq->writes.clear();
    acq->values[kAcqControl] = c.state << 24;
    acq->resetIdles = c.resetIdles;
    CapturedDevLog log(LogOnWarning);
    EXPECT_EQ(start(), c.result) << c.name;
    EXPECT_TRUE(logHas(log, c.message)) << c.name << "\n" << log.all();
    // The pulse: bit 8 of 0x08 set, then cleared.
    EXPECT_EQ(writesTo(kBoardControl), (std::vector<std::uint32_t>{0x100, 0x000})) << c.name;
    const bool started = c.result <= 0;
    EXPECT_EQ(!writesTo(0x80).empty(), started) << c.name;
    EXPECT_EQ((acq->values[kAcqControl] & 0x100) != 0, started) << c.name;
  }
}

TEST_F(StartStopSequences, AnIdleBoardStartsWithoutPulse) {
  record().AcqProp.StartCounter = 5;
  EXPECT_EQ(start(), 0);
  EXPECT_TRUE(writesTo(kBoardControl).empty());
  EXPECT_EQ(acq->values[0x80], 4u);  // StartCounter - 1
  EXPECT_EQ(acq->values[kAcqControl] & 0x100, 0x100u);
  // Neither route is a constant level: no route written, no wait.
  EXPECT_TRUE(writesTo(kRouting).empty());
  EXPECT_TRUE(clock.sleeps.empty());
}

// Constant levels on both routes: each field becomes 0x0C, with the glitch
// filter in bit 6 of the field (bit 6 and bit 14 of the register); the AcqClk
// field (bits 16..22) and bit 7 keep their values.
TEST_F(StartStopSequences, ConstantLevelRoutesAreWrittenIntoTheirOwnFields) {
  const struct {
    std::uint32_t glitchFilt;
    std::uint32_t syncField;
    std::uint32_t startField;
  } cases[] = {{0, 0x0C, 0x0C}, {1, 0x4C, 0x4C}};
  for (const auto& c : cases) {
    acq->values[kRouting] = 0x00557FB3;  // AcqClk 0x55, start 0x7F, bit 7, sync 0x33
    record().SigRouting.AcqSync.Source = kLow;
    record().SigRouting.AcqStart.Source = kLow;
    record().SigRouting.AcqSync.GlitchFilt = c.glitchFilt;
    ASSERT_EQ(start(), 0);
    const std::uint32_t value = acq->values[kRouting];
    EXPECT_EQ(value & 0x7F, c.syncField) << c.glitchFilt;
    EXPECT_EQ((value >> 8) & 0x7F, c.startField) << c.glitchFilt;
    EXPECT_EQ(value & 0xFFFF8080u, 0x00550080u) << std::hex << value;
  }
}

// The wait before the start route: 10 ms + 10000 / rate ms, truncated.
TEST_F(StartStopSequences, TheStartRouteWaitsAfterTheRate) {
  const struct {
    float rate;
    std::uint32_t waitMs;
  } cases[] = {
      {1000.0f, 20},  // 10 + 10000/1000
      {100.0f, 110},  // 10 + 10000/100
      {3.0f, 3343},   // 10 + trunc(3333.33)
      {0.0f, 10},     // no rate: no division
      {-5.0f, 10},   {std::numeric_limits<float>::quiet_NaN(), 10},
  };
  record().SigRouting.AcqStart.Source = kLow;
  for (const auto& c : cases) {
    clock.sleeps.clear();
    record().SampleRateInfo[0].SampleRate = c.rate;
    ASSERT_EQ(start(), 0) << c.rate;
    EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{c.waitMs}) << c.rate;
  }
  // A rate too small for the wait to fit 32 bits waits as long as they hold.
  EXPECT_EQ(korva::startRouteWaitMs(1e-12f), std::numeric_limits<std::uint32_t>::max());
}

// A route that cannot be written ends the start with 100010 and leaves the
// board disabled again.
TEST_F(StartStopSequences, AFailedRouteWriteDisablesTheBoardAgain) {
  record().SigRouting.AcqSync.Source = kLow;
  for (bool failRead : {true, false}) {
    acq->failReads.clear();
    acq->failWrites.clear();
    (failRead ? acq->failReads : acq->failWrites).insert(kRouting);
    acq->writes.clear();
    EXPECT_EQ(start(), ERR_INTERNAL_ERROR) << failRead;
    const std::vector<std::uint32_t> control = writesTo(kAcqControl);
    ASSERT_EQ(control.size(), 2u) << failRead;
    EXPECT_EQ(control[0] & 0x100, 0x100u);
    EXPECT_EQ(control[1] & 0x100, 0u);
  }
}

// An armed board is forced to running (bit 9 set, bit 8 cleared), polled
// every 10 ms until it runs, released and then stopped.
TEST_F(StartStopSequences, StoppingAnArmedBoardForcesItsStartFirst) {
  acq->values[kAcqControl] = 0x01000100;  // armed, enabled
  // s0, the read of the forced-start write, two polls, running at the third.
  acq->stateReads = {1, 1, 1, 1, 3};
  CapturedDevLog log(LogOnWarning);
  EXPECT_EQ(stop(), 0);
  const std::vector<std::uint32_t> control = writesTo(kAcqControl);
  ASSERT_GE(control.size(), 2u);
  EXPECT_EQ(control[0] & 0x300, 0x200u);  // forced start, enable cleared
  EXPECT_EQ(control[1] & 0x200, 0u);      // released
  EXPECT_EQ(countSleeps(10), 3u);
  EXPECT_TRUE(logHas(log, "Trying to Stop, but not yet started!")) << log.all();
  EXPECT_FALSE(logHas(log, "Forced Bit SET: FAILED"));
}

TEST_F(StartStopSequences, AForcedStartThatNeverRunsIsReportedAndTheStopGoesOn) {
  acq->values[kAcqControl] = 0x01000100;
  acq->forcedStartRuns = false;
  acq->disableIdles = false;
  acq->resetIdles = false;
  acq->stateReads = std::deque<std::uint32_t>(200, 1);
  CapturedDevLog log(LogOnWarning);
  EXPECT_EQ(stop(), WARNING_ACQUISITION_ACQRESET);  // never idle either
  EXPECT_EQ(countSleeps(10), 100u);
  EXPECT_TRUE(logHas(log, "Forced Bit SET: FAILED [ACQUISITION State \"RUNNING\" in Synced Mode not reached]"));
  EXPECT_TRUE(logHas(log, "Board not Idle after stop"));
}

// A board that does not go idle after the stop: the readings 1 ms apart,
// one more millisecond, then the reset pulse and -250001. Vema2 reads 20
// times, Bresk 99 times.
TEST_F(StartStopSequences, TheIdleWaitEndsWithTheResetPulse) {
  const struct {
    const char* backend;
    std::size_t readings;
  } cases[] = {{"vema2", 20}, {"bresk", 99}};
  for (const auto& c : cases) {
    useBackend(c.backend);
    acq->writes.clear();
    clock.sleeps.clear();
    acq->values[kAcqControl] = 0x03000100;  // running, enabled
    acq->disableIdles = false;
    acq->resetIdles = true;
    CapturedDevLog log(LogOnWarning);
    EXPECT_EQ(stop(), WARNING_ACQUISITION_ACQRESET) << c.backend;
    EXPECT_EQ(countSleeps(1), c.readings + 1) << c.backend;
    EXPECT_EQ(writesTo(kBoardControl), (std::vector<std::uint32_t>{0x100, 0x000})) << c.backend;
    EXPECT_TRUE(logHas(log, "Board not Idle after stop")) << c.backend;
    EXPECT_FALSE(logHas(log, "Trying to Stop")) << c.backend;
  }
}

TEST_F(StartStopSequences, ARunningBoardThatGoesIdleStopsWithZero) {
  for (const char* backend : {"vema2", "bresk"}) {
    useBackend(backend);
    acq->values[kAcqControl] = 0x03000100;
    acq->writes.clear();
    EXPECT_EQ(stop(), 0) << backend;
    EXPECT_EQ(acq->values[kAcqControl] & 0x100, 0u) << backend;
    EXPECT_TRUE(writesTo(kBoardControl).empty()) << backend;
  }
}

// A stop that cannot clear the enable bit leaves a board that still
// acquires: it reports 100010. So does a device layer that refuses to
// finish the stop.
TEST_F(StartStopSequences, AStopThatCannotEndTheAcquisitionReportsInternalError) {
  for (const char* backend : {"vema2", "bresk"}) {
    useBackend(backend);
    acq->values[kAcqControl] = 0x03000100;
    acq->failWrites = {kAcqControl};
    EXPECT_EQ(stop(), ERR_INTERNAL_ERROR) << backend;
    acq->failWrites.clear();
    acq->values[kAcqControl] = 0x03000100;
    acq->finishAnswer = ApiFailed;
    EXPECT_EQ(stop(), ERR_INTERNAL_ERROR) << backend;
    acq->finishAnswer = ApiSuccess;
  }
}

// A board whose acquisition carries no scans (the CAN FD board) sets up no
// sync context on the driver: its stop asks the device side nothing, and a
// refusal there would have been no failure of the stop.
TEST_F(StartStopSequences, AStopOfABoardWithoutScansLeavesTheDeviceSideAlone) {
  rings().setScanDescriptor(0, nullptr);
  for (const char* backend : {"vema2", "bresk"}) {
    useBackend(backend);
    acq->values[kAcqControl] = 0x03000100;
    acq->finishAnswer = ApiFailed;
    EXPECT_EQ(stop(), 0) << backend;
    EXPECT_EQ(acq->values[kAcqControl] & 0x100, 0u) << backend;
  }
}

// The stop puts the configured routing back over exactly the fields the
// start overwrote with constant levels, whatever the conditions at stop.
TEST_F(StartStopSequences, TheStopRestoresWhatTheStartWrote) {
  const struct {
    const char* name;
    const char* backend;
    const char* timing;
    std::uint32_t mode, trigger, syncSource, startSource;
    bool syncWritten, startWritten;
  } cases[] = {
      {"vema2 start level only", "vema2", "", kMaster, kTriggerFalse, kTrig0, kLow, false, true},
      {"vema2 sync level only", "vema2", "", kMaster, kTriggerFalse, kLow, kTrig0, true, false},
      {"bresk timing slave with trigger", "bresk", "TimingOn", kSlave, kTriggerPosEdge, kTrig0, kTrig0, true, true},
      {"bresk timing on PPS", "bresk", "TimingOn", kMaster, kTriggerFalse, kPps, kPps, false, false},
      {"bresk master with trigger", "bresk", "TimingOff", kMaster, kTriggerPosEdge, kTrig0, kTrig0, true, false},
      {"bresk without trigger", "bresk", "TimingOff", kSlave, kTriggerFalse, kTrig0, kTrig0, true, true},
  };
  for (const auto& c : cases) {
    useBackend(c.backend, c.timing);
    record().AcqProp.OperationMode = c.mode;
    record().AcqProp.ExtTrigger = c.trigger;
    record().SigRouting.AcqSync.Source = c.syncSource;
    record().SigRouting.AcqStart.Source = c.startSource;
    acq->values[kRouting] = 0;
    acq->values[kAcqControl] = 0;
    ASSERT_EQ(SignalRoutingRegisterUpdater(0).updateGroupRegisters(0x8000), 0) << c.name;
    const std::uint32_t configured = acq->values[kRouting];

    ASSERT_EQ(start(), 0) << c.name;
    const std::uint32_t started = acq->values[kRouting];
    EXPECT_EQ((started & 0x7F) == 0x0C, c.syncWritten) << c.name;
    EXPECT_EQ(((started >> 8) & 0x7F) == 0x0C, c.startWritten) << c.name;

    acq->values[kAcqControl] |= 0x03000000;  // the device layer started it
    const std::size_t mark = acq->writes.size();
    EXPECT_EQ(stop(), 0) << c.name;
    EXPECT_EQ(acq->values[kRouting], configured) << c.name;
    EXPECT_EQ(writesTo(kRouting, mark).size(), std::size_t{c.syncWritten} + std::size_t{c.startWritten}) << c.name;
  }
}

// Bresk: always 50 ms before the start route; a board without timing
// updater counts as not in timing mode, which the log says.
TEST_F(StartStopSequences, BreskWaitsFiftyMillisecondsAndTakesNoUpdaterAsNoTimingMode) {
  useBackend("bresk");
  record().AcqProp.ExtTrigger = kTriggerFalse;
  record().SampleRateInfo[0].SampleRate = 100.0f;
  CapturedDevLog log(LogOnWarning);
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{50});
  EXPECT_EQ(acq->values[kRouting] & 0x7F7F, 0x0C0Cu);  // not in timing mode, no trigger: both routes
  EXPECT_TRUE(logHas(log, "no timing updater")) << log.all();
}

// Bresk's forced start needs the enable bit and keeps it; its stop leaves
// a disabled board's control register alone.
TEST_F(StartStopSequences, BreskForcesOnlyAnEnabledBoard) {
  useBackend("bresk");
  acq->values[kAcqControl] = 0x01000100;  // armed, enabled
  acq->stateReads = {1};
  EXPECT_EQ(stop(), 0);
  std::vector<std::uint32_t> control = writesTo(kAcqControl);
  ASSERT_GE(control.size(), 3u);
  EXPECT_EQ(control[0] & 0x300, 0x300u);  // bit 9 set, bit 8 kept
  EXPECT_EQ(control[2] & 0x100, 0u);      // then disabled

  acq->writes.clear();
  acq->values[kAcqControl] = 0x01000000;  // armed (s0), not enabled, then idle
  acq->stateReads = {1, 0};
  CapturedDevLog log(LogOnWarning);
  EXPECT_EQ(stop(), 0);
  EXPECT_TRUE(writesTo(kAcqControl).empty());
  EXPECT_FALSE(logHas(log, "Trying to Stop"));
}

TEST_F(StartStopSequences, TheBoardCheckComesFirst) {
  const struct {
    const char* name;
    int boards;
    bool open;
    int board;
    int result;
  } cases[] = {
      {"no boards", 0, true, 0, ERR_BOARD_NOT_FOUND},
      {"beyond the boards", 1, true, 1, ERR_INVALID_BOARD_NO},
      {"closed", 1, false, 0, ERR_BOARD_NOT_OPEN},
  };
  for (const auto& c : cases) {
    g_boardCount = c.boards;
    record().Opened = c.open;
    acq->writes.clear();
    EXPECT_EQ(backend_()->startAcquisition(c.board), c.result) << c.name;
    EXPECT_EQ(backend_()->stopAcquisition(c.board), c.result) << c.name;
    EXPECT_TRUE(acq->writes.empty()) << c.name;
  }
}

TEST_F(StartStopSequences, AControllerBoardStartsAndStopsWithoutRegisterAccess) {
  identity().setArchetype(13);
  acq->values[kAcqControl] = 0x03000000;
  const int readsBefore = acq->stateReadCount;
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(stop(), 0);
  EXPECT_TRUE(acq->writes.empty());
  EXPECT_EQ(acq->stateReadCount, readsBefore);
}

}  // namespace
}  // namespace start_stop_test
