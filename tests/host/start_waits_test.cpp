// The start of several simulated boards on a worker pool of fewer workers
// than boards, with the emulated bus and settle times: the boards' waits
// hold no worker, so more boards wait at once than the pool has workers,
// and every board comes up.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr char kSettleLine[] = "DriverInit() settle waits of the boards: ";
constexpr char kAtOnce[] = "at most ";

class StartWaits : public HostTest {
 protected:
  // The boards that waited at once, as the start's settle line says; -1
  // without the number.
  int boardsWaitingAtOnce() const {
    const std::vector<std::string> lines = linesWith(developerLog(), kSettleLine);
    if (lines.size() != 1) return -1;
    const std::size_t at = lines[0].find(kAtOnce);
    return at == std::string::npos ? -1 : std::atoi(lines[0].c_str() + at + std::strlen(kAtOnce));
  }
};

TEST_F(StartWaits, MoreBoardsWaitAtOnceThanThePoolHasWorkers) {
  constexpr int kBoards = 6, kWorkers = 2;
  std::vector<std::string> entries;
  for (int slot = 2; slot < 2 + kBoards; ++slot)
    entries.push_back(
        "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
        "<EncNumber>0</EncNumber><SlotNumber>" +
        std::to_string(slot) + "</SlotNumber>");
  const auto boards = [&] {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i)
      text += "<ID" + std::to_string(i) + ">" + entries[i] + "</ID" + std::to_string(i) + ">";
    return text;
  };
  writeConfiguration(loggerSection("LogDeveloperDebug") +
                     "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedBoards>" + boards() +
                     "</SimulatedBoards>" + simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}) + "</Simulation>");
  // The emulated bus and settle times stay at their defaults.
  ASSERT_EQ(setText("driver/api/config/thread", "enabled", "true"), 0);
  ASSERT_EQ(setText("driver/api/config/thread", "poolsize", std::to_string(kWorkers)), 0);
  const Start started = start();
  EXPECT_EQ(started.result, 0);
  EXPECT_EQ(started.boards, -kBoards);
  for (int board = 0; board < kBoards; ++board)
    EXPECT_EQ(api().SetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_NONE) << "board " << board;
  stop();
  // Each board waits its settle times from the start of its bring-up on:
  // on two workers, two at most would wait at once.
  const int atOnce = boardsWaitingAtOnce();
  EXPECT_GT(atOnce, kWorkers) << developerLog();
  EXPECT_LE(atOnce, kBoards);
}

}  // namespace
}  // namespace korva_host
