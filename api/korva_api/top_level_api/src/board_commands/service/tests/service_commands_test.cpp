// The board service commands on a board whose back ends are recording
// doubles: what each command decides itself (ranges, groups, pointers,
// the peripheral and its text) and what it hands to which back end.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardCanProxy.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "E2PromFacet.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ServiceCommands.h"
#include "board_fixture.h"
#include "korva_core/Seams.h"
#include "korva_test/captured_dev_log.h"

namespace {

// Every call of a double, in order, as "name(arguments)".
using CallLog = std::vector<std::string>;

// The answer fields preset what the double returns, and periods and asked record what reached it.
// The overrides with empty bodies leave no trace, so a test cannot tell from this double whether
// they were called.
class RecordingCanProxy : public IfBoardCanProxy {
 public:
  void attachBackends(std::shared_ptr<can::IfCANBackend>, std::shared_ptr<can::IfCANDataSimulationBackend>) override {}
  void setFrameDmaChannel(std::uint32_t) override {}
  void releaseBackend() override {}
  // The period is noted before the answer goes out, so a period that the proxy itself refuses
  // still appears in the list. That separates a refusal by the proxy from one by the command,
  // which leaves the list empty.
  int setAsyncPollingTime(int periodMs) override {
    periods.push_back(periodMs);
    return pollingAnswer;
  }
  bool isOpen() const override { return open; }
  bool isStarted() const override { return false; }
  void notifyAcquisitionStartStop() override {}
  bool supportsBusFaultReport() const override { return reportsBusFaults; }
  bool isBusFault(int channel) const override {
    asked.insert(channel);
    return faults.count(channel) != 0;
  }

  std::vector<int> periods;
  int pollingAnswer = 0;
  bool open = true;
  bool reportsBusFaults = true;
  std::set<int> faults;
  // Mutable because isBusFault is const and still has to note the channel. As a set it counts a
  // channel once, however often it is asked.
  mutable std::set<int> asked;
};

// Most calls are noted as text in the order they arrive, so a test can compare both which steps a
// command took and their sequence. The object has to stay assignable: the timing test resets it by
// assigning a fresh one.
class RecordingTiming : public param_update_timing::IfUpdateTiming {
 public:
  bool hasBoardTiming(int board) override { return note("hasBoardTiming", board, hasTiming); }
  bool isBoardInTimingMode(int board) override { return note("isBoardInTimingMode", board, inTimingMode); }
  int issueResync(int board) override { return note("issueResync", board, resyncResult); }
  int getTimingState(int board, std::int32_t* state) override {
    // The output is written through without a null check and even when stateResult is an error. A
    // command therefore has to refuse a null pointer before it gets here.
    if (writesState) *state = timingState;
    return note("getTimingState", board, stateResult);
  }
  int updateSystemTimeStruct(int board) override { return note("updateSystemTimeStruct", board, systemTimeResult); }
  int updateAcqStartTimeStruct(int board) override {
    return note("updateAcqStartTimeStruct", board, acqStartTimeResult);
  }
  // The answer is fixed, but the call is still noted, so an unexpected hardware update would show
  // up in the compared call lists.
  int updateHardware(int board) override { return note("updateHardware", board, 0); }
  // The byte accesses and the configuration query are not noted; a call to them would not change
  // the compared lists.
  int readMcuByte(int, std::uint32_t, std::uint8_t*) override { return -100011; }
  int writeMcuByte(int, std::uint32_t, std::uint8_t) override { return -100011; }
  std::string getPtp4lConfig() const override { return {}; }

  bool hasTiming = true;
  bool inTimingMode = true;
  int resyncResult = 0;
  int timingState = 0;
  // A network node on hardware reports no state and leaves the output.
  bool writesState = true;
  int stateResult = 0;
  int systemTimeResult = 0;
  int acqStartTimeResult = 0;
  CallLog calls;

