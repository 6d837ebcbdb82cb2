// The close and reset commands on one board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "BoardReset.h"
#include "CloseCommands.h"
#include "reset_fixture.h"

namespace reset_test {
namespace {

// The one AI channel with a default mode makes a reset visible: it leaves "AI0.Mode=Voltage" in
// the call list.
class CloseCommands : public ResetFixture {
 protected:
  void SetUp() override {
    ResetFixture::SetUp();
    addChannel(Prop::kChannelAI, 0, {"Voltage"}, "Voltage");
    // Set by hand because addChannel raises only the declared count, not this maximum.
    record().FeatureInfo.Board.MaxChannelCountAI = 1;
  }
  // The configuration stores, the resets' channel items and the
  // clear-out's save, in order.
  CallList steps() const { return callsOf({"Board.get ConfigFile", "AI0.Mode", "Board.get Config="}); }
};

// The second close finds the open flag cleared and answers the warning before it reaches any
// recorder. The indexes -1 and 129 are refused as boards that do not exist.
TEST_F(CloseCommands, ClosingTwiceDoesNothingTheSecondTime) {
  EXPECT_EQ(CmdCloseBoard(0, 2, 0, false), ERR_NONE);
  EXPECT_FALSE(record().Opened);
  EXPECT_EQ(steps(), (CallList{"AI0.Mode=Voltage"})) << "the reset runs without clear-out";
  calls.clear();
  EXPECT_EQ(CmdCloseBoard(0, 2, 0, false), WARNING_BOARD_NOT_OPEN);
  EXPECT_EQ(calls, CallList{});
  for (int index : {-1, 129}) EXPECT_EQ(CmdCloseBoard(index, 2, 0, false), ERR_BOARD_NOT_FOUND);
}

TEST_F(CloseCommands, TheConfigurationIsStoredOnlyOnceAResetMadeItValid) {
  record().LogicalResetDone = false;
  ASSERT_EQ(CmdCloseBoard(0, 2, 0, false), ERR_NONE);
  EXPECT_EQ(callsOf({"Board.get"}), CallList{});

  // The close above released the board, so it has to be opened again before the second half.
  ASSERT_TRUE(RtOpen(0));
  calls.clear();
  ASSERT_EQ(CmdResetBoard(0, 3, 0), ERR_NONE);
  EXPECT_EQ(steps(), (CallList{"AI0.Mode=Voltage", "Board.get Config="})) << "the command clears the bypass out";
  ASSERT_TRUE(record().LogicalResetDone);
  calls.clear();
  // A failed store does not stop the close: the reset still follows, and 100005 is what the close
  // answers.
  scriptedResults()["Board.get ConfigFile"].push_back(100005);
  EXPECT_EQ(CmdCloseBoard(0, 2, 0, false), 100005);
  // This prefix matches both "Board.get ConfigFile=" and "Board.get Config=", so a size of 1 also
  // shows that the reset within the close made no clear-out save.
  const CallList stored = callsOf({"Board.get"});
  ASSERT_EQ(stored.size(), 1u);
  const std::string suffix = "SystemXML/Board0_Config.XML";
  EXPECT_EQ(stored[0].rfind("Board.get ConfigFile=", 0), 0u) << stored[0];
  // The recorder writes the value passed in after the "=", here the file path. Only its end is
  // compared.
  EXPECT_EQ(stored[0].substr(stored[0].size() - suffix.size()), suffix) << stored[0];
  EXPECT_EQ(steps().back(), "AI0.Mode=Voltage") << "stored before the reset";
}

// The fifth argument turns the store off. LogicalResetDone has to survive, because it is what
// makes a later close store the configuration.
TEST_F(CloseCommands, AValidConfigurationIsKeptWhenTheCloseIsToldNotToStoreIt) {
  record().LogicalResetDone = true;
  ASSERT_EQ(CmdCloseBoard(0, 2, 0, false, false), ERR_NONE);
  EXPECT_EQ(callsOf({"Board.get"}), CallList{});
  EXPECT_EQ(steps(), (CallList{"AI0.Mode=Voltage"})) << "the reset still runs";
  EXPECT_TRUE(record().LogicalResetDone) << "the next close stores it";
}

// Two ways to the same result: the fourth argument skips the reset, and a critical hardware test
// result skips it although that argument is false.
TEST_F(CloseCommands, SkippedResetAndCriticalBoardsAreOnlyReleased) {
  EXPECT_EQ(CmdCloseBoard(0, 2, 0, true), ERR_NONE);
  EXPECT_FALSE(record().Opened);
  ASSERT_TRUE(RtOpen(0));
  identity(0).setHWTestResult(ERR_HW_TEST_CRITICAL);
  EXPECT_EQ(CmdCloseBoard(0, 2, 0, false), ERR_NONE);
  EXPECT_FALSE(record().Opened);
  EXPECT_EQ(steps(), CallList{});
  identity(0).setHWTestResult(0);
}

// The code scripted for command 0x1e comes back unchanged as the answer of the reset command.
TEST_F(CloseCommands, TheResetCommandAnswersTheSequence) {
  scriptedResults()["cmd 0x1e"].push_back(100007);
  EXPECT_EQ(CmdResetBoard(0, 3, 0), 100007);
  EXPECT_TRUE(record().Opened) << "the reset neither checks nor changes the open flag";
}

}  // namespace
}  // namespace reset_test
