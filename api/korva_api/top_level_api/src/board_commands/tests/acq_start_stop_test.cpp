// The acquisition start, stop and state commands around a recording
// start/stop back end, and the sample positions read from the board's
// counter register.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "AcqStartStop.h"
#include "ApiErrorCodes.h"
#include "BoardRings.h"
#include "KorvaBackends.h"
#include "KorvaIoctl.h"
#include "board_commands_fixture.h"
#include "korva_test/captured_dev_log.h"
#include "sim_entries_double.h"

namespace board_commands_test {
namespace {

using korva_test::CapturedDevLog;

// Drives the start, stop and state commands, mostly through the numeric switch, and checks the
// returned codes, the running flag and the calls that reach the recorders. Back end, CAN proxy and
// passes write into one shared list, so a comparison also proves their order; tests clear it
// between phases. Scripted results are used up one by one, after which the recorders answer 0. The
// position tests set a modelled counter register and read a 64-bit position, which builds on what
// the ring kept from the read before.
class AcqStartStopTest : public BoardCommandsFixture {
 protected:
  void TearDown() override {
    // Both switches are global and would carry over into the next test. They are reset first
    // because the base clean-up still closes DMA and the board.
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    g_simulatedMode = false;
    BoardCommandsFixture::TearDown();
  }
  // The board's hardware sample counter (BAR 1, 0x18).
  void counter(uint32_t value) { boards[0]->setReg(1, 0x18, value); }
  // The position updateSampleCount reports for ring 0 (with its result).
  std::pair<int, uint64_t> position(int ring = 0) {
    // A start value no test expects as a position, so a call that leaves the count unwritten is
    // noticed.
    uint64_t count = 0xDEAD;
    const int result = updateSampleCount(0, ring, &count);
    return {result, count};
  }
};

// Looks for a part of the text, and only among the records of the given severity.
bool logHas(const CapturedDevLog& log, SpdLevel level, const std::string& text) {
  for (const auto& record : log.recordsAt(level))
    if (record.text.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(AcqStartStopTest, StartAndStopKeepTheRecordAroundTheBackEnd) {
  CapturedDevLog log(LogDeveloperDebug);
  // Positions other than 0, so that the reset by the start can be seen on both rings.
  rings(0).setBufferPosition(0, 70);
  rings(0).setBufferPosition(1, 80);

  EXPECT_EQ(set(0, 0x0004, 0), ERR_NONE);
  // The CAN proxy is told and the scaling written before the back end starts; the stop below
  // reverses this and tells the proxy last. 0x186a0 is 100000, as the recorder prints values in
  // hex.
  EXPECT_EQ(calls, (CallList{"canStartStop", "calData(0,0x186a0)", "start(0)"}));
  EXPECT_TRUE(running());
  EXPECT_EQ(rings(0).getBufferPosition(0), 0u);
  EXPECT_EQ(rings(0).getBufferPosition(1), 0u);
  EXPECT_TRUE(logHas(log, SpdLevel::debug, "StartAcq executed"));

  calls.clear();
  EXPECT_EQ(set(0, 0x0004, 0), ERR_DAQ_ALREADY_STARTED);
  EXPECT_TRUE(calls.empty()) << "a second start changes nothing";
  EXPECT_TRUE(logHas(log, SpdLevel::err, "ERR_DAQ_ALREADY_STARTED (0x0202)"));

  EXPECT_EQ(set(0, 0x0005, 0), ERR_NONE);
  EXPECT_EQ(calls, (CallList{"stop(0)", "canStartStop"}));
  EXPECT_FALSE(running());
  EXPECT_TRUE(logHas(log, SpdLevel::debug, "StopAcq executed"));
  EXPECT_FALSE(logHas(log, SpdLevel::err, "executed")) << "the executed lines are no errors";

  calls.clear();
  EXPECT_EQ(set(0, 0x0005, 0), WARNING_DAQ_NOT_STARTED);
  EXPECT_TRUE(calls.empty()) << "an idle board's back end is not asked to stop";
}

TEST_F(AcqStartStopTest, TheStopEndsABackgroundMeasurementAndTheTedsSensorList) {
  korva_seams::backgroundAcquisitionStopped.refill([this](int b) {
    calls.push_back(fmt::format("background({})", b));
    return 0;
  });
  korva_seams::clearTedsFoundSensors.refill([this](int b) {
    calls.push_back(fmt::format("teds({})", b));
    return 0;
  });
  // Sets the flag directly instead of starting, which keeps start calls out of the list compared
  // next.
  markRunning();
  EXPECT_EQ(set(0, 0x0005, 0), ERR_NONE);
  EXPECT_EQ(calls, (CallList{"stop(0)", "background(0)", "canStartStop"})) << "a board without TEDS access";

  // Only the access's presence is looked at, never the access itself.
  auto anchor = std::make_shared<int>(0);
  // The aliasing constructor shares ownership of the int while yielding a non-null pointer of the
  // interface type. No object of that type exists behind it, so no member may be called through
  // it.
  backendFactories().tedsHWAccess.setDefault([anchor](int) {
    return std::shared_ptr<teds::IfTEDSHWAccess>(anchor, reinterpret_cast<teds::IfTEDSHWAccess*>(anchor.get()));
  });
  // The changed factory takes effect only when the back ends are created again.
  makeBackends();
  calls.clear();
  markRunning();
  EXPECT_EQ(set(0, 0x0005, 0), ERR_NONE);
  EXPECT_EQ(calls, (CallList{"stop(0)", "background(0)", "canStartStop", "teds(0)"}));
}

// Start and stop check in a different order, so the table has a result column for each: index 129
// or -1 gives ERR_BOARD_NOT_FOUND from the start but ERR_INVALID_BOARD_NO from the stop.
TEST_F(AcqStartStopTest, TheHandlersRefuseBoardsThatCannotAcquire) {
  struct Case {
    const char* name;
    int boardCount;
    int board;
    bool open;
    int startResult;
    int stopResult;
  } const cases[] = {
      {"no boards", 0, 0, true, ERR_BOARD_NOT_FOUND, ERR_BOARD_NOT_FOUND},
      {"an index beyond the boards", 1, 1, true, ERR_INVALID_BOARD_NO, ERR_INVALID_BOARD_NO},
      {"an index beyond the board records", 1, 129, true, ERR_BOARD_NOT_FOUND, ERR_INVALID_BOARD_NO},
      {"a negative index", 1, -1, true, ERR_BOARD_NOT_FOUND, ERR_INVALID_BOARD_NO},
      {"a closed board", 1, 0, false, ERR_BOARD_NOT_OPEN, ERR_BOARD_NOT_OPEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_boardCount = c.boardCount;
    g_boardProps[0].Opened = c.open;
    // The handlers are called directly, so the codes are their own and not an answer of the
    // numeric switch.
    EXPECT_EQ(CmdStartAcq(c.board, 0x0004, 0), c.startResult);
    // Board 0 is marked running so that a refused stop can be seen to leave the flag alone.
    markRunning();
    EXPECT_EQ(CmdStopAcq(c.board), c.stopResult);
    EXPECT_TRUE(running());
    g_boardProps[0].AcqRunning = false;
    EXPECT_TRUE(calls.empty());
  }
  // The last row leaves the board marked closed; the record is put back before the fixture's
  // clean-up.
  g_boardCount = 1;
  g_boardProps[0].Opened = true;
}

TEST_F(AcqStartStopTest, WithoutBackEndNothingStartsAndARunningFlagCanBeCleared) {
  makeBackends(false);
  EXPECT_EQ(set(0, 0x0004, 0), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(running());
  markRunning();
  EXPECT_EQ(set(0, 0x0005, 0), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(running()) << "nothing can stop the board: a later start must not be refused with 514";
  // The missing back end shows in the value alone: getNumber also expects the call itself to
  // return ERR_NONE.
  EXPECT_EQ(getNumber(0x0032), 0xFFFF);
}

// A negative code is a warning and counts as accepted, so -100017 is returned and the board still
// runs; the positive 530 refuses the start.
TEST_F(AcqStartStopTest, TheBackEndsAnswerDecidesTheRunningFlag) {
  struct Case {
    const char* name;
    int startAnswer;
    int result;
    bool running;
  } const cases[] = {
      {"accepted", 0, 0, true},
      {"accepted with a warning", -100017, -100017, true},
      {"refused", 530, 530, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startStop->startResults = {c.startAnswer};
    EXPECT_EQ(set(0, 0x0004, 0), c.result);
    EXPECT_EQ(running(), c.running);
    // Without this, the next row's start would be refused as already started.
    g_boardProps[0].AcqRunning = false;
  }
}

TEST_F(AcqStartStopTest, ARefusedStopIsAskedAgainByTheNextStop) {
  ASSERT_EQ(set(0, 0x0004, 0), ERR_NONE);
  calls.clear();
  // One scripted refusal only: the second stop finds the queue empty and gets 0.
  startStop->stopResults = {ERR_INVALID_IOCTL};
  EXPECT_EQ(set(0, 0x0005, 0), ERR_INVALID_IOCTL);
  EXPECT_TRUE(running()) << "the board still acquires";
  EXPECT_EQ(calls, CallList{"stop(0)"}) << "no clean-up after a refused stop";
  EXPECT_EQ(set(0, 0x0004, 0), ERR_DAQ_ALREADY_STARTED);

  EXPECT_EQ(set(0, 0x0005, 0), ERR_NONE);
  // The list was not cleared after the refusal, so it also proves that the start refused in
  // between never reached the back end.
  EXPECT_EQ(calls, (CallList{"stop(0)", "stop(0)", "canStartStop"}));
  EXPECT_FALSE(running());
}

// The board layer's close and reopen leave a running acquisition alone:
// their callers stop it first, and only on an open board that acquires.
TEST_F(AcqStartStopTest, AStopBeforeTheCloseStopsOnlyARunningOpenBoard) {
  // Board 0 is valid but idle; the other two indices lie just outside the record table on either
  // side.
  stopAcquisitionBeforeClose(0);
  stopAcquisitionBeforeClose(-1);
  stopAcquisitionBeforeClose(kBoardPropCount);
  EXPECT_TRUE(calls.empty()) << "nothing runs, or no such record";

  ASSERT_EQ(set(0, 0x0004, 0), ERR_NONE);
  calls.clear();
  // Only the open flag changes while the running flag stays set, so this case rests on the open
  // check alone.
  g_boardProps[0].Opened = false;
  stopAcquisitionBeforeClose(0);
  EXPECT_TRUE(calls.empty()) << "a closed board";
  g_boardProps[0].Opened = true;

  startStop->stopResults = {ERR_INVALID_IOCTL};
  stopAcquisitionBeforeClose(0);
  EXPECT_TRUE(running()) << "a refused stop is only logged";
  stopAcquisitionBeforeClose(0);
  EXPECT_FALSE(running());
  EXPECT_EQ(calls, (CallList{"stop(0)", "stop(0)", "canStartStop"}));
}

// Simulator entries whose acquisition start fails; nothing else is called.
class RefusingDeviceStart : public AnsweringSimEntries {
 public:
  RefusingDeviceStart() : AnsweringSimEntries(ApiFailed) {}
  int starts = 0;
  std::int32_t SimDevAcqStart(plat::HANDLE) override {
    ++starts;
    return ApiFailed;
  }
};

// A device start that fails after the back end has started must be undone by a stop. The device is
// asked in simulation or when a ring carries scans; in the third row neither holds, so the
// refusing device is never called and the start succeeds.
TEST_F(AcqStartStopTest, AFailedDeviceStartStopsTheBoardAgain) {
  struct Case {
    const char* name;
    bool simulated;
    std::int32_t scanSize;  // of ring 1; 0 without scan descriptor
    int result;
    CallList backend;
    bool deviceAsked;
  } const cases[] = {
      {"simulation", true, 0, ERR_DAQ_CANNOT_START, {"start(0)", "stop(0)"}, true},
      {"a ring that carries scans", false, 24, ERR_DAQ_CANNOT_START, {"start(0)", "stop(0)"}, true},
      {"hardware without scan rings", false, 0, ERR_NONE, {"start(0)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeScanRings(0, c.scanSize);
    // A new device for each row, so its start counter begins at 0.
    auto device = std::make_shared<RefusingDeviceStart>();
    sim::installSimulatorDeviceAccess(device);
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_simulatedMode = c.simulated;
    calls.clear();

    EXPECT_EQ(set(0, 0x0004, 0), c.result);
    EXPECT_EQ(device->starts, c.deviceAsked ? 1 : 0);
    CallList backend;
    // Keeps names that begin with "st", that is start and stop; "canStartStop" and "calData" begin
    // otherwise and drop out.
    for (const std::string& call : calls)
      if (call.rfind("st", 0) == 0) backend.push_back(call);
    EXPECT_EQ(backend, c.backend);
    EXPECT_EQ(running(), c.result == ERR_NONE) << "only a board that acquires is marked running";

    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    g_boardProps[0].AcqRunning = false;
  }
}

// States 0, 1 and 3 pass through unchanged, and others such as 2, 4 and 255 read as 0xFFFF. A null
// target is answered with ERR_PARAM_INVALID.
TEST_F(AcqStartStopTest, TheStateNamesOnlyIdleArmedAndRunning) {
  const std::pair<int, int32_t> cases[] = {{0, 0}, {1, 1}, {3, 3}, {2, 0xFFFF}, {4, 0xFFFF}, {255, 0xFFFF}};
  for (auto [hardware, reported] : cases) {
    startStop->state = hardware;
    EXPECT_EQ(getNumber(0x0032), reported) << hardware;
  }
  EXPECT_EQ(CmdGetAcqState(0, 0x0032, nullptr), ERR_PARAM_INVALID);
}

// The register has 32 bits and the position 64. A reading below the low half of the last position
// counts as one wrap: 0x10 after 0xFFFFFFF0 gives 0x100000010, and 0x08 after that gives
// 0x200000008.
TEST_F(AcqStartStopTest, ThePositionFollowsTheCounterAcrossItsWrap) {
  startStop->state = 3;
  counter(0xFFFFFFF0u);
  EXPECT_EQ(position(), std::pair(0, uint64_t{0xFFFFFFF0u}));
  counter(0x10);
  EXPECT_EQ(position(), std::pair(0, uint64_t{0x100000010u})) << "0x20 on, not backwards";
  counter(0x08);
  EXPECT_EQ(position(), std::pair(0, uint64_t{0x200000008u})) << "a counter below the position wrapped again";
  EXPECT_EQ(updateSampleCount(0, 0, nullptr), ERR_NONE) << "no count wanted";
}

TEST_F(AcqStartStopTest, AFailedCounterReadNeitherMovesNorLiftsThePosition) {
  CapturedDevLog log(LogOnError);
  startStop->state = 3;
  counter(0x40);
  ASSERT_EQ(position(), std::pair(0, uint64_t{0x40}));

  // All ones is treated as a failed read. Taken as a count, it would make the following 0x60 look
  // like a wrap and yield 0x100000060 instead of 0x60.
  counter(0xFFFFFFFFu);
  EXPECT_EQ(position(), std::pair(0, uint64_t{0x40}));
  EXPECT_TRUE(logHas(log, SpdLevel::err, "Fishy raw sample count :  uint32 scnt = 0xFFFFFFFF,"));
  counter(0x60);
  EXPECT_EQ(position(), std::pair(0, uint64_t{0x60})) << "the next good read continues where the position stood";

  // Here the register access itself fails: the error is returned, the caller's count stays
  // untouched and the ring keeps 0x60.
  boards[0]->failCall(KORVA_BAR_GET);
  uint64_t count = 0xDEAD;
  EXPECT_EQ(updateSampleCount(0, 0, &count), ERR_INTERNAL_ERROR);
  EXPECT_EQ(count, 0xDEADu);
  EXPECT_EQ(rings(0).getBufferPosition(0), 0x60u);
}

TEST_F(AcqStartStopTest, APositionReadWhileNothingRunsStartsAgainAtZero) {
  rings(0).setBufferPosition(1, 0x500);
  // Any state but running would do for the name; the test uses 1, and the position of 0x500 is
  // dropped from the ring as well as from the answer.
  startStop->state = 1;
  EXPECT_EQ(position(1), std::pair(0, uint64_t{0}));
  EXPECT_EQ(rings(0).getBufferPosition(1), 0u);
  // Starts at 7 so that the 0 written along with the warning can be told from an untouched value.
  // updateSampleCount above returns 0 in the same state, not this warning.
  uint32_t raw = 7;
  EXPECT_EQ(getSampleCountfromHW(0, 0, &raw), WARNING_DAQ_NOT_STARTED);
  EXPECT_EQ(raw, 0u);
}

}  // namespace
}  // namespace board_commands_test
