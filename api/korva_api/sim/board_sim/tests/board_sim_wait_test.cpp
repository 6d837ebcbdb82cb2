// A wait on one thread ended early from another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ApiReturnCode.h"
#include "board_sim/KorvaBoardSim.h"
#include "fake_system.h"

namespace {

TEST(BoardSimWaitTest, InterruptEndsBothWaitsEarly) {
  sim::testing::FakeSystem system;
  system.host.rate.rateHz = 1;  // 1000 s pauses unless interrupted
  // Far beyond an interrupted wait, far short of a pause.
  constexpr auto kGiveUp = std::chrono::seconds(20);
  sim::KorvaBoardSim board;
  ASSERT_TRUE(board.init(0, &system));
  board.initDmaBuffer(0, 0, 4, 1000, 2);
  board.initDmaBuffer(1, 0, 4, 1000, 2);

  for (int which = 0; which < 2; ++which) {
    std::uint32_t count = 0;
    std::atomic<std::int32_t> result{0};
    const auto begin = std::chrono::steady_clock::now();
    std::thread waiter(
        [&] { result = which == 0 ? board.waitAvailSampleCount(0, &count) : board.waitBufferFreeMem(1, &count); });
    // Keep interrupting until the waiter is gone: an interrupt sent before
    // it sleeps would otherwise be missed by this test.
    while (result == 0 && std::chrono::steady_clock::now() - begin < kGiveUp) {
      board.interruptWaits();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      system.acq.generated = 0;  // concurrent with the poll: atomic in the fake
    }
    const bool answeredBeforeGivingUp = result != 0;
    waiter.join();
    EXPECT_EQ(result.load(), which == 0 ? ApiSuccess : ApiFailed);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(answeredBeforeGivingUp) << "the wait slept through the interrupts";
  }
}

}  // namespace