 private:
  // The answer's type follows the argument, so the bool and the int queries share one recorder.
  // Board 0 gives an entry such as "issueResync(0)".
  template <class T>
  T note(const char* name, int board, T answer) {
    calls.push_back(std::string(name) + "(" + std::to_string(board) + ")");
    return answer;
  }
};

// One answer serves set, clear and setGroup, so a test that changes it changes the result of
// whichever call comes next.
class RecordingDiscret : public discret::IfDiscretAccess {
 public:
  int set(int channel) override { return note("set(" + std::to_string(channel) + ")"); }
  int clear(int channel, bool force) override {
    // The force flag appears in the text only when it is true: "clear(5)" is a clear without
    // force, "clear(100000,force)" one with it.
    return note("clear(" + std::to_string(channel) + (force ? ",force)" : ")"));
  }
  int setGroup(int group, std::uint32_t pattern) override {
    // The longest text, with an eleven-character group number, takes 32 characters and the
    // terminator, so 40 are enough. The pattern is padded to eight hexadecimal digits, which keeps
    // its leading zeros comparable.
    char text[40];
    std::snprintf(text, sizeof text, "setGroup(%d,0x%08X)", group, pattern);
    return note(text);
  }
  int answer = 0;
  CallLog calls;

 private:
  int note(std::string call) {
    calls.push_back(std::move(call));
    return answer;
  }
};

// The connector-block access is only handed on to the seams, never used
// here: a stand-in address serves as the block.
std::shared_ptr<xk27r::XK27RAccess> standInConnectorBlock() {
  // Static, so the address stays valid however long a copy of the pointer lives. No XK27RAccess
  // exists at that address: code may compare the pointer or pass it on, but must not use the
  // object behind it. The empty deleter is needed because nothing was allocated.
  static int block = 0;
  return std::shared_ptr<xk27r::XK27RAccess>(reinterpret_cast<xk27r::XK27RAccess*>(&block), [](xk27r::XK27RAccess*) {});
}

// SetUp gives board 0 the recording CAN proxy and nothing more. The timing, discrete and
// connector-block doubles reach the board through installBackends, so a test that leaves out that
// call sees a board without them.
class ServiceCommandTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    remakeBoards(true);
  }
  // One found board; with the recording CAN proxy, or with the proxy the
  // board is made with, which has no CAN back end.
  void remakeBoards(bool withRecordingProxy) {
    // The old manager goes before the new one is made, and a proxy set on its board goes with it.
    // That is how remakeBoards(false) gets rid of the recording proxy that SetUp installed.
    releaseBoardMgr();
    createBoardMgr();
    if (withRecordingProxy) getBoardMgr().partAt<BoardBackendAccess>(0)->setCANBackendProxy(canProxy);
    g_boardCount = 1;
  }
  // Board 0 with the recording timing updater, discrete access and
  // connector block.
  void installBackends() {
    // The factories capture the fixture and read its members when they are called, not when they
    // are installed. They have to be in place before createAll, which builds the board's back ends
    // from them.
    backendFactories().updateTiming.setDefault([this](int) { return timing; });
    backendFactories().discretAccess = [this](int) { return discret; };
    backendFactories().xk27rAccess = [this](int) { return connectorBlock; };
    backends(0).getBackends()->createAll(0);
  }
  // This is a reference into the global record of board 0, so a test sets a channel count by plain
  // assignment.
  static BOARD_FEATURE_COUNTS& counts() { return g_boardProps[0].FeatureInfo.Board; }

  std::shared_ptr<RecordingCanProxy> canProxy = std::make_shared<RecordingCanProxy>();
  std::shared_ptr<RecordingTiming> timing = std::make_shared<RecordingTiming>();
  std::shared_ptr<RecordingDiscret> discret = std::make_shared<RecordingDiscret>();
  std::shared_ptr<xk27r::XK27RAccess> connectorBlock = standInConnectorBlock();
};

// No case expects this number as a result, so an output that still holds it shows that the command
// did not write there.
constexpr std::int32_t kUntouched = 0x5A5A5A5A;

