// The CAN FD transmitter's two sides at once: the application commits
// frames on its thread while the board's transmit interrupts hand the next
// ones over on the interrupt thread; every frame goes out once, in order.
#include <chrono>
#include <thread>

#include "canfd_fixture.h"

namespace {

using korva_test::CanFdOut;
using korva_test::kFrames;

TEST_F(CanFdOut, ACommittingThreadAndTransmitInterruptsMoveEveryFrameOnceInOrder) {
  ASSERT_EQ(configure(owner_, 0), korva::ApiSuccess);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  constexpr std::uint32_t kTotal = 300;
  std::thread application([&] {
    for (std::uint32_t next = 0, slot = 0; next < kTotal;) {
      const std::uint64_t fit = space(0);
      if (fit == 0 || fit > kFrames) {
        std::this_thread::yield();
        continue;
      }
      put(0, slot, next);
      ASSERT_EQ(commit(0, 1), korva::ApiSuccess);
      slot = (slot + 1) % kFrames;
      ++next;
    }
  });
  // The board: one transmit interrupt for each frame that went out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::size_t interrupted = 0;
  while (interrupted < kTotal && std::chrono::steady_clock::now() < deadline) {
    if (sent(0).size() > interrupted) {
      ++interrupted;
      transmit_interrupt(0);
    } else {
      std::this_thread::yield();
    }
  }
  application.join();
  const std::vector<korva_test::Frame> frames = sent(0);
  ASSERT_EQ(frames.size(), kTotal);
  for (std::uint32_t n = 0; n < kTotal; ++n) EXPECT_EQ(frames[n][0], n * 100) << n;
}

}  // namespace
