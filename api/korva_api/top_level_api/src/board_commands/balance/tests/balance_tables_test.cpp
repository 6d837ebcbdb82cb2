// The balance-check tables: empty when the library is loaded, emptied by
// every start of a check, and look-ups that answer "not found" for a board
// or channel they do not hold instead of reading past the last entry.
#include <gtest/gtest.h>

#include "BalanceTables.h"

namespace {

using namespace balance_tables;

// Runs first: nothing before it has touched the tables.
TEST(BalanceTables, BothTablesAreEmptyAtLoadAndFindNoBoard) {
  EXPECT_TRUE(boardConfigSnapshots().empty());
  const BalanceCheckState& state = balanceCheckState();
  EXPECT_EQ(state.testType, 0);
  EXPECT_EQ(state.further, 0);
  EXPECT_TRUE(state.testTree.empty());
  for (std::int32_t board : {0, 1, 128, 100010, -1}) {
    EXPECT_EQ(findBoardConfig(boardConfigSnapshots(), board), nullptr) << board;
    EXPECT_EQ(findBoardTest(state, board), nullptr) << board;
    EXPECT_EQ(findChannelTest(state, board, 0), nullptr) << board;
  }
}

TEST(BalanceTables, ASecondStartReplacesBothTables) {
  beginBalanceRun(3, 11);
  boardConfigSnapshots()[0] = {"first run board 0", true, 4096, 8};
  boardConfigSnapshots()[2] = {"first run board 2", false, 0, 0};
  balanceCheckState().testTree[0].channels[1].steps.resize(2);
  balanceCheckState().testTree[2].channels[0].state = kTestDone;

  beginBalanceRun(4, 7);
  EXPECT_EQ(balanceCheckState().testType, 4);
  EXPECT_EQ(balanceCheckState().further, 7);
  boardConfigSnapshots()[1] = {"second run board 1", true, 1024, 4};
  balanceCheckState().testTree[1].channels[3].value = 5;

  for (std::int32_t board : {0, 2}) {
    EXPECT_EQ(findBoardConfig(boardConfigSnapshots(), board), nullptr) << board;
    EXPECT_EQ(findBoardTest(balanceCheckState(), board), nullptr) << board;
  }
  ASSERT_NE(findBoardConfig(boardConfigSnapshots(), 1), nullptr);
  EXPECT_EQ(findBoardConfig(boardConfigSnapshots(), 1)->configuration, "second run board 1");
  EXPECT_EQ(boardConfigSnapshots().size(), 1u);
  ASSERT_NE(findChannelTest(balanceCheckState(), 1, 3), nullptr);
  EXPECT_EQ(findChannelTest(balanceCheckState(), 1, 3)->value, 5);
  EXPECT_EQ(balanceCheckState().testTree.size(), 1u);
}

// Boards 2 and 4 take part; 4 has no channel under test. Keys before the
// first, between and after the last entry are all absent.
TEST(BalanceTables, ABoardOrChannelTheTablesDoNotHoldIsNotFound) {
  beginBalanceRun(3, 0);
  boardConfigSnapshots()[2] = {"board 2", true, 2048, 16};
  boardConfigSnapshots()[4] = {"board 4", false, 0, 0};
  BalanceBoardTest& two = balanceCheckState().testTree[2];
  two.channels[0].value = 100;
  two.channels[5].value = 105;
  balanceCheckState().testTree[4];

  const struct {
    std::int32_t board;
    std::int32_t channel;
    const char* configuration;  // null: no snapshot
    bool boardFound;
    int channelValue;  // -1: channel not found
  } cases[] = {
      {2, 0, "board 2", true, 100}, {2, 5, "board 2", true, 105}, {2, 3, "board 2", true, -1},
      {2, 6, "board 2", true, -1},  {4, 0, "board 4", true, -1},  {1, 0, nullptr, false, -1},
      {3, 5, nullptr, false, -1},   {5, 0, nullptr, false, -1},   {128, 0, nullptr, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "board " << c.board << " channel " << c.channel);
    const BoardConfigSnapshot* snapshot = findBoardConfig(boardConfigSnapshots(), c.board);
    if (c.configuration) {
      ASSERT_NE(snapshot, nullptr);
      EXPECT_EQ(snapshot->configuration, c.configuration);
    } else {
      EXPECT_EQ(snapshot, nullptr);
    }
    EXPECT_EQ(findBoardTest(balanceCheckState(), c.board) != nullptr, c.boardFound);
    const BalanceChannelTest* channel = findChannelTest(balanceCheckState(), c.board, c.channel);
    if (c.channelValue < 0) {
      EXPECT_EQ(channel, nullptr);
    } else {
      ASSERT_NE(channel, nullptr);
      EXPECT_EQ(channel->value, c.channelValue);
    }
  }
}

}  // namespace
