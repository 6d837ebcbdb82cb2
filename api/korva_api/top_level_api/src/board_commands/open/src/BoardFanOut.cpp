// The all-boards fan-out over processor slots or the calling thread.
#include "BoardFanOut.h"

#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "KorvaConfig.h"
#include "plat/processor_slots.h"
#include "uni/singleton.h"
#include "uni/thread_name.h"
#include "uni/thread_pool.h"

namespace board_fanout {

int forEachBoard(int count, uni::ThreadPool* pool, const BoardStep& step, const BoardFilter& takesPart,
                 FanOutWaits* waits) {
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

  if (pool && pool->isRunning()) {
    // Each board on a thread of its own, working in one of the pool's
    // slots and waiting outside them: the waits of every board run side
    // by side, the work of as many boards as the pool has workers.
    plat::ProcessorSlots slots(static_cast<int>(pool->workerCount()));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    const auto inSlot = [&run, &slots](int board) {
      const plat::ProcessorSlots::Held held(slots);
      run(board);
    };
    for (int board = 0; board < count; ++board) {
      if (takesPart && !takesPart(board)) continue;
      try {
        threads.emplace_back([&inSlot, name = pool->name(), board] {
          uni::nameCurrentThread(name + "-b" + std::to_string(board));
          inSlot(board);
        });
      } catch (const std::system_error&) {
        inSlot(board);  // no thread to be had: the board runs here
      }
    }
    for (std::thread& thread : threads) thread.join();
    if (waits) *waits = FanOutWaits{slots.peakWorking(), slots.peakWaits()};
  } else {
    for (int board = 0; board < count; ++board) {
      if (!takesPart || takesPart(board)) run(board);
    }
  }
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
