// The read loop's polls run without the API lock beside configuration
// calls of another thread, at a level that writes nothing of a successful
// call: they keep what they found of their board between two calls under
// the lock, and find it again after each. Two simulated 4130 LV boards:
// board 1 is read block by block while a second reader polls its scans
// and position too, and board 0 is configured over and over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "DocumentCache.h"
#include "api_configuration.h"
#include "korva_test/plat_root.h"
#include "simulated_4130_lv.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr int kBoards = 2;
constexpr int32_t kBlockScans = 50;
constexpr int kBlocksRead = 40;

int setText(const std::string& target, const std::string& item, const std::string& value) {
  std::string t = target, i = item, v = value;
  return VeMaSetParamStruct_str(t.data(), i.data(), v.data());
}

class PollsBesideConfiguration : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    ASSERT_TRUE(korva_test::writeApiConfiguration(
        korva_test::simulated4130LvConfiguration(kBoards, "<Logger><LogLevel>LogOnError</LogLevel></Logger>")));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    // No bus pacing or settle waits: the configuration thread's calls are
    // many and short.
    ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
    ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, -kBoards);
    for (int board = 0; board < kBoards; ++board) ASSERT_NO_FATAL_FAILURE(configure(board));
  }
  void TearDown() override {
    VeMaDriverDeInit();
    korva_test::PlatRootFixture::TearDown();
  }

  static void configure(int board) {
    const std::string target = "BoardId" + std::to_string(board);
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText(target + "/AcqProp", "SampleRate", "20000"), ERR_NONE);
    for (int c = 0; c < 8; ++c)
      ASSERT_EQ(setText(target + "/AI" + std::to_string(c), "Used", c < 2 ? "True" : "False"), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, kBlockScans), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, 64), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(board, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    ASSERT_LE(VeMaSetParam_i32(board, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  }
};

TEST_F(PollsBesideConfiguration, EveryBlockIsReadOnceWhileAnotherBoardIsConfigured) {
  ASSERT_LE(VeMaSetParam_i32(1, CMD_START_ACQUISITION, 0), ERR_NONE);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};

  // Board 0 configured again and again under the API lock: every call
  // makes the polls of board 1 look at it again.
  std::thread configuring([&] {
    int32_t size = 0;
    for (int round = 0; !done.load(); ++round) {
      if (VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 10 + round % 50) != ERR_NONE ||
          VeMaGetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, &size) != ERR_NONE)
        failures.fetch_add(1);
    }
  });
  // A second reader of board 1's scans and position.
  std::thread watching([&] {
    int32_t waiting = 0;
    int64_t position = 0;
    while (!done.load()) {
      if (VeMaGetParam_i32(1, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != ERR_NONE ||
          VeMaGetParam_i64(1, CMD_BUFFER_ACT_SAMPLE_POS, &position) != ERR_NONE || position == 0)
        failures.fetch_add(1);
    }
  });

  int read = 0;
  int64_t last = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read < kBlocksRead && failures.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    int32_t waiting = 0;
    if (VeMaGetParam_i32(1, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != ERR_NONE) failures.fetch_add(1);
    if (waiting < kBlockScans) {
      std::this_thread::yield();
      continue;
    }
    int64_t position = 0;
    if (VeMaGetParam_i64(1, CMD_BUFFER_ACT_SAMPLE_POS, &position) != ERR_NONE || position == last)
      failures.fetch_add(1);
    last = position;
    if (VeMaSetParam_i32(1, CMD_BUFFER_FREE_NO_SAMPLE, kBlockScans) != ERR_NONE) failures.fetch_add(1);
    ++read;
  }
  done.store(true);
  configuring.join();
  watching.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(read, kBlocksRead);
  EXPECT_LE(VeMaSetParam_i32(1, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

}  // namespace
