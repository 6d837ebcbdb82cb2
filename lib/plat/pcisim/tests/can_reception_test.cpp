// Received CAN frames of the simulated CAN board: the frames of its CAN
// data file come out of DMA engine 1's FIFO at their times by the machine
// clock, on every controller whose reception the driver started, and
// never while reception is stopped or the controller loops back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "pcisim/BoardModel.h"

namespace pcisim::testing {
namespace {

// Three frames, the last at 0.003 s: one pass lasts 3 ms. The line that is
// no frame is skipped, as the library's simulation skips it.
const char kFrames[] =
    "0x123 0.001 01 02 03\n"
    "not a frame\n"
    "0x12345678* 0.002 0A 0B 0C 0D 0E 0F 10 11\r\n"
    "0x7FF 0.003\n";

std::uint32_t word(const std::vector<std::uint8_t>& r, int i) {
  return r[4 * i] | r[4 * i + 1] << 8 | r[4 * i + 2] << 16 | static_cast<std::uint32_t>(r[4 * i + 3]) << 24;
}

// One record read back by the record layout itself, not by the encoder.
struct Decoded {
  int port;
  std::uint32_t id;
  bool extended, remote;
  std::uint32_t length;
  std::vector<std::uint8_t> data;
  std::uint32_t stamp;
};

Decoded decode(const std::vector<std::uint8_t>& r) {
  Decoded d{};
  const std::uint32_t w0 = word(r, 0), w1 = word(r, 1);
  d.extended = w0 & (1u << 30);
  d.remote = w0 & (1u << 29);
  d.id = d.extended ? w0 & 0x1FFFFFFF : (w0 >> 18) & 0x7FF;
  d.port = -1;
  for (int p = 0; p < 4; ++p)
    if (w1 & (1u << (28 + p))) d.port = p;
  d.length = (w1 >> 24) & 0xF;
  for (std::uint32_t i = 0; i < d.length; ++i) d.data.push_back(r[12 + d.length - 1 - i]);  // last byte first
  d.stamp = word(r, 2);
  return d;
}

class CanReception : public MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    ASSERT_TRUE(loadCanBoard(kFrames));
    ASSERT_NE(function().board(), nullptr);
  }
  std::vector<Decoded> records() {
    std::vector<Decoded> out;
    for (const auto& r : captured_) out.push_back(decode(r));
    captured_.clear();
    return out;
  }
  void capture() {
    function().board()->setFrameOut(
        [this](const std::uint8_t* record, std::size_t bytes) { captured_.emplace_back(record, record + bytes); });
  }
  std::vector<std::vector<std::uint8_t>> captured_;
};

