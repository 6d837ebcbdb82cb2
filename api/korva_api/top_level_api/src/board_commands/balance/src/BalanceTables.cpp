// The process-wide tables of the balance checks and their look-ups.
#include "BalanceTables.h"

namespace balance_tables {

namespace {

// Defined in this order in this one unit: both are built by the static
// initialisation when the library is loaded, and destroyed at exit in the
// reverse order, the state (with its test tree) before the snapshots.
_mBoardConfig g_boardConfigSnapshots;
BalanceCheckState g_balanceCheckState;

// A found entry's record, never the map's end.
template <class Map>
auto* recordOf(Map& map, std::int32_t key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

_mBoardConfig& boardConfigSnapshots() { return g_boardConfigSnapshots; }

BalanceCheckState& balanceCheckState() { return g_balanceCheckState; }

void beginBalanceRun(std::int32_t testType, std::int32_t further) {
  g_boardConfigSnapshots.clear();
  g_balanceCheckState.testTree.clear();
  g_balanceCheckState.testType = testType;
  g_balanceCheckState.further = further;
}

const BoardConfigSnapshot* findBoardConfig(const _mBoardConfig& snapshots, std::int32_t board) {
  return recordOf(snapshots, board);
}

BalanceBoardTest* findBoardTest(BalanceCheckState& state, std::int32_t board) {
  return recordOf(state.testTree, board);
}

const BalanceBoardTest* findBoardTest(const BalanceCheckState& state, std::int32_t board) {
  return recordOf(state.testTree, board);
}

const BalanceChannelTest* findChannelTest(const BalanceCheckState& state, std::int32_t board, std::int32_t channel) {
  const BalanceBoardTest* test = findBoardTest(state, board);
  return test ? recordOf(test->channels, channel) : nullptr;
}

}  // namespace balance_tables
