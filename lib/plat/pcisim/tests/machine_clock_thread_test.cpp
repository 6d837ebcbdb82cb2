// The device host's clock while another thread holds one function (a
// register access waiting out its I2C bus time holds it so): the other
// boards' acquisitions go on, and the held board catches up once it is free.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "board_fixture.h"
#include "pcisim/AcqSource.h"

namespace {

using namespace std::chrono_literals;
using pcisim::testing::boardDevice;
using pcisim::testing::kPlain4130;

constexpr char kSecondInstance[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&18";

class HeldFunction : public pcisim::testing::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    std::string second = boardDevice(kSecondInstance, kPlain4130);
    second.replace(second.find("0x50000"), 7, "0x60000");
    writeMachine(boardDevice(pcisim::testing::kLegacyInstance, kPlain4130) + second);
    ASSERT_TRUE(load());
    ASSERT_EQ(machine.size(), 2u);
    // Both boards: two channels at 24 bits (8 bytes a scan), 10000 scans/s
    // (the 200 MHz base clock divided by 20000).
    for (std::size_t f = 0; f < 2; ++f) {
      pcisim::PciFunction& board = machine.at(f);
      ASSERT_TRUE(board.write32(1, 0x8C, 0x03));
      ASSERT_TRUE(board.write32(1, 0x68, 20000 - 1));
      std::uint32_t control = 0;
      ASSERT_TRUE(board.read32(1, 0x7C, control));
      ASSERT_TRUE(board.write32(1, 0x7C, control | pcisim::AcqSource::kAcqEnable));
    }
  }
  std::size_t fifoLevel(std::size_t f) {
    return machine.at(f).withBoard([](pcisim::BoardModel* b) { return b->dma().fifoLevel(0); });
  }
};

TEST_F(HeldFunction, TheOtherBoardsAcquireWhileOneIsHeld) {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false, release = false;
  std::thread holder([&] {
    machine.at(0).withBoard([&](pcisim::BoardModel*) {
      std::unique_lock lock(mutex);
      holding = true;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
      return 0;
    });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return holding; });
  }
  // A second of the machine's time while function 0 is held.
  std::future<void> step = std::async(std::launch::async, [&] { machine.advanceInRealTime(1000000000); });
  const bool stepped = step.wait_for(10s) == std::future_status::ready;
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  holder.join();
  step.wait();
  ASSERT_TRUE(stepped) << "the clock waited for the held function";
  EXPECT_EQ(fifoLevel(1), 10000u * 8);
  // The held board runs up to the clock's reading at its next access.
  EXPECT_EQ(fifoLevel(0), 10000u * 8);
}

}  // namespace
