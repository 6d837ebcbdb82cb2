// The GNSS receiver's init and reset lines over the board's DMA-UART.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardReset.h"
#include "CloseCommands.h"
#include "korva_core/DriverState.h"
#include "reset_fixture.h"

namespace reset_test {
namespace {

// One UART channel is the least the init needs; with a count of 0 it answers ERR_NONE without
// sending anything.
class GnssReceiver : public ResetFixture {
 protected:
  void SetUp() override {
    ResetFixture::SetUp();
    record().FeatureInfo.Board.MaxChannelCountUART = 1;
  }
  void TearDown() override {
    // The flag is global and would carry over into the next test; the reset test below leaves it
    // on.
    g_simulatedMode = false;
    ResetFixture::TearDown();
  }
};

const CallList kOpen = {"openDmaUart", "startDmaUart(0)"};
const CallList kClose = {"stopDmaUart(0)", "closeDmaUart"};

// Wraps the expected lines in the UART session. The init sends 0x52 first and the reset command
// does not, hence the switch: around({}) is "cmd(0x52,0)", open, start, stop, close.
CallList around(CallList inner, bool withUartUpdate = true) {
  CallList all;
  if (withUartUpdate) all.push_back("cmd(0x52,0)");
  all.insert(all.end(), kOpen.begin(), kOpen.end());
  all.insert(all.end(), inner.begin(), inner.end());
  all.insert(all.end(), kClose.begin(), kClose.end());
  return all;
}

TEST_F(GnssReceiver, SendsTheInitLinesFramedByTheReceiver) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::vector<std::pair<const char*, int>> answers;
    bool simulated;
    int result;
    CallList expected;
  };
  // The close-down calls are expected even where opening or starting failed. After a failed start
  // the DMA-UART is closed at once, and the end of the scope then stops and closes it again.
  const std::vector<Case> cases = {
      {"no lines: the DMA-UART opened, started, stopped and closed", {}, {}, false, ERR_NONE, around({})},
      {"in simulation nothing is sent", {"$A", "$B"}, {}, true, ERR_NONE, around({})},
      {"three lines, the second failing: all sent, its code",
       {"$A", "$B", "$C"},
       {{"Board.WriteUart", 0}, {"Board.WriteUart", 100005}, {"Board.WriteUart", -2}},
       false,
       100005,
       around({"Board.WriteUart=$A*\r\n", "Board.WriteUart=$B*\r\n", "Board.WriteUart=$C*\r\n"})},
      // The scope's end undoes what it may have begun.
      {"the DMA-UART cannot be opened: its code, no line",
       {"$A"},
       {{"openDmaUart", 100101}},
       false,
       100101,
       {"cmd(0x52,0)", "openDmaUart", "stopDmaUart(0)", "closeDmaUart"}},
      {"channel 0 cannot be started: closed again, no line",
       {"$A"},
       {{"startDmaUart", 100102}},
       false,
       100102,
       {"cmd(0x52,0)", "openDmaUart", "startDmaUart(0)", "closeDmaUart", "stopDmaUart(0)", "closeDmaUart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // addTimingLines appends, so without this a case would also send the lines of the cases before
    // it.
    model().clear();
    addTimingLines("GPSReceiverInit", c.lines);
    scriptedResults().clear();
    // Codes under the same key queue up in order: "$A" gets 0, "$B" gets 100005 and "$C" gets -2,
    // and the error is the result, not the later warning.
    for (const auto& [key, code] : c.answers) scriptedResults()[key].push_back(code);
    g_simulatedMode = c.simulated;
    calls.clear();
    EXPECT_EQ(InitGPSReceiver(0), c.result);
    g_simulatedMode = false;
    EXPECT_EQ(calls, c.expected);
    EXPECT_FALSE(uart.open || uart.started);
  }
}

// A missing receiver is an error only when there is a UART channel and there are lines to send.
// With the count at 0, or with no lines, the same board answers ERR_NONE.
TEST_F(GnssReceiver, TheInitNeedsUartChannelLinesAndReceiver) {
  addTimingLines("GPSReceiverInit", {"$A"});
  withGnssAccess = false;
  // The factory reads withGnssAccess when it is called, so the back ends must be made again for
  // the flag to take effect.
  makeBackends();
  calls.clear();
  EXPECT_EQ(InitGPSReceiver(0), ERR_INTERNAL_ERROR);
  record().FeatureInfo.Board.MaxChannelCountUART = 0;
  EXPECT_EQ(InitGPSReceiver(0), ERR_NONE);
  model().clear();
  record().FeatureInfo.Board.MaxChannelCountUART = 1;
  EXPECT_EQ(InitGPSReceiver(0), ERR_NONE);
  EXPECT_EQ(calls, CallList{});
}

// Both commands find the DMA-UART in use and must leave it so: no stop or close call may show up.
// The list also shows the init line framed and the reset line sent as it stands.
TEST_F(GnssReceiver, AHostOpenedUartStaysOpenAndStarted) {
  addTimingLines("GPSReceiverInit", {"$A"});
  addTimingLines("GPSReset", {"$R"});
  uart.open = uart.started = true;
  EXPECT_EQ(InitGPSReceiver(0), ERR_NONE);
  EXPECT_EQ(CmdSetResetGPS(0, 0x35, 0), ERR_NONE);
  EXPECT_EQ(callsOf({"Board.", "stop", "close"}), (CallList{"Board.WriteUart=$A*\r\n", "Board.WriteUart=$R"}));
  EXPECT_TRUE(uart.open && uart.started);
}

TEST_F(GnssReceiver, TheResetSendsItsLinesUnframed) {
  EXPECT_EQ(CmdSetResetGPS(0, 0x35, 0), ERROR_OPTIONGPS_NOT_VALID);
  EXPECT_EQ(calls, CallList{}) << "no UART traffic without \"GPSReset\"";

  addTimingLines("GPSReset", {"$R1", "$R2"});
  // Neither the UART channel count, nor the receiver, nor the simulation
  // stop the reset lines.
  record().FeatureInfo.Board.MaxChannelCountUART = 0;
  withGnssAccess = false;
  makeBackends();
  g_simulatedMode = true;
  // The first line gets a warning and the second succeeds; the warning is still the answer, and
  // both lines go out.
  scriptedResults()["Board.WriteUart"] = {-3, 0};
  calls.clear();
  EXPECT_EQ(CmdSetResetGPS(0, 0x35, 0), -3);
  EXPECT_EQ(calls, around({"Board.WriteUart=$R1", "Board.WriteUart=$R2"}, false));
}

}  // namespace
}  // namespace reset_test
