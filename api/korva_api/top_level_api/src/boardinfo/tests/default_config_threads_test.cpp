// The default configuration beside a thread that polls the board the way
// the buffer polls do without the API lock: they read the record's device
// handle and its open, running and present flags, which the default
// configuration must leave untouched while it puts the settings back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BoardProp.h"
#include "BoardSaveLoad.h"
#include "config_rows.h"
#include "default_config_support.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

class DefaultConfigThreads : public ConfigDocumentTest {};

TEST_F(DefaultConfigThreads, PollsBesideTheDefaultConfigurationShareNoMemberWithIt) {
  useBoards(1, kDefaultConfigProperties);
  installRecordingReset();
  BOARD_PROP& record = g_boardProps[0];
  record.Opened = true;
  std::atomic<bool> stop{false};
  std::atomic<long> polls{0};
  std::thread poller([&] {
    while (!stop.load()) {
      const bool looked = record.hDevice == nullptr && record.Opened && !record.AcqRunning &&
                          record.UpdateState.BoardPresent == 1 && record.DeviceIndex == -1;
      if (looked) polls.fetch_add(1);
    }
  });
  // The rounds take a few milliseconds: they start once the poller is
  // looking, or they could all be over before its first look.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (polls.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  const bool looking = polls.load() > 0;
  for (int round = 0; looking && round < 20; ++round) {
    std::string text;
    EXPECT_EQ(GetDefaultConfig(0, text), 0);
  }
  stop = true;
  poller.join();
  EXPECT_TRUE(looking) << "the poller never looked";
  korva_seams::ResetBoardLogical.clear();
}

}  // namespace
}  // namespace config_test
