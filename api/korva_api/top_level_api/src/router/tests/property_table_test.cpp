// Row lookup in the property tables and the board-list callback.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "PropertyTable.h"
#include "router_test_support.h"

namespace {

using router_test::RouterTest;

class PropertyLookup : public RouterTest {};

TEST_F(PropertyLookup, ItemsMatchWithoutCaseAndPrefixRowsAfterExactOnes) {
  PropertyCallSpec lower;
  PropertyCallSpec upper;
  ASSERT_EQ(lookupPropertyGetter(&lower, TargetKind::AI, "used"), 0);
  ASSERT_EQ(lookupPropertyGetter(&upper, TargetKind::AI, "USED"), 0);
  EXPECT_TRUE(lower.handler == upper.handler);
  EXPECT_EQ(lower.callForm, 1);

  PropertyCallSpec high;
  PropertyCallSpec prefixed;
  ASSERT_EQ(lookupPropertyGetter(&high, TargetKind::AI, "GainHigh"), 0);
  ASSERT_EQ(lookupPropertyGetter(&prefixed, TargetKind::AI, "gain2"), 0);
  EXPECT_EQ(high.callForm, 2);
  EXPECT_EQ(prefixed.callForm, 2);
  // The exact row stands first, the prefix row takes what is left.
  EXPECT_EQ(getPropertyTable(TargetKind::AI)[2].item, std::string("gainhigh"));
  EXPECT_EQ(lookupPropertyGetter(&prefixed, TargetKind::AI, "gai"), ERR_AI_ITEM_NOT_VALID);
}

TEST_F(PropertyLookup, TheFirstRowInTableOrderTakesTheItem) {
  // An exact row behind a prefix row, a catch-all row or an exact row of
  // the same item never answers.
  const struct {
    int32_t kind;
    const char* item;
    int callForm;
  } cases[] = {
      {TargetKind::AI, "GainLow", 2},        {TargetKind::AI, "used", 1},
      {TargetKind::AI, "Used", 1},           {TargetKind::SystemFolder, "BehindCatchAll", 2},
      {TargetKind::SystemFolder, "PATH", 2},
  };
  for (const auto& c : cases) {
    PropertyCallSpec callEntry;
    ASSERT_EQ(lookupPropertyGetter(&callEntry, c.kind, c.item), 0) << c.item;
    EXPECT_EQ(callEntry.callForm, c.callForm) << c.item;
  }
}

// Lookups repeated in turn (a configuration reads the same items on every
// channel) keep answering each item of each kind by its own row, also for
// items that differ only inside or only by kind.
TEST_F(PropertyLookup, RepeatedLookupsKeepTheirRows) {
  PropertyCallSpec ai;
  PropertyCallSpec uart;
  ASSERT_EQ(lookupPropertyGetter(&ai, TargetKind::AI, "used"), 0);
  ASSERT_EQ(lookupPropertyGetter(&uart, TargetKind::UART, "used"), 0);
  ASSERT_NE(ai.expandChannels, uart.expandChannels);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    PropertyCallSpec callEntry;
    EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::AI, "uxed"), ERR_AI_ITEM_NOT_VALID);
    EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::AI, "USED"), 0);
    EXPECT_EQ(callEntry.expandChannels, ai.expandChannels);
    EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::UART, "used"), 0);
    EXPECT_EQ(callEntry.expandChannels, uart.expandChannels);
    EXPECT_EQ(lookupPropertySetter(&callEntry, TargetKind::AI, "gainlow"), 0);
    EXPECT_EQ(callEntry.callForm, 2);
    EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::AI, "form4"), 0);
    EXPECT_EQ(callEntry.callForm, 4);
  }
}

TEST_F(PropertyLookup, SharedTablesServeEveryKind) {
  PropertyCallSpec callEntry;
  EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::AI, "TEDSReadEx"), 0);
  EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::ChannelAll, "tedsreadex"), 0);
  EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::UART, "tedsmem3"), 0);
  EXPECT_EQ(callEntry.callForm, 2);
}

