// A host's reader thread polls the scans waiting (0x0025) and frees what it
// found while its control thread starts and stops the acquisition
// (poll_stop_race.h), on the simulated board and on the board driver (a
// legacy 4130 LV function and an Avalon 43xx ACC-4 function): a poll beside
// a stop answers as on the simulated board.
#include <chrono>
#include <string>
#include <thread>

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

// Polls board 0 until scans wait, within a generous patience; the scans.
int32_t scansFound() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  NumberAnswer found;
  while (std::chrono::steady_clock::now() < deadline) {
    found = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    if (found.result != ERR_NONE || found.value > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(found.result, ERR_NONE);
  return found.value;
}

// The free of what a poll found after a stop ended the poll's run, and
// after the next start too, answers as the free of a stopped ring does:
// success, nothing of the next run freed. The next run's scans then come
// and free as they come.
TEST_P(PollsBesideStops, AFreeAfterItsRunEndedAnswersAsOnAStoppedRing) {
  const struct {
    const char* between;
    bool restarted;
  } cases[] = {{"a stop", false}, {"a stop and the next start", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("between the poll and the free: ") + c.between);
    ASSERT_LE(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    const int32_t found = scansFound();
    ASSERT_GT(found, 0);
    ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    if (c.restarted) ASSERT_LE(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, found), ERR_NONE);
    if (!c.restarted) ASSERT_LE(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    EXPECT_GE(takeScans(0, 4 * kBlockScans, std::chrono::seconds(30)), 4 * kBlockScans);
    ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  }
  api().SetParam_i32(0, CMD_CLOSE_BOARD, 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, PollsBesideStops,
                         ::testing::Values(Board::Simulated, Board::LegacyOnTheDriver, Board::AvalonOnTheDriver));

}  // namespace
}  // namespace korva_host
