// Opening simulated 4130 LV boards through the exports: the open state,
// open-all, and the answer of the board's default configuration.
#include "sim_support.h"

namespace korva_host {
namespace {

// Two boards in enclosure 0, which the simulation describes too.
std::string two4130Lv() {
  const std::string key = "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";
  return simulatedBoards({key + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>",
                          key + "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

class Simulated4130LvOpen : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(two4130Lv());
    Start s = start();
    ASSERT_EQ(s.result, 0) << "both boards are named";
    ASSERT_EQ(s.boards, -2);
  }
  int openState(int board) {
    int32_t state = -1;
    EXPECT_EQ(api().GetParam_i32(board, CMD_OPEN_BOARD, &state), 0);
    return state;
  }
};

// The open applies the board's default configuration ("DefaultConfig");
// every setting of it reaches the board: 0.
constexpr int kDefaultConfigApplied = 0;

TEST_F(Simulated4130LvOpen, TheOpenLeavesTheBoardOpenAndASecondOpenDoesNothing) {
  EXPECT_EQ(openState(0), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), kDefaultConfigApplied);
  EXPECT_EQ(openState(0), 1);
  EXPECT_EQ(openState(1), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0) << "an open board is not initialised again";
}

TEST_F(Simulated4130LvOpen, OpenAllOpensEveryBoard) {
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD_ALL, 0), kDefaultConfigApplied);
  EXPECT_EQ(openState(0), 1);
  EXPECT_EQ(openState(1), 1);
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD_ALL, 0), 0);
}

}  // namespace
}  // namespace korva_host
