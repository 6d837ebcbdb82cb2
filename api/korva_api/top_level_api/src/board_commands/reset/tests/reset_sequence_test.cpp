// The board reset: its order, its merged result and the board kind's step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardReset.h"
#include "pugixml.hpp"
#include "reset_fixture.h"

namespace reset_test {
namespace {

class ResetSequence : public ResetFixture {
 protected:
  // One AI channel and one digital input with their defaults, the
  // analog-reference-free rest of the board empty.
  void describeBoard() {
    addChannel(Prop::kChannelAI, 0, {"Voltage"}, "Voltage");
    addChannel(Prop::kChannelDiscret, 0, {"Input"}, "Input");
    addChannel(Prop::kChannelUART, 0, {"NMEA"}, "NMEA");
    record().FeatureInfo.Board.MaxChannelCountAI = 1;
    record().FeatureInfo.Board.MaxChannelCountDiscret = 1;
  }
};

TEST_F(ResetSequence, RunsItsStepsInOrder) {
  struct Case {
    const char* name;
    bool running;
    std::uint32_t dioFeatures;
    bool clearOut;
    CallList expected;
  };
  const std::vector<Case> cases = {
      {"idle, no DIO features, no clear-out",
       false,
       0,
       false,
       {"AI0.Mode=Voltage", "AI0.Used=False", "DI0.mode=Input", "DI0.Used=False", "UART0.Mode=NMEA", "UART0.Used=False",
        "stopPolling", "openDmaUart", "closeDmaUart", "cmd(0x10,0)", "cmd(0x1e,0)"}},
      {"running, DIO features, clear-out",
       true,
       2,
       true,
       {"cmd(0x5,0)",     "AI0.Mode=Voltage",  "AI0.Used=False",  "discretClear(100000,1)",
        "DI0.mode=Input", "DI0.Used=False",    "UART0.Mode=NMEA", "UART0.Used=False",
        "stopPolling",    "Board.get Config=", "levels rebuilt",  "AcqProp.OperationMode=Slave",
        "cmd(0x10,0)",    "cmd(0x10,0)",       "cmd(0x5,0)",      "Board.Config=",
        "cmd(0x12,0)",    "openDmaUart",       "closeDmaUart",    "cmd(0x10,0)",
        "cmd(0x1e,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model().clear();
    model().signalSources.modes["Src1"];
    describeBoard();
    record().CntChannelMap.clear();
    record().FeatureInfo.Declared.DigitalIO = c.dioFeatures;
    record().FeatureInfo.Board.MaxChannelCountUART = 1;
    addTimingLines("GPSReceiverInit", {});
    record().AcqRunning = c.running;
    // The clear-out saves the configuration after the signal-source
    // levels were rebuilt from the description.
    scriptedActions()["Board.get Config"] = [this] {
      calls.push_back(record().CntChannelMap.count("Src1") ? "levels rebuilt" : "levels not rebuilt");
    };
    calls.clear();
    EXPECT_EQ(ResetBoard(0, c.clearOut), ERR_NONE);
    EXPECT_EQ(callsOf({"cmd(0x5,", "cmd(0x10,", "cmd(0x1e,", "AI0.", "DI0.", "UART0.", "discret", "stopPolling",
                       "levels", "Board.get Config=", "Board.Config=", "cmd(0x12,", "AcqProp.OperationMode",
                       "openDmaUart", "closeDmaUart"}),
              c.expected);
    EXPECT_FALSE(record().AcqRunning);
    EXPECT_TRUE(record().LogicalResetDone);
    EXPECT_EQ(record().UpdateState.AcqUpdate, 1u);
    EXPECT_EQ(record().UpdateState.SigRouteUpdate, 1u);
    EXPECT_EQ(record().UpdateState.IntSigUpdate[0], 1u);
    EXPECT_EQ(record().UpdateState.IntSigUpdate[1], 1u);
  }
}

TEST_F(ResetSequence, StopsAndClosesWhatRuns) {
  switchableCan->open = switchableCan->started = true;
  uart.open = uart.started = true;
  EXPECT_EQ(CloseAllAcq(0), ERR_NONE);
  EXPECT_EQ(callsOf({"stop", "close"}), (CallList{"stopCAN(-1)", "closeCAN", "stopDmaUart(0)", "closeDmaUart"}));
  EXPECT_FALSE(uart.open || uart.started);
  calls.clear();
  switchableCan->open = switchableCan->started = false;
  EXPECT_EQ(CloseAllAcq(0), ERR_NONE);
  EXPECT_EQ(calls, CallList{});
}

TEST_F(ResetSequence, MergesTheStepsResults) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> answers;
    int result;
    bool configValid;
  };
  const std::vector<Case> cases = {
      {"every step succeeds", {}, ERR_NONE, true},
      {"a failing CAN close", {{"closeCAN", 100005}}, 100005, true},
      {"a failing DMA-UART close", {{"closeDmaUart", 100007}}, 100007, true},
      {"a failing CAN stop", {{"stopCAN", 100005}}, 100005, true},
      {"two errors: the later one", {{"AI.Mode", ERR_INTERNAL_ERROR}, {"cmd 0x10", 100007}}, 100007, false},
      {"an early error and later warnings: the early error",
       {{"AI.Mode", ERR_INTERNAL_ERROR}, {"cmd 0x10", -5}, {"cmd 0x1e", -6}},
       ERR_INTERNAL_ERROR,
       false},
      {"a channel reset's warning alone: dropped, the configuration valid", {{"DI.mode", -7}}, ERR_NONE, true},
      {"a warning of an update", {{"cmd 0x1e", -6}}, -6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model().clear();
    describeBoard();
    scriptedResults().clear();
    for (const auto& [key, code] : c.answers) scriptedResults()[key].push_back(code);
    switchableCan->open = switchableCan->started = true;
    uart.open = uart.started = true;
    record().LogicalResetDone = false;
    EXPECT_EQ(ResetBoard(0, false), c.result);
    EXPECT_EQ(record().LogicalResetDone, c.configValid);
  }
}

TEST_F(ResetSequence, ARefusedBoardIndexResetsNoChannel) {
  describeBoard();
  EXPECT_EQ(_ResetChannelsBoard(5), ERR_BOARD_NO_NOT_VALID);
  record().LogicalResetDone = false;
  EXPECT_EQ(ResetBoardLogical(5), ERR_BOARD_NO_NOT_VALID);
  EXPECT_EQ(callsOf({"AI", "DI", "UART", "stopPolling"}), CallList{});
  EXPECT_FALSE(record().LogicalResetDone);
}

TEST_F(ResetSequence, ASettingsOnlyResetLeavesDiscreteOutputsAndPolling) {
  // A board with DIO features: the full logical reset clears the outputs
  // and switches polling off, the settings-only one resets the channels
  // alone.
  const struct {
    bool settingsOnly;
    CallList expected;
  } cases[] = {
      {false,
       {"AI0.Mode=Voltage", "AI0.Used=False", "discretClear(100000,1)", "DI0.mode=Input", "DI0.Used=False",
        "stopPolling"}},
      {true, {"AI0.Mode=Voltage", "AI0.Used=False", "DI0.mode=Input", "DI0.Used=False"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settingsOnly ? "settings only" : "full");
    model().clear();
    describeBoard();
    record().FeatureInfo.Declared.DigitalIO = 2;
    record().LogicalResetDone = false;
    calls.clear();
    EXPECT_EQ(ResetBoardLogical(0, c.settingsOnly), ERR_NONE);
    EXPECT_EQ(callsOf({"AI0.", "DI0.", "discret", "stopPolling"}), c.expected);
    EXPECT_TRUE(record().LogicalResetDone);
  }
}

TEST_F(ResetSequence, PollingIsSwitchedOffWhereThereIsPolling) {
  scriptedResults()["stopPolling"].push_back(775);
  EXPECT_EQ(_ResetPolling(0), 775);
  withPolling = false;
  makeBackends();
  calls.clear();
  EXPECT_EQ(_ResetPolling(0), ERR_NONE);
  EXPECT_EQ(calls, CallList{});
}

TEST_F(ResetSequence, TheNetworkNodeModulePulsesItsCanExpanderOnEarlySerials) {
  const CallList pulse = {"i2c(0xe0,1) 0x0", "i2c(0xe2,1) 0x0", "i2c(0x40,1) 0x1 0x0", "i2c(0x40,1) 0x1 0x1",
                          "i2c(0x40,1) 0x1 0x0"};
  struct Case {
    std::int32_t archetype;
    const char* serial;  // null: no base EEPROM document
    CallList expected;
  };
  const std::vector<Case> cases = {
      {18, "CE23024F", pulse}, {18, "CE230250", {}}, {18, "0xCE230250", {}}, {18, "0XFFFFFFFF", {}},
      {18, "", pulse},         {18, "12G4", pulse},  {18, nullptr, pulse},   {18, "1CE230250", pulse},
      {18, "0x", pulse},       {17, "CE23024F", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serial ? c.serial : "(none)") + " on " + std::to_string(c.archetype));
    identity(0).setArchetype(c.archetype);
    std::shared_ptr<pugi::xml_document> base;
    if (c.serial) {
      base = std::make_shared<pugi::xml_document>();
      base->append_child("Base").append_child("BoardInfo").append_child("SerialNumber").text().set(c.serial);
    }
    facets(0).setBaseE2PromXML(base, 0);
    calls.clear();
    EXPECT_EQ(executeBoardSpecificResetCode(0), ERR_NONE);
    EXPECT_EQ(calls, c.expected);
  }
  // A failing write is answered; the other writes still run.
  identity(0).setArchetype(18);
  scriptedResults()["i2c"] = {0, 0, 100010};
  calls.clear();
  EXPECT_EQ(executeBoardSpecificResetCode(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(calls, pulse);
}

}  // namespace
}  // namespace reset_test