TEST_F(PropertyLookup, UnknownItemsAnswerTheKindsCode) {
  const std::pair<int32_t, int> cases[] = {
      {TargetKind::AI, ERR_AI_ITEM_NOT_VALID},
      {TargetKind::CNT, ERR_CNT_ITEM_NOT_VALID},
      {TargetKind::Discret, ERR_DI_ITEM_NOT_VALID},
      {TargetKind::BoardCNT, ERR_BOARDCNT_ITEM_NOT_VALID},
      {TargetKind::CAN, ERR_CAN_ITEM_NOT_VALID},
      {TargetKind::CANFD, ERR_CANFD_ITEM_NOT_VALID},
      {TargetKind::UART, ERR_TARGET_UNKNOWN},
      {TargetKind::ARef, ERR_AREF_CHANNEL_NOT_VALID},
      {TargetKind::AcqProp, ERROR_ACQUISITION_ITEM_NOT_VALID},
      {TargetKind::TrigLine, ERROR_ACQUISITION_ITEM_NOT_VALID},
      {TargetKind::Clk1Out, ERROR_ACQUISITION_ITEM_NOT_VALID},
      {TargetKind::I2C, ERR_TARGET_UNKNOWN},
      {TargetKind::SyncIn, ERROR_ACQUISITION_ITEM_NOT_VALID},
      {TargetKind::BoardInfo, ERR_TARGET_UNKNOWN},
      {TargetKind::ChannelAll, ERR_TARGET_UNKNOWN},
  };
  for (const auto& [kind, code] : cases) {
    PropertyCallSpec callEntry = callSpec(static_cast<GetterForm1>(nullptr));
    EXPECT_EQ(lookupPropertySetter(&callEntry, kind, "nosuchitem"), code) << kind;
    EXPECT_EQ(callEntry.callForm, 0) << kind;
    EXPECT_EQ(callEntry.boardMode, kSelectorRefused) << kind;
    EXPECT_EQ(callEntry.channelMode, kSelectorRefused) << kind;
  }
  PropertyCallSpec callEntry;
  EXPECT_EQ(lookupPropertyGetter(nullptr, TargetKind::AI, "used"), ERR_PARAM_INVALID);
  EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::AI, nullptr), ERR_PARAM_INVALID);
}

TEST_F(PropertyLookup, CatchAllRowTakesEveryOtherItem) {
  PropertyCallSpec callEntry;
  EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::SystemFolder, "anything"), 0);
  EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::SystemFolder, ""), 0);
  EXPECT_EQ(callEntry.callForm, 2);
}

TEST_F(PropertyLookup, TablesAreBuiltOnce) {
  EXPECT_FALSE(buildPropertyTables({[](PropertyTableBuilder& tables) {
    static constexpr PropertyTableEntry kRows[] = {{kNoCall, kNoCall, "late"}};
    tables.add(TargetKind::UART, kRows);
  }}));
  PropertyCallSpec callEntry;
  EXPECT_EQ(lookupPropertyGetter(&callEntry, TargetKind::UART, "late"), ERR_TARGET_UNKNOWN);
}

TEST_F(PropertyLookup, BoardListCallback) {
  useBoards({{1, 0}, {1, 0}, {1, 0}});
  std::vector<int32_t> list{42};
  EXPECT_EQ(expandBoardList(list, kAllBoards, 0), 0);
  EXPECT_EQ(list, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(expandBoardList(list, 2, 0), 0);
  EXPECT_EQ(list, (std::vector<int32_t>{2}));
  for (int32_t board : {3, -1}) {
    EXPECT_EQ(expandBoardList(list, board, 0), ERR_BOARD_NO_NOT_VALID);
    EXPECT_TRUE(list.empty());
  }
  useBoards({});
  EXPECT_EQ(expandBoardList(list, kAllBoards, 0), 0);
  EXPECT_TRUE(list.empty());
}

}  // namespace
