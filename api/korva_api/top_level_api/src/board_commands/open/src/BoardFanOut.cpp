// The all-boards fan-out over the worker pool or the calling thread.
#include "BoardFanOut.h"

#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "KorvaConfig.h"
#include "uni/singleton.h"
#include "uni/thread_pool.h"

namespace board_fanout {

int forEachBoard(int count, uni::ThreadPool* pool, const BoardStep& step, const BoardFilter& takesPart) {
  if (count <= 0) return 0;
  std::vector<int> results(static_cast<std::size_t>(count), 0);
  std::mutex failureMutex;  // guards failure
  std::exception_ptr failure;
  auto run = [&](int board) {
    try {
      results[static_cast<std::size_t>(board)] = step(board);
    } catch (...) {
      std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };

  bool posted = false;
  for (int board = 0; board < count; ++board) {
    if (takesPart && !takesPart(board)) continue;
    if (pool && pool->isRunning()) {
      pool->post([&run, board] { run(board); });
      posted = true;
    } else {
      run(board);
    }
  }
  if (posted) pool->waitIdle();
  if (failure) std::rethrow_exception(failure);

  int result = 0;
  for (int rc : results)
    if (rc != 0) result = rc;
  return result;
}

uni::ThreadPool* allBoardsPool(int count, uni::ThreadPool* driverPool) {
  if (!uni::Singleton<KorvaConfig>::exists() || !driverPool) throw std::runtime_error("Singleton not instantiated");
  if (count < 2) return nullptr;
  if (!uni::Singleton<KorvaConfig>::getInstance().isTrue("thread/enabled")) return nullptr;
  return driverPool->isRunning() ? driverPool : nullptr;
}

}  // namespace board_fanout
