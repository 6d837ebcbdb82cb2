// A host's reader thread polls the scans waiting (0x0025) and frees what it
// found while its control thread starts and stops the acquisition
// (poll_stop_race.h), on the simulated board and on the board driver (a
// legacy 4130 LV function and an Avalon 43xx ACC-4 function): a poll beside
// a stop answers as on the simulated board.
#include <string>

#include "driver_machine.h"
#include "korva_test/poll_stop_race.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kBlockScans = 100;
constexpr int32_t kBlocks = 16;
constexpr int kCycles = 60;

enum class Board { Simulated, LegacyOnTheDriver, AvalonOnTheDriver };

void PrintTo(Board board, std::ostream* os) {
  *os << (board == Board::Simulated ? "Simulated" : board == Board::LegacyOnTheDriver ? "Legacy" : "Avalon");
}

class PollsBesideStops : public HostTest, public ::testing::WithParamInterface<Board> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    switch (GetParam()) {
      case Board::Simulated:
        writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
        break;
      case Board::LegacyOnTheDriver:
        writeDriverMachine(root(), driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
        writeConfiguration(std::string(kBoardsOnTheDriver) + loggerSection("LogOnError"));
        break;
      case Board::AvalonOnTheDriver:
        writeDriverMachine(root(), driverDevice(kAvalonFunction, kAcc43xxEntry, 2));
        writeConfiguration(std::string(kBoardsOnTheDriver) + loggerSection("LogOnError"));
        break;
    }
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, GetParam() == Board::Simulated ? -1 : 1);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    for (int c = 0; c < 2; ++c) ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", "True"), ERR_NONE);
    ASSERT_LE(buildRingOfBoard0(kBlockScans, kBlocks), ERR_NONE);
  }
};

TEST_P(PollsBesideStops, APollBesideAStopAnswersAsOnTheSimulatedBoard) {
  poll_stop_race::expectPollsAnswerAsOnTheSimulatedBoard(api(), kCycles);
  api().SetParam_i32(0, CMD_CLOSE_BOARD, 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, PollsBesideStops,
                         ::testing::Values(Board::Simulated, Board::LegacyOnTheDriver, Board::AvalonOnTheDriver));

}  // namespace
}  // namespace korva_host
