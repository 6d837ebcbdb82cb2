// The address monitor: its idempotent start and stop, a receiver that is
// gone, and real address changes on the loopback of a fresh network
// namespace (the test runs itself there under `unshare -rn`).
#include "uni/net_if_monitor.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class Recorder : public uni::IfNetIfNotifications {
 public:
  void notifyNetIfChange(std::uint32_t index, int kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.emplace_back(index, kind);
    changed_.notify_all();
  }
  // Waits for a change of the kind; false after the limit.
  bool waitFor(int kind, std::uint32_t& index) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      for (const auto& change : changes_)
        if (change.second == kind) {
          index = change.first;
          return true;
        }
      return false;
    });
  }
  std::vector<std::pair<std::uint32_t, int>> changes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::uint32_t, int>> changes_;
};

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(NetIfMonitor, StartAndStopAreIdempotent) {
  uni::NetIfMonitor monitor;
  monitor.stop();
  EXPECT_FALSE(monitor.isRegistered());
  monitor.start();
  monitor.start();
  EXPECT_TRUE(monitor.isRegistered());
  monitor.stop();
  monitor.stop();
  EXPECT_FALSE(monitor.isRegistered());
  monitor.start();
  EXPECT_TRUE(monitor.isRegistered());
}

// Run only inside a network namespace of its own, by the test below.
TEST(NetIfMonitor, DISABLED_InOwnNamespace) {
  ASSERT_EQ(run("ip link set lo up"), 0);
  const std::uint32_t lo = if_nametoindex("lo");
  auto recorder = std::make_shared<Recorder>();
  auto gone = std::make_shared<Recorder>();
  uni::NetIfMonitor monitor;
  monitor.setReceiver(gone);
  gone.reset();
  monitor.start();
  // A receiver destroyed before the change: no call, nothing fails.
  ASSERT_EQ(run("ip addr add 10.9.8.6/24 dev lo"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The changes arrive in order: once a receiver put in meanwhile heard
  // the removal of an address added after that one, the monitor is past
  // it, however late its thread ran, and the recorder hears none of them.
  auto marker = std::make_shared<Recorder>();
  monitor.setReceiver(marker);
  ASSERT_EQ(run("ip addr add 10.9.8.5/24 dev lo"), 0);
  ASSERT_EQ(run("ip addr del 10.9.8.5/24 dev lo"), 0);
  std::uint32_t markerIndex = 0;
  ASSERT_TRUE(marker->waitFor(2, markerIndex));

  monitor.setReceiver(recorder);
  monitor.start();
  ASSERT_EQ(run("ip addr add 10.9.8.7/24 dev lo"), 0);
  std::uint32_t index = 0;
  ASSERT_TRUE(recorder->waitFor(1, index));
  EXPECT_EQ(index, lo);
  // New lifetimes of a known address are a change of its parameters.
  ASSERT_EQ(run("ip addr change 10.9.8.7/24 dev lo valid_lft 600 preferred_lft 300"), 0);
  ASSERT_TRUE(recorder->waitFor(3, index));
  EXPECT_EQ(index, lo);
  ASSERT_EQ(run("ip addr del 10.9.8.7/24 dev lo"), 0);
  ASSERT_TRUE(recorder->waitFor(2, index));
  EXPECT_EQ(index, lo);
  // A second start registered nothing more: each change arrived once.
  const auto changes = recorder->changes();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0], std::make_pair(lo, 1));
  EXPECT_EQ(changes[1], std::make_pair(lo, 3));
  EXPECT_EQ(changes[2], std::make_pair(lo, 2));
}

TEST(NetIfMonitor, ReportsAddressChangesInANetworkNamespace) {
  if (run("unshare -rn true") != 0) GTEST_SKIP() << "no network namespace allowed here (unshare -rn refused)";
  if (run("unshare -rn ip link show lo") != 0) GTEST_SKIP() << "no ip command to change addresses with";
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command = std::string("unshare -rn ") + self +
                              " --gtest_also_run_disabled_tests --gtest_filter=NetIfMonitor.DISABLED_InOwnNamespace";
  FILE* child = ::popen((command + " 2>&1").c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, child) != nullptr) output += chunk;
  EXPECT_EQ(::pclose(child), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
