// The "channels" item of the channel kinds addressed without an index,
// through the string router: the described counts of the board record,
// the refused set, and the board checks of the router and of the getters.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFeatureCommands.h"
#include "BoardProp.h"
#include "PropertyTable.h"
#include "korva_core/DriverState.h"

namespace {

// Two present boards; board 1 describes a different count per kind, board
// 0 none.
class BoardChannelCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    buildPropertyTables({registerBoardFeatureProperties});
    clearRecords();
    g_boardCount = 2;
    for (int board = 0; board < 2; ++board) g_boardProps[board].UpdateState.BoardPresent = 1;
    BOARD_DECLARED_COUNTS& described = g_boardProps[1].FeatureInfo.Declared;
    described.AI = 8;
    described.CNT = 4;
    described.Discret = 16;
    described.DigitalIO = 99;  // the sum of the DIO and DO features, not the count of Discret channels
    described.BoardCNT = 2;
    described.CAN = 3;
    described.CANFD = 77;
    // The maxima of the base EEPROM are not what the commands answer.
    g_boardProps[1].FeatureInfo.Board = {32, 32, 32, 32, 32, 32, 32, 32, 32};
  }
  void TearDown() override {
    clearRecords();
    g_boardCount = 0;
  }
  static void clearRecords() {
    for (int board : {0, 1, 128}) g_boardProps[board] = BOARD_PROP{};
  }
};

TEST_F(BoardChannelCounts, TheRouterAnswersTheDescribedCountOfEachKind) {
  struct CountCase {
    const char* target;
    const char* item;
    int result;
    const char* answer;  // the text after a get
  };
  const CountCase cases[] = {
      {"BoardId1/ai", "channels", ERR_NONE, "8"},
      {"BoardId1/AI", "Channels", ERR_NONE, "8"},
      {"BoardId1/cnt", "channels", ERR_NONE, "4"},
      {"BoardId1/discret", "channels", ERR_NONE, "16"},
      {"BoardId1/boardcnt", "channels", ERR_NONE, "2"},
      {"BoardId1/can", "channels", ERR_NONE, "3"},
      {"BoardId0/ai", "channels", ERR_NONE, "0"},
      {"BoardId0/can", "channels", ERR_NONE, "0"},
      // Board numbers at or beyond the boards found are refused before
      // any getter runs.
      {"BoardId2/ai", "channels", ERR_BOARD_NO_NOT_VALID, ""},
      {"BoardId128/cnt", "channels", ERR_BOARD_NO_NOT_VALID, ""},
      // Only the item "channels" exists for these kinds.
      {"BoardId1/ai", "channel", ERR_TARGET_UNKNOWN, ""},
      {"BoardId1/canfd", "channels", ERR_TARGET_UNKNOWN, ""},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.item);
    std::string value = "input";
    EXPECT_EQ(InternalGetParamStruct_str(c.target, c.item, value), c.result);
    EXPECT_EQ(value, c.answer);
  }
}

TEST_F(BoardChannelCounts, TheCountsCannotBeSet) {
  struct SetCase {
    const char* target;
    int result;
  };
  const SetCase cases[] = {
      {"BoardId1/ai", ERR_COMMAND_INVALID},      {"BoardId1/cnt", ERR_COMMAND_INVALID},
      {"BoardId1/discret", ERR_COMMAND_INVALID}, {"BoardId1/boardcnt", ERR_COMMAND_INVALID},
      {"BoardId1/can", ERR_COMMAND_INVALID},     {"BoardIdAll/ai", ERR_COMMAND_INVALID},
      {"BoardId2/ai", ERR_BOARD_NO_NOT_VALID},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(InternalSetParamStruct_str(c.target, "channels", "5"), c.result);
  }
  EXPECT_EQ(g_boardProps[1].FeatureInfo.Declared.AI, 8u);
}

TEST_F(BoardChannelCounts, AllBoardsAnswerOneElementPerBoard) {
  std::string value;
  EXPECT_EQ(InternalGetParamStruct_str("BoardIdAll/cnt", "channels", value), ERR_NONE);
  EXPECT_EQ(value, "<channels><BoardId0>0</BoardId0><BoardId1>4</BoardId1></channels>");
}

TEST_F(BoardChannelCounts, TheGettersCheckOnlyTheBoardIndex) {
  g_boardProps[128].FeatureInfo.Declared.CAN = 6;
  g_boardProps[1].FeatureInfo.Declared.BoardCNT = 0xFFFFFFFFu;  // stored from a count of -1
  struct GetterCase {
    const char* name;
    int (*getter)(int, int, std::string&);
    int board;
    int result;
    const char* answer;
  };
  const GetterCase cases[] = {
      {"virtual board", &GetBoardFeaturesCANChannels_Str, 128, ERR_NONE, "6"},
      {"beyond the virtual board", &GetBoardFeaturesCANChannels_Str, 129, ERR_BOARD_NOT_FOUND, "untouched"},
      {"negative board", &GetBoardFeaturesAIChannels_Str, -1, ERR_BOARD_NOT_FOUND, "untouched"},
      {"unsigned text of a stored -1", &GetBoardFeaturesBoardCntChannels_Str, 1, ERR_NONE, "4294967295"},
      {"a board beyond the boards found", &GetBoardFeaturesDIChannels_Str, 5, ERR_NONE, "0"},
      {"the channel number is not used", &GetBoardFeaturesCNTChannels_Str, 1, ERR_NONE, "4"},
  };
  for (const GetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string value = "untouched";
    EXPECT_EQ(c.getter(c.board, 12345, value), c.result);
    EXPECT_EQ(value, c.answer);
  }
}

}  // namespace
