// A host's reader thread polls the scans waiting (0x0025) and frees what it
// found while its control thread starts and stops the acquisition, on the
// simulated board and on the board driver (a legacy 4130 LV function and an
// Avalon 43xx ACC-4 function). A poll beside a stop answers as on the
// simulated board: success, with the scans of the ring or none; a free of
// what it found answers success or that the ring no longer holds them.
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "driver_machine.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kBlockScans = 100;
constexpr int32_t kBlocks = 16;
constexpr int kCycles = 60;

constexpr char kAcc43xxEntry[] =
    "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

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
  std::atomic<bool> done{false};
  std::atomic<int> scansSeen{0};
  std::map<int, int> waiting, freed;  // answer -> how often
  std::thread reader([&] {
    while (!done.load()) {
      int32_t scans = -1;
      const int answer = api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &scans);
      ++waiting[answer];
      if (answer == ERR_NONE && scans > 0) {
        scansSeen.fetch_add(1);
        ++freed[api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, scans)];
      }
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int cycles = 0;
  for (; cycles < kCycles && std::chrono::steady_clock::now() < deadline; ++cycles) {
    const int seen = scansSeen.load();
    if (api().SetParam_i32(0, CMD_START_ACQUISITION, 0) > ERR_NONE) break;
    // The reader finds scans before the stop, so that the stop meets a
    // ring in use.
    while (scansSeen.load() == seen && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0) > ERR_NONE) break;
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(cycles, kCycles);
  std::string answers;
  for (const auto& [answer, n] : waiting) answers += " " + std::to_string(answer) + " x" + std::to_string(n);
  EXPECT_EQ(waiting.size(), 1u) << "scans waiting answered" << answers;
  EXPECT_GT(waiting[ERR_NONE], 0) << answers;
  for (const auto& [answer, n] : freed)
    EXPECT_TRUE(answer == ERR_NONE || answer == ERR_BUFFER_EXCEED_FREE_POS || answer == ERR_BUFFER_NO_AVAIL_DATA)
        << "a free of what the poll found answered " << answer << " (" << n << " times)";
  api().SetParam_i32(0, CMD_CLOSE_BOARD, 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, PollsBesideStops,
                         ::testing::Values(Board::Simulated, Board::LegacyOnTheDriver, Board::AvalonOnTheDriver));

}  // namespace
}  // namespace korva_host
