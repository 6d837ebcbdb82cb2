// The log buffer: the entry of each type, the types it refuses, and the
// order of entries from two producers while the window drains it.
#include "korva_cal/log_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korva_cal_test {
namespace {

using korva_cal::logging::LogBuffer;

// A fresh buffer for each case keeps a refused type from hiding behind an entry that an earlier
// case left.
TEST(LogBuffer, EachTypeBecomesItsCategoryAndOtherTypesAddNothing) {
  const struct {
    int type;
    const char* category;  // null: refused
  } cases[] = {{0, "CAL Command"}, {1, "CAL Result"}, {2, "CAL Comment"}, {3, "Status"},
               {4, "Error"},       {5, nullptr},      {-1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    LogBuffer buffer;
    // The text is empty on purpose: an accepted type must still add an entry, so emptiness counts
    // entries, not characters.
    buffer.addLogEntry(c.type, "");
    if (!c.category) {
      EXPECT_TRUE(buffer.isEmpty());
      // Taking from an empty buffer returns null at once, which the drain loop further down relies
      // on to end.
      EXPECT_EQ(buffer.takeFront(), nullptr);
      continue;
    }
    ASSERT_FALSE(buffer.isEmpty());
    const auto entry = buffer.takeFront();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type(), c.type);
    EXPECT_EQ(entry->category(), c.category);
    EXPECT_EQ(entry->text(), "");
    EXPECT_TRUE(buffer.isEmpty());
  }
}

TEST(LogBuffer, ClearEmptiesAndEntriesComeOutOldestFirst) {
  LogBuffer buffer;
  // Clearing a buffer that holds nothing must be harmless.
  buffer.clear();
  EXPECT_TRUE(buffer.isEmpty());
  buffer.addLogEntry(0, "VersionAPI");
  // A ready-made object goes into the same queue as the typed entries, so it has to come out
  // between its two neighbours.
  buffer.add(std::make_shared<korva_cal::logging::StatusLogObject>("Script started"));
  buffer.addLogEntry(1, "!00; 0; 2.4");
  std::vector<std::string> texts;
  while (!buffer.isEmpty()) texts.push_back(buffer.takeFront()->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"VersionAPI", "Script started", "!00; 0; 2.4"}));
  buffer.addLogEntry(4, "x");
  buffer.clear();
  EXPECT_TRUE(buffer.isEmpty());
}

// Nobody takes entries out (a window that is busy, or none): the buffer
// keeps its newest entries, in their order, and no more than its bound.
TEST(LogBuffer, UntakenEntriesPastTheBoundPushOutTheOldest) {
  LogBuffer buffer;
  constexpr int kBound = static_cast<int>(LogBuffer::kMaxEntries);
  // Texts count from 0 to kBound + 4, so the five oldest, "0" to "4", are pushed out and "5"
  // becomes the front.
  for (int i = 0; i < kBound + 5; ++i) buffer.addLogEntry(i % 2, std::to_string(i));
  EXPECT_EQ(buffer.size(), LogBuffer::kMaxEntries);
  EXPECT_EQ(buffer.takeFront()->text(), "5");
  // Taking "5" left one place free, so this entry fills the buffer to its bound again without
  // pushing another out.
  buffer.add(std::make_shared<korva_cal::logging::StatusLogObject>("newest"));
  EXPECT_EQ(buffer.size(), LogBuffer::kMaxEntries);
  std::string last;
  while (auto entry = buffer.takeFront()) last = entry->text();
  EXPECT_EQ(last, "newest");
}

TEST(LogBufferConcurrency, TwoProducersKeepTheirOwnOrderWhileTheConsumerDrains) {
  LogBuffer buffer;
  constexpr int kEach = 2000;
  std::atomic<int> done{0};
  auto produce = [&](int type) {
    for (int i = 0; i < kEach; ++i) buffer.addLogEntry(type, std::to_string(i));
    ++done;
  };
  std::thread worker(produce, 0);
  std::thread gui(produce, 3);
  // Indexed by entry type, so the slots of types 0 and 3 each hold the number expected next from
  // that producer; the interleaving of the two is left open.
  int next[4] = {0, 0, 0, 0};
  int taken = 0;
  while (taken < 2 * kEach) {
    // Only this thread takes entries out, so a buffer seen as not empty still has one for the next
    // call.
    if (buffer.isEmpty()) continue;
    const auto entry = buffer.takeFront();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), std::to_string(next[entry->type()]++));
    ++taken;
  }
  worker.join();
  gui.join();
  EXPECT_EQ(next[0], kEach);
  EXPECT_EQ(next[3], kEach);
  EXPECT_TRUE(buffer.isEmpty());
}

}  // namespace
}  // namespace korva_cal_test
