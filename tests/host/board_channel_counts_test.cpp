// The channel counts of the boards by string command ("BoardId0/ai",
// item "channels") and the channel checks of the targets, on simulated
// boards whose property documents describe no channel yet: the counts
// answer 0, cannot be set, and every channel of a kind is refused.
#include "sim_support.h"

namespace korva_host {
namespace {

class BoardChannelCountTargets : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(twoSimulatedBoards());
    ASSERT_TRUE(started(start()));
  }
};

TEST_F(BoardChannelCountTargets, EachKindAnswersItsDescribedCount) {
  const struct {
    const char* target;
    int result;
    const char* text;
  } cases[] = {
      {"BoardId0/ai", ERR_NONE, "0"},
      {"BoardId1/AI", ERR_NONE, "0"},
      {"BoardId0/cnt", ERR_NONE, "0"},
      {"BoardId0/discret", ERR_NONE, "0"},
      {"BoardId0/boardcnt", ERR_NONE, "0"},
      {"BoardId1/can", ERR_NONE, "0"},
      {"BoardId2/ai", ERR_BOARD_NO_NOT_VALID, ""},
      {"BoardId2/can", ERR_BOARD_NO_NOT_VALID, ""},
  };
  for (const auto& c : cases) {
    const TextAnswer answer = getText(c.target, "channels");
    EXPECT_EQ(answer.result, c.result) << c.target;
    EXPECT_EQ(answer.text, c.text) << c.target;
  }
  const TextAnswer all = getText("BoardIdAll/boardcnt", "channels");
  EXPECT_EQ(all.result, ERR_NONE);
  EXPECT_EQ(all.text, "<channels><BoardId0>0</BoardId0><BoardId1>0</BoardId1></channels>");
}

TEST_F(BoardChannelCountTargets, TheCountsCannotBeSet) {
  for (const char* target : {"BoardId0/ai", "BoardId0/cnt", "BoardId1/discret", "BoardId0/boardcnt", "BoardId0/can"}) {
    EXPECT_EQ(setText(target, "channels", "4"), ERR_COMMAND_INVALID) << target;
  }
  EXPECT_EQ(setText("BoardId2/ai", "channels", "4"), ERR_BOARD_NO_NOT_VALID);
  EXPECT_EQ(getText("BoardId0/ai", "channels").text, "0");
}

// A channel index at the described count (0 here) is refused by the target
// check, whatever the item.
TEST_F(BoardChannelCountTargets, ChannelsAtTheDescribedCountAreRefused) {
  const struct {
    const char* target;
    int result;
  } cases[] = {
      {"BoardId0/AI0", ERR_AI_CHANNEL_NOT_VALID},      {"BoardId1/CNT0", ERR_CNT_CHANNEL_NOT_VALID},
      {"BoardId0/Discret0", ERR_DI_CHANNEL_NOT_VALID}, {"BoardId0/BoardCNT0", ERR_BOARDCNT_CHANNEL_NOT_VALID},
      {"BoardId0/CAN0", ERR_CAN_CHANNEL_NOT_VALID},    {"BoardId0/CANFD0", ERR_CANFD_CHANNEL_NOT_VALID},
      {"BoardId0/ARef0", ERR_AREF_CHANNEL_NOT_VALID},  {"BoardId0/UART0", ERR_UART_CHANNEL_NOT_VALID},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(getText(c.target, "Used").result, c.result) << c.target;
    EXPECT_EQ(setText(c.target, "Used", "True"), c.result) << c.target;
  }
}

}  // namespace
}  // namespace korva_host