// Both limits belong to the range: 10 and 1000 are handed on, 9 and 1001 are not. A period of -10
// is refused as well, so the sign counts.
TEST_F(ServiceCommandTest, ThePollingPeriodMustLieBetween10And1000Ms) {
  const struct Case {
    int period;
    int proxyAnswer;
    int result;
    std::vector<int> handedOn;
  } cases[] = {
      {9, ERR_NONE, ERR_INVALID_VALUE, {}},   {1001, ERR_NONE, ERR_INVALID_VALUE, {}},
      {-10, ERR_NONE, ERR_INVALID_VALUE, {}}, {10, ERR_NONE, ERR_NONE, {10}},
      {1000, ERR_NONE, ERR_NONE, {1000}},     {250, ERR_INVALID_IOCTL, ERR_INVALID_IOCTL, {250}},
  };
  for (const Case& c : cases) {
    // The proxy is shared by the cases, so its list is emptied before each one.
    canProxy->periods.clear();
    canProxy->pollingAnswer = c.proxyAnswer;
    EXPECT_EQ(CmdSetAsyncPollingTime(0, c.period), c.result) << c.period;
    EXPECT_EQ(canProxy->periods, c.handedOn) << c.period;
  }
  remakeBoards(false);
  EXPECT_EQ(CmdSetAsyncPollingTime(0, 100), ERR_NOT_SUPPORTED_FUNCTION) << "a board without CAN back end";
  EXPECT_EQ(CmdSetAsyncPollingTime(0, 5), ERR_INVALID_VALUE) << "the range comes first";
}

// Code 0x0060 addresses group 0 and 0x0061 group 1, whose first channel is 32. One existing
// channel is enough for a group: 33 channels admit group 1, while 32 do not. The pattern is not
// cut to the channel count, as 8 channels still hand on all 32 bits.
TEST_F(ServiceCommandTest, AGroupPatternNeedsTheGroupsFirstChannel) {
  installBackends();
  const struct Case {
    std::uint32_t channels;
    int code;
    int result;
    CallLog calls;
  } cases[] = {
      {8, 0x0060, ERR_NONE, {"setGroup(0,0xF00FF00F)"}},
      {8, 0x0061, ERR_DI_CHANNEL_NOT_VALID, {}},
      {0, 0x0060, ERR_DI_CHANNEL_NOT_VALID, {}},
      {0, 0x0061, ERR_DI_CHANNEL_NOT_VALID, {}},
      {32, 0x0060, ERR_NONE, {"setGroup(0,0xF00FF00F)"}},
      // Channels 32..63 do not exist on a board with 32.
      {32, 0x0061, ERR_DI_CHANNEL_NOT_VALID, {}},
      {33, 0x0061, ERR_NONE, {"setGroup(1,0xF00FF00F)"}},
      {64, 0x0061, ERR_NONE, {"setGroup(1,0xF00FF00F)"}},
  };
  for (const Case& c : cases) {
    discret->calls.clear();
    counts().MaxChannelCountDiscret = c.channels;
    // The pattern has its top bit set and is therefore negative as an int. The expected text shows
    // that the bits come through the conversion unchanged.
    EXPECT_EQ(CmdDiscretGroup32Set(0, c.code, static_cast<int>(0xF00FF00Fu)), c.result)
        << c.channels << " channels, code " << c.code;
    EXPECT_EQ(discret->calls, c.calls) << c.channels << " channels, code " << c.code;
  }
}

TEST_F(ServiceCommandTest, DiscreteCommandsHandTheChannelToTheDiscreteAccess) {
  installBackends();
  counts().MaxChannelCountDiscret = 8;
  // An error from the access, for a channel the board does have, shows that the command returns
  // that answer instead of one of its own.
  discret->answer = ERR_DI_CHANNEL_NOT_VALID;
  EXPECT_EQ(CmdDiscretStateSet(0, 0x0050, 3), ERR_DI_CHANNEL_NOT_VALID) << "the access's own answer";
  discret->answer = ERR_NONE;
  EXPECT_EQ(CmdDiscretStateClear(0, 0x0051, 5, false), ERR_NONE);
  EXPECT_EQ(CmdDiscretStateClear(0, 0x0051, kAllDiscretChannels, true), ERR_NONE);
  // The constant for all channels is handed on as the number 100000 although the board has 8
  // channels, so the command must not hold it against the channel count.
  EXPECT_EQ(discret->calls, (CallLog{"set(3)", "clear(5)", "clear(100000,force)"}));

  discret->calls.clear();
  // The list was emptied just before, so finding it empty afterwards shows that a bad board number
  // is refused before the access is reached.
  for (int board : {-1, 129}) {
    EXPECT_EQ(CmdDiscretStateSet(board, 0x0050, 1), ERR_INVALID_BOARD_NO) << board;
    EXPECT_EQ(CmdDiscretStateClear(board, 0x0051, 1, true), ERR_INVALID_BOARD_NO) << board;
    EXPECT_EQ(CmdDiscretGroup32Set(board, 0x0060, 1), ERR_INVALID_BOARD_NO) << board;
  }
  EXPECT_TRUE(discret->calls.empty());
}

