// The CAN FD bring-up in the assembled library on a simulated KORVA-CANFD-4
// (its listing entry beside the library), run again on the opened board so
// that the registers show what it left before any channel update: the
// simulated cores and transceivers end their resets and busy bits as the
// board does, and a transceiver interface that never answers is reported
// channel by channel after the 201 reads of each wait.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardInitCanFD.h"
#include "WaitClock.h"
#include "korva_test/captured_dev_log.h"
#include "simulated_library.h"
#include "system_sim/SimulatorSingleton.h"

namespace {

constexpr std::uint32_t kChannels = 4;

class CountingClock : public korva::IfWaitClock {
 public:
  std::int64_t nowNs() override { return 0; }
  void sleepMs(std::uint32_t milliseconds) override { sleptMs += milliseconds; }
  void yield() override {}
  std::uint32_t sleptMs = 0;
};

class SimulatedCanFdInit : public korva_test::SimulatedLibraryFixture {
 protected:
  std::string configuration() const override { return korva_test::simulatedBoardsConfiguration("02000008", 1); }
  void SetUp() override {
    SimulatedLibraryFixture::SetUp();
    korva::setWaitClock(&clock);
  }
  void TearDown() override {
    korva::setWaitClock(nullptr);
    SimulatedLibraryFixture::TearDown();
  }
  // Every channel's hold of the transceiver status bits (the simulator's
  // behaviour settings of the board).
  static void behave(const char* attributes) {
    pugi::xml_document behaviour;
    ASSERT_TRUE(behaviour.load_string((std::string("<Behaviour ") + attributes + "/>").c_str()));
    ASSERT_EQ(sim::systemSimulator().setSimBehaviour(0, -1, behaviour.first_child()), 0);
  }
  static std::uint32_t bar1(std::uint32_t offset) { return RtReadRegister(0, 1, static_cast<int>(offset)); }

  CountingClock clock;
};

// The core's reset leaves its mode register at 0x10 and register 0x68 at 1
// (the core's reset values); the transceiver block's access register at 4.
TEST_F(SimulatedCanFdInit, TheBringUpEndsOnTheBoardsOwnBits) {
  ASSERT_EQ(initKorvaCANFD(0), ERR_NONE);
  for (std::uint32_t ch = 0; ch < kChannels; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(bar1(0x7004 + 0x1000 * ch), 0x10u | 0x2u);
    EXPECT_EQ(bar1(0x7068 + 0x1000 * ch), 0x1u | 0x10000u);
    EXPECT_EQ(bar1(0x6304 + 0x20 * ch), 0x5u);
    EXPECT_EQ(bar1(0x6308 + 0x20 * ch), 0u) << "the transceiver reset has ended";
  }
  EXPECT_EQ(clock.sleptMs, 0u) << "no bit was still set at its first read";
}

// A slow interface: the held status reads keep the first channel's reset
// bit up for three reads, and its wait ends at the fourth.
TEST_F(SimulatedCanFdInit, ASlowTransceiverIsWaitedFor) {
  ASSERT_NO_FATAL_FAILURE(behave("spi_timeout='3'"));
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(initKorvaCANFD(0), ERR_NONE);
  EXPECT_EQ(clock.sleptMs, 3u);
  EXPECT_EQ(log.all().find("timeout"), std::string::npos) << log.all();
}

// Every channel times out in the reset wait and in the read wait, its
// transceiver setting is left alone, and the cores are configured all the
// same: 4 x 2 waits of 200 pauses, no hang.
TEST_F(SimulatedCanFdInit, ADeadTransceiverInterfaceIsReportedPerChannel) {
  ASSERT_NO_FATAL_FAILURE(behave("spi_disconnect='true'"));
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(initKorvaCANFD(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(clock.sleptMs, 2 * kChannels * 200);
  std::vector<std::string> expected;
  for (const char* wait : {"Reached SPI timeout limit while trying to reset transceiver for channel: ",
                           "Reached SPI timeout limit while waiting for ip core to be ready for read operation: "})
    for (std::uint32_t ch = 0; ch < kChannels; ++ch)
      expected.push_back(wait + (" int channel = " + std::to_string(ch) + ","));
  std::vector<std::string> lines;
  for (const std::string& text : log.texts())
    if (text.find(" int channel = ") != std::string::npos) lines.push_back(text);
  EXPECT_EQ(lines, expected);
  for (std::uint32_t ch = 0; ch < kChannels; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(bar1(0x7004 + 0x1000 * ch), 0x12u);
    EXPECT_EQ(bar1(0x6304 + 0x20 * ch) & 0x7u, 0x4u) << "the block's reset value, not the setting";
  }
}

}  // namespace
