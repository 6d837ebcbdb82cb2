// Concurrent first lookups build the AI value-name dictionary once and all
// see it whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AiMemberRegistry.h"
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

// The member registry and its two tables are built once under their lock,
// whichever thread comes first.
TEST(AiValueNamesBuild, ConcurrentFirstUsesOfTheRegistrySeeWholeTables) {
  std::atomic<bool> go{false};
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      BOARD_AI_CHANNEL_PROP record;
      record.FIRTapsLength = static_cast<uint32_t>(i);
      const bool tables =
          getAiMemberMap().size() == 31 && getAiMemberResetGroups().size() == 3 && getAiValueFormatters().size() == 24;
      if (tables && getAiMemberValue(record, "firfilter_length") == Prop::ValueVariant(static_cast<uint32_t>(i))) {
        found.fetch_add(1);
      }
    });
  }
  go.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(found.load(), 8);
}

}  // namespace
