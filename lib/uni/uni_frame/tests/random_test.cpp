// The random words against ISAAC computed independently (the checked-in
// reference), their seeding from the system in a fresh process, their
// atomicity across threads; and the id pool's order of ids.
#include "uni/random.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "frame_reference.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> seedBytes(const std::string& name) {
  if (name == "ramp32") {
    std::vector<std::uint8_t> seed(32);
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i);
    return seed;
  }
  if (name == "ramp1500") return uni_test::referenceData("ramp", 1500);
  return {};
}

TEST(RandomWords, FollowTheReferenceForEverySeed) {
  const auto& rows = uni_test::frameReference().randoms;
  ASSERT_EQ(rows.size(), 3u) << "reference table not found at " << KORVA_FRAME_REFERENCE;
  for (const auto& row : rows) {
    const auto seed = seedBytes(row.seed);
    uni::randomSeed(seed.empty() ? nullptr : seed.data(), seed.size());
    std::vector<std::uint32_t> drawn;
    for (std::size_t i = 0; i < row.words.size(); ++i) drawn.push_back(uni::random32());
    EXPECT_EQ(drawn, row.words) << "seed " << row.seed;
  }
  uni::randomSeed(nullptr, 0);
  const std::uint32_t first[] = {0x71d71fd2, 0xb54adae7, 0xd4788559, 0xc36129fa};
  for (std::uint32_t word : first) EXPECT_EQ(uni::random32(), word);
}

TEST(RandomWords, ThreadsDrawEachWordOnce) {
  const auto& expected = uni_test::frameReference().randoms.at(0).words;
  uni::randomSeed(nullptr, 0);
  constexpr int kThreads = 4;
  const std::size_t each = expected.size() / kThreads;
  std::vector<std::vector<std::uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < each; ++i) drawn[static_cast<std::size_t>(t)].push_back(uni::random32());
    });
  for (auto& thread : threads) thread.join();
  std::vector<std::uint32_t> all;
  for (const auto& words : drawn) all.insert(all.end(), words.begin(), words.end());
  std::vector<std::uint32_t> reference(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(all.size()));
  std::sort(all.begin(), all.end());
  std::sort(reference.begin(), reference.end());
  EXPECT_EQ(all, reference);
}

// The first word of a process that never seeded: written by a process of
// its own into `file`.
std::uint32_t firstWordOfAFreshProcess(const fs::path& file) {
  EXPECT_EXIT(
      {
        std::ofstream(file) << uni::random32();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::uint32_t word = 0;
  std::ifstream(file) >> word;
  return word;
}

TEST(RandomWords, TwoProcessesDrawDifferentFirstWords) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child processes run this test again up to their statement: the
  // folder is handed down to them, not made anew from their own ids.
  constexpr const char* kFolderVariable = "UNI_RANDOM_TEST_FOLDER";
  if (std::getenv(kFolderVariable) == nullptr)
    ::setenv(kFolderVariable, (fs::temp_directory_path() / ("uni_random_" + std::to_string(::getpid()))).c_str(), 1);
  const fs::path folder = std::getenv(kFolderVariable);
  fs::create_directories(folder);
  const std::uint32_t first = firstWordOfAFreshProcess(folder / "first");
  const std::uint32_t second = firstWordOfAFreshProcess(folder / "second");
  fs::remove_all(folder);
  EXPECT_NE(first, second);
  EXPECT_NE(first, 0x71d71fd2u) << "the unseeded sequence";
}

std::vector<std::uint32_t> acquireSome(uni::IdPool& pool, int count) {
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(pool.acquire());
  return ids;
}

std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

TEST(IdPool, HandsOutOneToSixtyFourThenTheNextBatch) {
  uni::IdPool pool;
  EXPECT_EQ(acquireSome(pool, 64), range(1, 64));
  EXPECT_EQ(pool.acquire(), 65u);
  EXPECT_EQ(std::vector<std::uint32_t>(pool.freeIds().begin(), pool.freeIds().end()), range(66, 128));
}

TEST(IdPool, AReleasedIdComesBackAfterTheFreeOnes) {
  uni::IdPool pool;
  EXPECT_EQ(acquireSome(pool, 3), range(1, 3));
  pool.release(1);
  pool.release(1);    // twice
  pool.release(200);  // never issued
  pool.release(0);
  EXPECT_EQ(acquireSome(pool, 61), range(4, 64));
  EXPECT_EQ(pool.acquire(), 1u);
  // 64 in use now: the next batch follows.
  EXPECT_EQ(pool.acquire(), 65u);
}

}  // namespace
