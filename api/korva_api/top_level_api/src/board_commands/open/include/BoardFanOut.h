// Runs one per-board step for every board: on a worker pool, one task per
// board, or one board after another on the calling thread. Either way the
// answer is the last non-zero per-board result in board order, and the
// call returns only when every board is done.
#pragma once
#include <functional>

namespace uni {
class ThreadPool;
}  // namespace uni

namespace board_fanout {

using BoardStep = std::function<int(int board)>;
using BoardFilter = std::function<bool(int board)>;

// `step` for the boards 0..count-1 that `takesPart` accepts (all without a
// filter), on `pool` while it runs, else on the calling thread; a board
// the pool no longer takes runs on the calling thread. The last non-zero
// result in board order, else 0. The first exception of a step is
// rethrown once every board is done.
int forEachBoard(int count, uni::ThreadPool* pool, const BoardStep& step, const BoardFilter& takesPart = {});

// The pool an all-boards command runs on: `driverPool` when there are two
// or more boards, "thread/enabled" is true and the pool runs; else null
// (one board after another). Throws "Singleton not instantiated" without
// the configuration or without `driverPool`.
uni::ThreadPool* allBoardsPool(int count, uni::ThreadPool* driverPool);

}  // namespace board_fanout