// Without installBackends the board has no discrete access, and the commands report success. The
// group check has to come before that early success: with 8 channels, code 0x0061 is still
// refused.
TEST_F(ServiceCommandTest, ABoardWithoutDiscreteAccessHasNothingToDo) {
  counts().MaxChannelCountDiscret = 8;
  EXPECT_EQ(CmdDiscretStateSet(0, 0x0050, 1), ERR_NONE);
  EXPECT_EQ(CmdDiscretStateClear(0, 0x0051, kAllDiscretChannels, true), ERR_NONE);
  EXPECT_EQ(CmdDiscretGroup32Set(0, 0x0060, 1), ERR_NONE);
  EXPECT_EQ(CmdDiscretGroup32Set(0, 0x0061, 1), ERR_DI_CHANNEL_NOT_VALID) << "the group is checked all the same";
}

// Bit n of the mask stands for channel n. Faults on 0, 5 and 31 give 0x1 + 0x20 + 0x80000000 =
// 0x80000021, while 32 and 39 have no bit. With 3 channels, a fault on channel 3 lies beyond the
// board, which leaves bit 1, or 0x2.
TEST_F(ServiceCommandTest, BusFaultsReportOnlyTheFirst32CanChannels) {
  const struct Case {
    std::uint32_t channels;
    std::set<int> faults;
    std::int32_t mask;
  } cases[] = {
      {40, {0, 5, 31, 32, 39}, static_cast<std::int32_t>(0x80000021u)},
      {40, {}, 0},
      {3, {1, 3}, 0x2},
      {0, {0}, 0},
  };
  for (const Case& c : cases) {
    counts().MaxChannelCountCAN = c.channels;
    canProxy->faults = c.faults;
    canProxy->asked.clear();
    std::int32_t mask = kUntouched;
    EXPECT_EQ(CmdGetBusFaultAll(0, &mask), ERR_NONE) << c.channels;
    EXPECT_EQ(mask, c.mask) << c.channels;
    // The mask alone could not show a needless query, so the distinct channels asked are counted
    // too.
    EXPECT_LE(canProxy->asked.size(), 32u) << "no channel beyond 31 is asked";
  }
}

TEST_F(ServiceCommandTest, BusFaultsNeedAnOpenBackEndThatReportsThem) {
  counts().MaxChannelCountCAN = 2;
  canProxy->faults = {0};
  const struct Case {
    const char* name;
    bool open;
    bool reports;
    int result;
  } cases[] = {
      {"CAN not open", false, true, ERR_CAN_NOT_OPEN},
      {"a back end without bus-fault reports", true, false, ERR_FUNCTION_NOT_VALID_FOR_BOARD},
  };
  for (const Case& c : cases) {
    canProxy->open = c.open;
    canProxy->reportsBusFaults = c.reports;
    std::int32_t mask = kUntouched;
    EXPECT_EQ(CmdGetBusFaultAll(0, &mask), c.result) << c.name;
    EXPECT_EQ(mask, kUntouched) << c.name;
  }
  // The last case left the proxy open but without fault reports, so this answer shows that the
  // pointer is checked before the report support.
  EXPECT_EQ(CmdGetBusFaultAll(0, nullptr), ERR_PARAM_INVALID);
  remakeBoards(false);
  std::int32_t mask = kUntouched;
  EXPECT_EQ(CmdGetBusFaultAll(0, &mask), ERR_CAN_NOT_OPEN) << "a board without CAN back end";
  EXPECT_EQ(mask, kUntouched);
}

