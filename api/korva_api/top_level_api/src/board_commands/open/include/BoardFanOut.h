// Runs one per-board step for every board: side by side within the worker
// pool's processor slots, or one board after another on the calling thread. Either way the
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

// What a fan-out over the pool saw: the most boards that worked at once
// (at most the pool's workers) and the most that waited at once.
struct FanOutWaits {
  int working = 0;
  int waiting = 0;
};

// `step` for the boards 0..count-1 that `takesPart` accepts (all without a
// filter). While `pool` runs, each board runs on a thread of its own that
// works in one of as many processor slots as the pool has workers and
// gives its slot back for every wait (plat/processor_slots.h): the boards'
// waits run side by side whatever the pool's size. Else, and for a board
// that gets no thread, on the calling thread. The last non-zero result in
// board order, else 0. The first exception of a step is rethrown once every
// board is done. `waits`, when given, gets what the fan-out over the pool
// saw (unchanged on the calling thread).
int forEachBoard(int count, uni::ThreadPool* pool, const BoardStep& step, const BoardFilter& takesPart = {},
                 FanOutWaits* waits = nullptr);

// The pool an all-boards command runs on: `driverPool` when there are two
// or more boards, "thread/enabled" is true and the pool runs; else null
// (one board after another). Throws "Singleton not instantiated" without
// the configuration or without `driverPool`.
uni::ThreadPool* allBoardsPool(int count, uni::ThreadPool* driverPool);

}  // namespace board_fanout
