// The serial port of the simulated legacy function: with BAR 1 0xC0 bit 27
// set, the strings of the board's UART data file come out of DMA engine
// 1's FIFO as the DMA-UART's raw 8-byte frames at their times by the
// machine clock, from the data's start again at each enable; nothing comes
// while the bit is clear, and the transmitter is always ready.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "pcisim/BoardModel.h"

namespace pcisim::testing {
namespace {

constexpr std::uint32_t kPort = 0xC0, kEnable = 1u << 27;
constexpr std::uint64_t kMs = 1000000;

// "$<body>*<XOR of the body>".
std::string sentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

// Two time steps one second apart; a sentence whose checksum is wrong is
// left out, as the simulation leaves it out.
const std::string kGga = sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const std::string kRmc = sentence("GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");

struct Frame {
  std::uint8_t byte;
  std::uint32_t stampSecondUs;  // bits 8..31 of word 0
  std::uint32_t timeUs;         // word 1
};

class UartPortOfTheFunction : public MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    std::string bad = kGga;
    bad.back() = bad.back() == '0' ? '1' : '0';
    std::filesystem::create_directories(root() / "machine");
    std::ofstream(root() / "machine" / "gnss.nmea") << kGga << "\n" << bad << "\n" << kRmc << "\n";
    ASSERT_TRUE(
        loadBoard("<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                  "<NMEADataFile>gnss.nmea</NMEADataFile>"));
    function().board()->setFrameOut([this](const std::uint8_t* record, std::size_t bytes) {
      ASSERT_EQ(bytes, 8u);
      const std::uint32_t w0 = record[0] | record[1] << 8 | record[2] << 16 | std::uint32_t{record[3]} << 24;
      const std::uint32_t w1 = record[4] | record[5] << 8 | record[6] << 16 | std::uint32_t{record[7]} << 24;
      frames_.push_back({static_cast<std::uint8_t>(w0 & 0xFF), w0 >> 8, w1});
    });
  }
  std::string received() {
    std::string text;
    for (const Frame& f : frames_) text.push_back(static_cast<char>(f.byte));
    return text;
  }
  std::vector<Frame> frames_;
};

TEST_F(UartPortOfTheFunction, TheDataFilesStringsArriveAsRawFramesWhileThePortIsEnabled) {
  machine.advance(3 * kMs);
  EXPECT_TRUE(frames_.empty()) << "not enabled";
  setBar1(kPort, kEnable | 13);  // 460800 bit/s, the port's other bits as the update writes them
  machine.advance(10 * kMs);
  const std::string first = kGga + "\r\n";
  ASSERT_EQ(received(), first) << "the first step at once, the second one a second later";
  for (std::size_t i = 1; i < frames_.size(); ++i) {
    EXPECT_EQ(frames_[i].timeUs, frames_[i - 1].timeUs + 2) << i;
    EXPECT_EQ(frames_[i].stampSecondUs, 0u) << i;
  }
  EXPECT_LT(frames_.front().timeUs, 10u) << "microseconds since the enable";

  machine.advance(1000 * kMs);
  ASSERT_EQ(received(), first + kRmc + "\r\n");
  const Frame& rmc = frames_[first.size()];
  EXPECT_GE(rmc.timeUs, 1000000u);
  EXPECT_EQ(rmc.stampSecondUs, (rmc.timeUs / 1000000 * 1000000) & 0xFFFFFFu);

  // Cleared, the port receives nothing; enabled again, it starts over.
  setBar1(kPort, 13);
  const std::size_t kept = frames_.size();
  machine.advance(5000 * kMs);
  EXPECT_EQ(frames_.size(), kept);
  frames_.clear();
  setBar1(kPort, kEnable | 13);
  machine.advance(10 * kMs);
  EXPECT_EQ(received(), first);
  EXPECT_LT(frames_.front().timeUs, 10u);
}

TEST_F(UartPortOfTheFunction, TheTransmitterIsAlwaysReadyAndABoardResetStopsReception) {
  setBar1(kPort, 0xFFFFFFFFu);
  EXPECT_EQ(bar1(kPort), 0xFFF7FFFFu) << "empty (bit 18), never busy (bit 19)";
  setBar1(kPort, kEnable);
  EXPECT_EQ(bar1(kPort), kEnable | 1u << 18);
  setBar1(0xC4, 'G');
  EXPECT_EQ(bar1(0xC4), std::uint32_t{'G'}) << "the byte left through the transmit register";

  setBar1(0x08, 0x0001);  // the FPGA's reset
  EXPECT_EQ(bar1(kPort) & kEnable, 0u);
  machine.advance(2000 * kMs);
  EXPECT_TRUE(frames_.empty());
}

TEST_F(MachineFixture, AnUnreadableUartDataFileRefusesTheMachine) {
  writeMachine(boardDevice(kLegacyInstance,
                           "<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                           "<NMEADataFile>missing.nmea</NMEADataFile>"));
  const ::testing::AssertionResult loaded = load();
  ASSERT_FALSE(loaded);
  EXPECT_NE(std::string(loaded.message()).find("cannot read the UART data file"), std::string::npos)
      << loaded.message();
}

}  // namespace
}  // namespace pcisim::testing