// The value given to the set command plays no part in the calls: 99 still ends in a plain resync.
// In the time refresh an error stops the sequence at that step, while a warning lets it go on to
// the timing-mode query, which then decides the result.
TEST_F(ServiceCommandTest, TheTimingCommandsAskTheTimingUpdater) {
  installBackends();
  // Declared ahead of the table because the commands in it capture the variable by reference.
  std::int32_t value = kUntouched;
  const struct Case {
    const char* name;
    std::function<void(RecordingTiming&)> prepare;
    std::function<int()> command;
    int result;
    CallLog calls;
  } cases[] = {
      {"state query",
       [](RecordingTiming& t) { t.timingState = 7; },
       [&] { return CmdGetTimingState(0, 0x001F, &value); },
       ERR_NONE,
       {"getTimingState(0)"}},
      {"resync on timing hardware",
       [](RecordingTiming& t) { t.resyncResult = ERR_SET_VALUE; },
       [] { return CmdSetTimingState(0, 0x001F, 99); },
       ERR_SET_VALUE,
       {"hasBoardTiming(0)", "issueResync(0)"}},
      {"no timing hardware",
       [](RecordingTiming& t) { t.hasTiming = false; },
       [] { return CmdSetTimingState(0, 0x001F, 0); },
       WARNING_TIMINGSTATE_NOTIMINGMODE,
       {"hasBoardTiming(0)"}},
      {"time refresh in timing mode",
       [](RecordingTiming&) {},
       [&] { return CmdGetTimingTime(0, 0x0034, &value); },
       ERR_NONE,
       {"updateSystemTimeStruct(0)", "updateAcqStartTimeStruct(0)", "isBoardInTimingMode(0)"}},
      {"time refresh outside timing mode",
       [](RecordingTiming& t) { t.inTimingMode = false; },
       [&] { return CmdGetTimingTime(0, 0x0034, &value); },
       WARNING_TIMINGSTATE_NOTIMINGMODE,
       {"updateSystemTimeStruct(0)", "updateAcqStartTimeStruct(0)", "isBoardInTimingMode(0)"}},
      {"a system time error ends the refresh",
       [](RecordingTiming& t) { t.systemTimeResult = ERR_GET_VALUE; },
       [&] { return CmdGetTimingTime(0, 0x0034, &value); },
       ERR_GET_VALUE,
       {"updateSystemTimeStruct(0)"}},
      {"a start time error ends the refresh",
       [](RecordingTiming& t) { t.acqStartTimeResult = ERR_GET_VALUE; },
       [&] { return CmdGetTimingTime(0, 0x0034, &value); },
       ERR_GET_VALUE,
       {"updateSystemTimeStruct(0)", "updateAcqStartTimeStruct(0)"}},
      {"a warning does not end it",
       [](RecordingTiming& t) { t.systemTimeResult = WARNING_TIMINGSTATE_NOTIMINGMODE; },
       [&] { return CmdGetTimingTime(0, 0x0034, &value); },
       ERR_NONE,
       {"updateSystemTimeStruct(0)", "updateAcqStartTimeStruct(0)", "isBoardInTimingMode(0)"}},
  };
  // The double is reset by assignment, not replaced by a new object: the board holds the pointer
  // it got from installBackends and would not see a replacement. The assignment also empties the
  // call list.
  for (const Case& c : cases) {
    *timing = RecordingTiming();
    c.prepare(*timing);
    value = kUntouched;
    EXPECT_EQ(c.command(), c.result) << c.name;
    EXPECT_EQ(timing->calls, c.calls) << c.name;
    // The name is wrapped in a string because comparing two character pointers would compare
    // addresses.
    if (std::string(c.name) == "state query") {
      EXPECT_EQ(value, 7);
    } else {
      EXPECT_EQ(value, kUntouched) << c.name << ": the value is never written";
    }
  }
}

// The updater reports success without touching its output, so the zero has to come from the
// command. Otherwise the caller would read whatever was there before.
TEST_F(ServiceCommandTest, TheTimingStateReadsZeroWhenTheUpdaterReportsNone) {
  installBackends();
  timing->writesState = false;
  std::int32_t value = kUntouched;
  EXPECT_EQ(CmdGetTimingState(0, 0x001F, &value), ERR_NONE);
  EXPECT_EQ(value, 0);
}

