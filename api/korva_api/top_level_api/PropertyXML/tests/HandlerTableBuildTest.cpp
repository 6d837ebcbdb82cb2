// Concurrent first calls of a reader build its handler table once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ProcessNode.h"

namespace {

// Counts runs of the build lambda, not calls of firstCallTable. It has to be atomic because the
// lambda runs on one of the racing threads.
std::atomic<int> gHandlerTableBuilds{0};

uint32_t countedAiRow(pugi::xml_node, Prop::Board*, int, uint32_t) { return 0; }

const HandlerTable& firstCallTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    gHandlerTableBuilds.fetch_add(1);
    std::vector<NodeHandler> rows(1);
    rows[0].name = "AI";
    rows[0].numbered = true;
    rows[0].onNumbered = countedAiRow;
    return rows;
  });
}

TEST(HandlerTableBuild, EightFirstCallsBuildTheTableOnce) {
  std::atomic<bool> go{false};
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Each thread spins until go is set, so that the first calls overlap instead of finding a
    // table that an earlier thread finished.
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      const HandlerTable& table = firstCallTable();
      // Checking the content as well catches a caller that is handed a table before its row is in
      // place.
      if (table.size() == 1 && table.lookup("AI4").isNumbered) found.fetch_add(1);
    });
  }
  go.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(gHandlerTableBuilds.load(), 1);
  EXPECT_EQ(found.load(), 8);
}

}  // namespace