TEST_F(CanReception, FramesOfTheDataFileArriveAtTheirTimesOnEveryReceivingController) {
  machine.advance(5'000'000);  // reception starts at 5 ms of the machine clock
  const std::size_t before = function().board()->dma().fifoLevel(1);
  startCanReception(1);
  startCanReception(3);
  machine.advance(1'500'000);                                           // 1.5 ms after the start: the first frame only
  EXPECT_EQ(function().board()->dma().fifoLevel(1) - before, 2 * 32u);  // into engine 1's FIFO
  capture();
  machine.advance(4'000'000);  // to 10.5 ms: the rest of the pass and the next pass's first two
  const std::vector<Decoded> got = records();
  struct Expected {
    int port;
    std::uint32_t id;
    bool extended;
    std::vector<std::uint8_t> data;
    std::uint32_t stamp;  // 10 MHz count of the machine clock
  };
  const Expected cases[] = {
      {1, 0x12345678, true, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x10, 0x11}, 70'000},
      {3, 0x12345678, true, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x10, 0x11}, 70'000},
      {1, 0x7FF, false, {}, 80'000},
      {3, 0x7FF, false, {}, 80'000},
      {1, 0x123, false, {1, 2, 3}, 90'000},  // the second pass starts 3 ms later
      {3, 0x123, false, {1, 2, 3}, 90'000},
      {1, 0x12345678, true, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x10, 0x11}, 100'000},
      {3, 0x12345678, true, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x10, 0x11}, 100'000},
  };
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].port, cases[i].port) << i;
    EXPECT_EQ(got[i].id, cases[i].id) << i;
    EXPECT_EQ(got[i].extended, cases[i].extended) << i;
    EXPECT_FALSE(got[i].remote) << i;
    EXPECT_EQ(got[i].length, cases[i].data.size()) << i;
    EXPECT_EQ(got[i].data, cases[i].data) << i;
    EXPECT_EQ(got[i].stamp, cases[i].stamp) << i;
  }
}

TEST_F(CanReception, NothingArrivesWithoutStartedReceptionInNormalMode) {
  capture();
  machine.advance(1'000'000);
  struct Case {
    const char* what;
    std::uint8_t canctrl;  // the mode the controller ends in
    bool pins;             // the start's buffer-full pins
  } cases[] = {{"loop-back", 0x40, true}, {"configuration", 0x80, true}, {"never started", 0x00, false}};
  for (const Case& c : cases) {
    writeCanRegister(0, 0x0F, 0x80);
    writeCanRegister(0, 0x60, 0x64);
    writeCanRegister(0, 0x70, 0x60);
    writeCanRegister(0, 0x0C, c.pins ? 0x0F : 0x00);
    writeCanRegister(0, 0x0F, c.canctrl);
    machine.advance(10'000'000);
    EXPECT_TRUE(records().empty()) << c.what;
  }
}

TEST_F(CanReception, AStopEndsReceptionAndTheNextStartRewindsTheFile) {
  capture();
  startCanReception(0);
  machine.advance(2'500'000);
  ASSERT_EQ(records().size(), 2u);
  stopCanReception(0);
  machine.advance(10'000'000);
  EXPECT_TRUE(records().empty());
  startCanReception(0);  // at 12.5 ms: the file plays from its first frame again
  machine.advance(1'200'000);
  const std::vector<Decoded> got = records();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 0x123u);
  EXPECT_EQ(got[0].stamp, 135'000u);
}

TEST_F(CanReception, LoopedBackFramesAreStampedByTheMachineClockAndRise) {
  capture();
  machine.advance(7'000'000);
  writeCanRegister(2, 0x0F, 0x40);  // loop-back
  for (int i = 0; i < 3; ++i) {
    writeCanRegister(2, 0x31, 0x24);  // identifier 0x123
    writeCanRegister(2, 0x32, 0x60);
    writeCanRegister(2, 0x35, 1);
    writeCanRegister(2, 0x30, 0x08);  // transmit request
  }
  machine.advance(1'000'000);
  writeCanRegister(2, 0x30, 0x08);
  const std::vector<Decoded> got = records();
  ASSERT_EQ(got.size(), 4u);
  // Sent before the clock moved: one bus frame (100 µs) apart; after it,
  // the clock's own reading.
  const std::uint32_t stamps[] = {70'000, 71'000, 72'000, 80'000};
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].port, 2) << i;
    EXPECT_EQ(got[i].id, 0x123u) << i;
    EXPECT_EQ(got[i].stamp, stamps[i]) << i;
  }
}

TEST_F(MachineFixture, AClockFarAheadOfAShortFileLosesWholePassesInsteadOfWalkingThem) {
  ASSERT_TRUE(loadCanBoard("0x1 0.000001\n"));  // one frame every microsecond
  startCanReception(0);
  machine.advance(3'600'000'000'000);  // an hour: 3.6e9 frames due
  // The FIFO is full; the step returned without walking every pass.
  EXPECT_EQ(function().board()->dma().fifoLevel(1), std::size_t{1} << 20);
  // The replay goes on from the clock: the next step's frames are the
  // microseconds after it.
  std::vector<std::uint32_t> stamps;
  function().board()->setFrameOut([&](const std::uint8_t* record, std::size_t) {
    stamps.push_back(record[8] | record[9] << 8 | record[10] << 16 | static_cast<std::uint32_t>(record[11]) << 24);
  });
  machine.advance(3'000);
  ASSERT_EQ(stamps.size(), 3u);
  const std::uint64_t hour = 3'600'000'000'000 / 100;  // the 10 MHz count, cut to 32 bits
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(stamps[i], static_cast<std::uint32_t>(hour + 10 * i)) << i;
}

TEST_F(MachineFixture, ACanDataFileThatCannotBeReadRefusesTheMachine) {
  ASSERT_TRUE(loadCanBoard("0x123 0.001\n"));
  std::filesystem::remove(root() / "machine" / "frames.can");
  PciMachine again;
  std::string error;
  EXPECT_FALSE(again.load(KORVA_LISTING_FOLDER, error));
  EXPECT_NE(error.find("cannot read the CAN data file"), std::string::npos) << error;
  EXPECT_NE(error.find("frames.can"), std::string::npos) << error;
}

}  // namespace
}  // namespace pcisim::testing
