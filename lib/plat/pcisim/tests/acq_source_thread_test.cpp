// The machine's clock on the device host's thread while a driver thread
// starts and stops the acquisition and reads the FIFO's level: the stream
// moves whole scans only, and nothing moves once it is stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board_fixture.h"
#include "pcisim/AcqSource.h"

namespace {

class PciAcqThreads : public pcisim::testing::MachineFixture {};

TEST_F(PciAcqThreads, TheClockRunsWhileAnotherThreadStartsAndStops) {
  ASSERT_TRUE(loadBoard());
  setBar1(0x8C, 0x03);  // two channels at 24 bits: 8 bytes a scan
  setBar1(0x68, 20000 - 1);
  auto fifo = [&] { return function().withBoard([](pcisim::BoardModel* b) { return b->dma().fifoLevel(0); }); };
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done.load()) machine.advance(50000);
  });
  for (int round = 0; round < 40; ++round) {
    setBar1(0x7C, bar1(0x7C) | pcisim::AcqSource::kAcqEnable);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(fifo() % 8, 0u);
    setBar1(0x7C, bar1(0x7C) & ~pcisim::AcqSource::kAcqEnable);
  }
  done = true;
  clock.join();
  const std::size_t level = fifo();
  EXPECT_EQ(level % 8, 0u);
  machine.advance(1000000000);
  EXPECT_EQ(fifo(), level);
}

}  // namespace
