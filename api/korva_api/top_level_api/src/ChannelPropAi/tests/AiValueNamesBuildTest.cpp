// Concurrent first lookups build the AI value-name dictionary once and all
// see it whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AiValueNames.h"

namespace {

TEST(AiValueNamesBuild, EightFirstLookupsSeeTheWholeDictionary) {
  std::atomic<bool> go{false};
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      if (getAIPropertyCodeFromName("KAD2-ACC", 0x10000) == 59 && aiValueNames().codeToName.size() == 203) {
        found.fetch_add(1);
      }
    });
  }
  go.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(found.load(), 8);
}

}  // namespace
