// The machine's clock on the device host's thread while a driver thread
// starts and stops a controller's reception: the frame FIFO takes whole
// records only, and nothing comes once reception is stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board_fixture.h"

namespace {

class CanReceptionThreads : public pcisim::testing::MachineFixture {};

TEST_F(CanReceptionThreads, TheClockRunsWhileAnotherThreadStartsAndStopsReception) {
  ASSERT_TRUE(loadCanBoard("0x123 0.0001 01 02\n0x456 0.0002\n"));
  auto fifo = [&] { return function().withBoard([](pcisim::BoardModel* b) { return b->dma().fifoLevel(1); }); };
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done.load()) machine.advance(50000);
  });
  for (int round = 0; round < 40; ++round) {
    startCanReception(round % 4);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fifo() % 32, 0u);
    stopCanReception(round % 4);
  }
  done = true;
  clock.join();
  startCanReception(0);
  const std::size_t before = fifo();
  machine.advance(1000000);
  EXPECT_GT(fifo(), before);
  stopCanReception(0);
  const std::size_t level = fifo();
  EXPECT_EQ(level % 32, 0u);
  machine.advance(1000000000);
  EXPECT_EQ(fifo(), level);
}

}  // namespace
