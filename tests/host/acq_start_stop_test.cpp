// The acquisition start, stop and state commands and the update commands
// through the exports, for boards that cannot acquire: none at all, a
// number beyond the simulated boards, and a board that is not open.
#include "sim_support.h"

namespace korva_host {
namespace {

enum class Boards { None, TwoClosed };

struct AcqCommandCase {
  const char* name;
  Boards boards;
  int32_t board;
  int result;
};

void PrintTo(const AcqCommandCase& c, std::ostream* os) { printCase(os, {c.name}); }

class AcqCommandsRefused : public HostTest, public ::testing::WithParamInterface<AcqCommandCase> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(GetParam().boards == Boards::None
                           ? "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>"
                           : twoSimulatedBoards());
    ASSERT_TRUE(started(start()));
  }
};

TEST_P(AcqCommandsRefused, StartStopStateAndUpdatesAnswerTheBoardCheck) {
  const AcqCommandCase& c = GetParam();
  for (int32_t command :
       {int32_t{CMD_START_ACQUISITION}, int32_t{CMD_STOP_ACQUISITION}, 0x0010, 0x0013, 0x0041, 0x0042})
    EXPECT_EQ(api().SetParam_i32(c.board, command, 0), c.result) << command;
  NumberAnswer state = getNumber(c.board, CMD_ACQ_STATE);
  EXPECT_EQ(state.result, c.result);
}

INSTANTIATE_TEST_SUITE_P(Boards, AcqCommandsRefused,
                         ::testing::Values(AcqCommandCase{"no boards", Boards::None, 0, ERR_BOARD_NOT_FOUND},
                                           AcqCommandCase{"a board number beyond the boards", Boards::TwoClosed, 2,
                                                          ERR_INVALID_BOARD_NO},
                                           AcqCommandCase{"a closed board", Boards::TwoClosed, 1, ERR_BOARD_NOT_OPEN}),
                         PrintedCaseName());

}  // namespace
}  // namespace korva_host