// The first three calls have to come before installBackends, as they need a board without a timing
// updater. A bad board number gives ERR_BOARD_NOT_FOUND here, where the discrete commands answer
// ERR_INVALID_BOARD_NO.
TEST_F(ServiceCommandTest, TheTimingCommandsRefuseWhatTheyCannotAsk) {
  std::int32_t value = kUntouched;
  EXPECT_EQ(CmdGetTimingState(0, 0x001F, &value), ERR_INTERNAL_ERROR) << "no timing updater";
  EXPECT_EQ(CmdSetTimingState(0, 0x001F, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(CmdGetTimingTime(0, 0x0034, &value), ERR_INTERNAL_ERROR);
  installBackends();
  EXPECT_EQ(CmdGetTimingState(0, 0x001F, nullptr), ERR_PARAM_INVALID);
  for (int board : {-1, 129}) {
    EXPECT_EQ(CmdGetTimingState(board, 0x001F, &value), ERR_BOARD_NOT_FOUND) << board;
    EXPECT_EQ(CmdSetTimingState(board, 0x001F, 0), ERR_BOARD_NOT_FOUND) << board;
    EXPECT_EQ(CmdGetTimingTime(board, 0x0034, &value), ERR_BOARD_NOT_FOUND) << board;
  }
  EXPECT_TRUE(timing->calls.empty());
  EXPECT_EQ(value, kUntouched);
}

// The off command is given colour 3 and passes 0: its value is ignored. Colour 9 makes the updater
// fail, which shows that its error is returned unchanged.
TEST_F(ServiceCommandTest, TheLedCommandsPassTheColourOrOff) {
  std::vector<std::string> calls;
  korva_seams::UpdateIDLed.refill([&calls](int board, std::int32_t colour) {
    calls.push_back(std::to_string(board) + ":" + std::to_string(colour));
    return colour == 9 ? ERR_SET_VALUE : ERR_NONE;
  });
  EXPECT_EQ(CmdIDLEDBoard_On(0, 0x0070, 3), ERR_NONE);
  EXPECT_EQ(CmdIDLEDBoard_Off(0, 0x0071, 3), ERR_NONE);
  EXPECT_EQ(CmdIDLEDBoard_On(0, 0x0070, 9), ERR_SET_VALUE);
  EXPECT_EQ(calls, (std::vector<std::string>{"0:3", "0:0", "0:9"}));
  // An emptied seam stands for LED updaters that are not installed; the command then reports that
  // itself.
  korva_seams::UpdateIDLed.clear();
  EXPECT_EQ(CmdIDLEDBoard_On(0, 0x0070, 3), ERR_FUNCTION_NOT_IMPLEMENTED) << "no LED updaters yet";
}

// The command turns the hardware's state round: 0 reads as 1, protected, and 1 reads as 0. After a
// failed read the value is 0 although the hardware state 0 would turn into 1, so the result has to
// be looked at before the state is.
TEST_F(ServiceCommandTest, TheFirmwareWriteProtectionReadsOneForProtected) {
  std::int32_t hardwareState = 0;
  int readResult = ERR_NONE;
  // The locals are captured by reference, so each case changes the answers without filling the
  // seam again.
  korva_seams::fwWriteProtectRead.refill([&](int, std::int32_t* state) {
    *state = hardwareState;
    return readResult;
  });
  const struct Case {
    std::int32_t hardware;
    int result;
    std::int32_t value;
  } cases[] = {
      {0, ERR_NONE, 1},
      {1, ERR_NONE, 0},
      {0, ERR_FUNCTION_NOT_VALID_FOR_BOARD, 0},
      {0, ERR_INTERNAL_ERROR, 0},
  };
  for (const Case& c : cases) {
    hardwareState = c.hardware;
    readResult = c.result;
    std::int32_t value = kUntouched;
    EXPECT_EQ(CmdGetFwWriteProtect(0, &value), c.result) << c.hardware << " " << c.result;
    EXPECT_EQ(value, c.value) << c.hardware << " " << c.result;
  }
  // readResult still holds the ERR_INTERNAL_ERROR of the last row at this call, so a change in the
  // order of the rows changes what the seam would answer here.
  EXPECT_EQ(CmdGetFwWriteProtect(0, nullptr), ERR_INTERNAL_ERROR) << "no value asked for";
  korva_seams::fwWriteProtectRead.clear();
  std::int32_t value = kUntouched;
  EXPECT_EQ(CmdGetFwWriteProtect(0, &value), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(value, 0);
}

// Values other than 0 and 1 are refused before the seam is called, not treated as true: 2 and -1
// leave the list empty.
TEST_F(ServiceCommandTest, TheFirmwareWriteProtectionSwitchesOnlyForZeroOrOne) {
  std::vector<bool> switched;
  korva_seams::fwWriteProtectWrite.refill([&switched](int, bool on) {
    switched.push_back(on);
    return ERR_NONE;
  });
  EXPECT_EQ(CmdSetFwWriteProtect(0, 2), ERR_PARAM_INVALID);
  EXPECT_EQ(CmdSetFwWriteProtect(0, -1), ERR_PARAM_INVALID);
  EXPECT_TRUE(switched.empty()) << "a refused value touches nothing";
  EXPECT_EQ(CmdSetFwWriteProtect(0, 1), ERR_NONE);
  EXPECT_EQ(CmdSetFwWriteProtect(0, 0), ERR_NONE);
  EXPECT_EQ(switched, (std::vector<bool>{true, false}));
}

// The peripheral EEPROM write over a recording connector block.
class PeripheralEEPROMTest : public ServiceCommandTest {
 protected:
  // The base has to run first, since installBackends works on the board it makes. Both seams
  // report through their flag and return ERR_NONE either way, so the command has to read the flag
  // to notice an unconfirmed block or a failed write.
  void SetUp() override {
    ServiceCommandTest::SetUp();
    installBackends();
    korva_seams::connectorBlockAccessConfirmed.refill([this](xk27r::XK27RAccess& block, bool& flag) {
      EXPECT_EQ(&block, connectorBlock.get());
      flag = confirmed;
      return ERR_NONE;
    });
    korva_seams::connectorBlockSetDeviceXML.refill(
        [this](xk27r::XK27RAccess& block, const std::string& xml, bool& written) {
          EXPECT_EQ(&block, connectorBlock.get());
          // The text is kept before the outcome is set, so a failed write leaves an entry too.
          writes.push_back(xml);
          written = writeSucceeds;
          return ERR_NONE;
        });
  }
  // A peripheral whose document holds `xml`; none for nullptr.
  void addPeripheral(const char* xml) {
    E2PromDataProcessorEntry entry;
    // A null text leaves the entry without any document, which is a different case from a document
    // with nothing in it.
    if (xml) entry.document = korva_test::parseDocument(xml);
    facets(0).facet<E2PromFacet>().dataProcessors().push_back(std::move(entry));
  }

  bool confirmed = true;
  bool writeSucceeds = true;
  std::vector<std::string> writes;
};

// The raw text of an "EEPROM" document `length` characters long.
std::string deviceXmlOfLength(std::size_t length) {
  // The frame is 44 characters long, so a length of 2042 is filled up with 1998 letters. The
  // length must be at least 44, as the unsigned subtraction would wrap below that.
  const std::string frame = "<EEPROM><DisplayName></DisplayName></EEPROM>";
  return "<EEPROM><DisplayName>" + std::string(length - frame.size(), 'a') + "</DisplayName></EEPROM>";
}

// The index follows the order in which the peripherals were added, so 1 picks Block B, and it
// comes first because it is asked for first. The line breaks and indents between the elements do
// not reach the written text.
TEST_F(PeripheralEEPROMTest, ThePeripheralsDeviceXmlIsWrittenIntoTheBlock) {
  addPeripheral("<EEPROM>\n  <DisplayName>Block A</DisplayName>\n  <Model>00C1A001</Model>\n</EEPROM>");
  addPeripheral("<EEPROM><DisplayName>Block B</DisplayName></EEPROM>");
  EXPECT_EQ(CmdWritePeripheralEEPROM(0, 0x0350, 1), ERR_NONE);
  EXPECT_EQ(CmdWritePeripheralEEPROM(0, 0x0350, 0), ERR_NONE);
  EXPECT_EQ(writes, (std::vector<std::string>{"<EEPROM><DisplayName>Block B</DisplayName></EEPROM>",
                                              "<EEPROM><DisplayName>Block A</DisplayName><Model>00C1A001</Model>"
                                              "</EEPROM>"}));
}

TEST_F(PeripheralEEPROMTest, NothingIsWrittenThatTheBlockCannotTake) {
  // The longest text that is accepted has 2042 characters; one more is refused. Both strings have
  // to outlive the table, which keeps pointers into them.
  const std::string fits = deviceXmlOfLength(2042);
  const std::string tooLong = deviceXmlOfLength(2043);
  const struct Case {
    const char* name;
    std::vector<const char*> peripherals;
    int index;
    bool confirmed;
    bool writeSucceeds;
    int result;
    std::size_t writtenLength;  // 0: nothing written
  } cases[] = {
      {"no peripherals", {}, 0, true, true, ERR_PARAM_INVALID, 0},
      {"an index beyond the peripherals", {"<EEPROM/>"}, 1, true, true, ERR_PARAM_INVALID, 0},
      {"a negative index", {"<EEPROM/>"}, -1, true, true, ERR_PARAM_INVALID, 0},
      {"an unconfirmed block", {"<EEPROM/>"}, 0, false, true, ERROR_EEPROM_WRITE_FAILED, 0},
      {"a peripheral without document", {nullptr}, 0, true, true, ERROR_EEPROM_WRITE_FAILED, 0},
      {"an empty document", {""}, 0, true, true, ERROR_EEPROM_WRITE_FAILED, 0},
      {"a text too long for the EEPROM", {tooLong.c_str()}, 0, true, true, ERROR_EEPROM_WRITE_FAILED, 0},
      {"a text that fills the EEPROM", {fits.c_str()}, 0, true, true, ERR_NONE, 2042},
      {"a failed write", {"<EEPROM/>"}, 0, true, false, ERROR_EEPROM_WRITE_FAILED, 9},
  };
  for (const Case& c : cases) {
    // The peripherals of the previous case are removed, so each index counts from that case's own
    // list.
    facets(0).facet<E2PromFacet>().dataProcessors().clear();
    for (const char* xml : c.peripherals) {
      // The null check comes first because one case lists a null text. An empty text gets a
      // document without any element, built directly and not through the parser.
      if (xml && *xml == '\0') {
        facets(0).facet<E2PromFacet>().dataProcessors().push_back({0, "", std::make_shared<pugi::xml_document>()});
      } else {
        addPeripheral(xml);
      }
    }
    confirmed = c.confirmed;
    writeSucceeds = c.writeSucceeds;
    writes.clear();
    EXPECT_EQ(CmdWritePeripheralEEPROM(0, 0x0350, c.index), c.result) << c.name;
    if (c.writtenLength == 0) {
      EXPECT_TRUE(writes.empty()) << c.name;
    } else {
      // This check ends the test when it fails, as front() must not be called on an empty list.
      ASSERT_EQ(writes.size(), 1u) << c.name;
      EXPECT_EQ(writes.front().size(), c.writtenLength) << c.name;
    }
  }
}

TEST_F(PeripheralEEPROMTest, ABoardWithoutConnectorBlockWritesNothing) {
  addPeripheral("<EEPROM/>");
  // SetUp has already given the board its connector block, so the factory is emptied and the back
  // ends are created again without it.
  backendFactories().xk27rAccess = nullptr;
  backends(0).getBackends()->createAll(0);
  EXPECT_EQ(CmdWritePeripheralEEPROM(0, 0x0350, 0), ERROR_EEPROM_WRITE_FAILED);
  EXPECT_TRUE(writes.empty());
}

TEST_F(ServiceCommandTest, BackEndFailuresAreLoggedWithTheirText) {
  installBackends();
  // The capture starts after the back ends are installed, so records from that step are not
  // counted. Its level has to let warnings through, since one of the two expected records is a
  // warning.
  korva_test::CapturedDevLog log(LogOnWarning);
  discret->answer = ERR_SET_VALUE;
  EXPECT_EQ(CmdDiscretStateSet(0, 0x0050, 1), ERR_SET_VALUE);
  timing->hasTiming = false;
  EXPECT_EQ(CmdSetTimingState(0, 0x001F, 0), WARNING_TIMINGSTATE_NOTIMINGMODE);
  const std::string text = log.all();
  EXPECT_NE(text.find(getErrorConstantText(ERR_SET_VALUE)), std::string::npos) << text;
  EXPECT_NE(text.find(getErrorConstantText(WARNING_TIMINGSTATE_NOTIMINGMODE)), std::string::npos) << text;
  // The counts are exact: the error and the warning each have to be logged once, at their own
  // level, and a second record of the same failure would break the test.
  EXPECT_EQ(log.recordsAt(SpdLevel::err).size(), 1u) << text;
  EXPECT_EQ(log.recordsAt(SpdLevel::warn).size(), 1u) << text;
}

}  // namespace
