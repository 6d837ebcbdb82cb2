// The current-value array under concurrent use, as a host polls it while
// the board is rebuilt and its polling switched: the refresh, the rebuild
// and the control register's read-modify-write share the board's polling
// lock, and the array's address never changes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ApiErrorCodes.h"
#include "KorvaBoard.h"
#include "PollingBackends.h"
#include "UpdateBoardFixture.h"

namespace {

class PollingTsanTest : public update_test::UpdateBoardTest {};

TEST_F(PollingTsanTest, RefreshRebuildAndEnableBitRunConcurrently) {
  polling::registerPollingBackends();
  describe("<PollingType>Polling_43xx_MULTI</PollingType>");
  for (std::uint32_t offset = 0xE00; offset < 0xE38; offset += 4) registers->values[offset] = offset;
  record().AiChnProp[0].Used = record().BdCntChnProp.Used = 1;
  const auto board = getBoardMgr().getBoard(0);
  board->connectBackends();
  const auto polling = backendAccess().getBackends()->getPollingBackend();
  std::uint32_t* const address = rings().currentValueAddress();

  constexpr int kRounds = 300;
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      const int result = rings().readPolledValues();
      // A refresh between a rebuild's clear and its sizing finds no fit.
      if (result != ERR_NONE && result != ERR_INTERNAL_ERROR) wrong = true;
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      rings().sizeCurrentValues(0);
      board->connectBackends();
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (polling->setPollingEnabled(i % 2 == 0) != ERR_NONE) wrong = true;
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::vector<std::uint32_t> values = rings().currentValues();
      if (values.size() != 0 && values.size() != 14) wrong = true;
      if (values.size() == 14 && values[0] != 0 && values[0] != 0xE00) wrong = true;
      if (rings().currentValueAddress() != address) wrong = true;
    }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(wrong.load());
  EXPECT_EQ(rings().currentValueCount(), 14u);
  EXPECT_EQ(rings().readPolledValues(), ERR_NONE);
  EXPECT_EQ(address[0], 0xE00u);
  EXPECT_EQ(address[12], 0xE30u);
}

}  // namespace
