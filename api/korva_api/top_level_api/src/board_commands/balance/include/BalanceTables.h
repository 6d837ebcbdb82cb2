// The two process-wide tables of the AI balance checks. The board
// configuration snapshots hold what a balance check found on each board of
// its run before it reconfigured it, so that a board leaving the run gets
// its configuration back. The balance-check state holds the test type of
// the check in progress and its test tree: the boards and channels under
// test with their test steps.
//
// Both tables exist, empty, from the moment the library is loaded and live
// until the process ends; the state goes before the snapshots. Neither has
// a lock: the balance checks use them only under the API mutex, from the
// exported call that starts a check and from the free-samples hook that
// runs its background processing.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace balance_tables {

// One board's configuration as a balance check found it.
struct BoardConfigSnapshot {
  std::string configuration;    // the string item "Config" of the board's target "BoardId{n}"
  bool sizesSaved = false;      // ring 0 existed and the two sizes below were read from it
  std::int32_t blockSize = 0;   // CMD_BUFFER_0_BLOCK_SIZE (0x0600) at the snapshot
  std::int32_t blockCount = 0;  // CMD_BUFFER_0_BLOCK_COUNT (0x0601) at the snapshot
};

// The snapshots by ascending board index.
using _mBoardConfig = std::map<std::int32_t, BoardConfigSnapshot>;

inline constexpr std::uint8_t kTestDone = 1;  // state byte of a finished channel or step

// One test step of a channel; the balance checks give it its further fields.
struct BalanceTestStep {
  std::uint8_t state = 0;
};

struct BalanceChannelTest {
  std::uint8_t state = 0;
  std::int32_t value = 0;
  std::vector<BalanceTestStep> steps;  // in the order they run
};

// One board of the test tree. The meaning of the fields before the channel
// map belongs to the balance checks.
struct BalanceBoardTest {
  std::uint64_t word = 0;
  std::string firstText;
  std::string secondText;
  float firstValue = 0.0f;
  float secondValue = 0.0f;
  std::map<std::int32_t, BalanceChannelTest> channels;  // by ascending channel index
};

// The state of the balance check in progress, or of the last one until the
// next starts.
struct BalanceCheckState {
  std::int32_t testType = 0;                          // 3 amplifier balance, 4 sensor balance
  std::int32_t further = 0;                           // given by the starter of the check
  std::map<std::int32_t, BalanceBoardTest> testTree;  // the boards that take part, by ascending index
};

// The process-wide tables.
_mBoardConfig& boardConfigSnapshots();
BalanceCheckState& balanceCheckState();

// What every start of a balance check does to the tables before it pushes
// the configurations of its boards and builds its test tree: both are
// emptied, so nothing of an earlier run survives, and the state takes the
// new test type and further value.
void beginBalanceRun(std::int32_t testType, std::int32_t further);

// Look-ups: null for a board (or channel) the table does not hold.
const BoardConfigSnapshot* findBoardConfig(const _mBoardConfig& snapshots, std::int32_t board);
BalanceBoardTest* findBoardTest(BalanceCheckState& state, std::int32_t board);
const BalanceBoardTest* findBoardTest(const BalanceCheckState& state, std::int32_t board);
// Null also for every channel of a board that is not in the tree.
const BalanceChannelTest* findChannelTest(const BalanceCheckState& state, std::int32_t board, std::int32_t channel);

}  // namespace balance_tables
