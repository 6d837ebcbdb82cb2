// The machine's clock on the device host's thread while a driver thread
// enables and disables the serial port: the frame FIFO takes whole raw
// frames only, and nothing comes once the port is disabled.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "board_fixture.h"

namespace {

class UartPortThreads : public pcisim::testing::MachineFixture {};

TEST_F(UartPortThreads, TheClockRunsWhileAnotherThreadEnablesAndDisablesThePort) {
  std::filesystem::create_directories(root() / "machine");
  // Timed records, 100 µs apart: a string in most steps of the clock.
  std::ofstream(root() / "machine" / "gnss.nmea") << "0 0 $GPTXT,one\n100 100 $GPTXT,two\n200 200 $GPTXT,three\n";
  ASSERT_TRUE(
      loadBoard("<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                "<NMEADataFile>gnss.nmea</NMEADataFile>"));
  auto fifo = [&] { return function().withBoard([](pcisim::BoardModel* b) { return b->dma().fifoLevel(1); }); };
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done.load()) machine.advance(50000);
  });
  for (int round = 0; round < 40; ++round) {
    setBar1(0xC0, 1u << 27);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fifo() % 8, 0u);
    setBar1(0xC0, 0);
  }
  done = true;
  clock.join();
  setBar1(0xC0, 1u << 27);
  const std::size_t before = fifo();
  machine.advance(1000000);
  EXPECT_GT(fifo(), before);
  setBar1(0xC0, 0);
  const std::size_t level = fifo();
  machine.advance(1000000000);
  EXPECT_EQ(fifo(), level);
}

}  // namespace
