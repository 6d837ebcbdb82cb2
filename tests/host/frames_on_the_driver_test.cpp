// CAN and UART frames through the exports on the board driver, on listed
// boards carried by a legacy PCI function (SIMMODE_OFF): the "KBT_CAN"
// board (KORVA-CAN-4) with its MCP2515 controllers in loop-back mode behind
// the simulated function's SPI master, and the DMA-UART of the
// "KBT_TIMING" board (KORVA-TIMING-GNSS), whose receiver plays the board's
// UART data file; the frames come back by DMA into the library's rings.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver_machine.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kAllChannels = 100000;
// The TIMING-GNSS entry with its UART data file.
constexpr char kTimingEntry[] =
    "<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<NMEADataFile>gnss.nmea</NMEADataFile>";
constexpr char kCan4Entry[] =
    "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

BOARD_CAN_FRAME frameOf(int32_t port, uint32_t id, bool extended, bool remote, std::vector<uint8_t> data) {
  BOARD_CAN_FRAME f{};
  f.Port = port;
  f.Id = id;
  f.Extended = extended ? 1 : 0;
  f.Remote = remote ? 1 : 0;
  f.DataLength = static_cast<uint32_t>(data.size());
  if (!data.empty()) std::memcpy(f.Data, data.data(), data.size());
  return f;
}

// The frames (status records aside) read until `wanted` came or `wait`
// passed.
std::vector<BOARD_CAN_FD_FRAME_NG> readFrames(std::size_t wanted, std::chrono::milliseconds wait) {
  std::vector<BOARD_CAN_FD_FRAME_NG> got;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (got.size() < wanted && std::chrono::steady_clock::now() < deadline) {
    BOARD_CAN_FD_FRAME_NG records[16] = {};
    int32_t count = 0;
    EXPECT_EQ(api().ReadCANNg(0, records, 16, &count), ERR_NONE);
    for (int32_t i = 0; i < count; ++i)
      if (records[i].Id != 0xFFFFFFFFu) got.push_back(records[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return got;
}

class FramesOnTheDriver : public HostTest {
 protected:
  void startCan4() {
    writeDriverMachine(root(), driverDevice(kLegacyFunctionA, kCan4Entry, 2));
    writeConfiguration(kBoardsOnTheDriver);
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, 1) << "the board on the driver, not simulated";
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
};

TEST_F(FramesOnTheDriver, LoopedBackCanFramesComeBackOnceEachWithTheirFieldsAndRisingStamps) {
  ASSERT_NO_FATAL_FAILURE(startCan4());
  ASSERT_EQ(setText("BoardId0/CANall", "Used", "True"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/CANall", "Loopback", "True"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/CANall", "SyncCounter", "10 MHzCount"), ERR_NONE);
  // On hardware the settings reach the controllers with the update.
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, kAllChannels), ERR_NONE);
  ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
  ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
  // Frames are read while the board acquires.
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);

  const std::vector<BOARD_CAN_FRAME> sent = {
      frameOf(0, 0x123, false, false, {1, 2, 3}),
      frameOf(1, 0x1ABCDE0F, true, false, {9, 8, 7, 6, 5, 4, 3, 2}),
      frameOf(2, 0x7FF, false, true, {}),
      frameOf(3, 0x00000001, true, true, {}),
  };
  int32_t written = -1;
  ASSERT_EQ(api().WriteCAN(0, const_cast<BOARD_CAN_FRAME*>(sent.data()), 4, &written), ERR_NONE);
  EXPECT_EQ(written, 4);
  const std::vector<BOARD_CAN_FD_FRAME_NG> frames = readFrames(4, std::chrono::seconds(2));
  ASSERT_EQ(frames.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].Port, sent[i].Port);
    EXPECT_EQ(frames[i].Id, sent[i].Id);
    EXPECT_EQ(frames[i].Extended, sent[i].Extended);
    EXPECT_EQ(frames[i].Flags, sent[i].Remote ? 1u : 0u);
    EXPECT_EQ(frames[i].DataLength, sent[i].DataLength);
    EXPECT_EQ(std::memcmp(frames[i].Data, sent[i].Data, sent[i].DataLength), 0);
    EXPECT_EQ(frames[i].Status, 0u);
  }
  // The board's 10 MHz count: 100 ns steps, one frame time or more apart.
  const auto ns = [](const BOARD_CAN_FD_FRAME_NG& r) { return r.Seconds * 1000000000LL + r.Nanoseconds; };
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_GT(ns(frames[i]), ns(frames[i - 1])) << i;
    EXPECT_EQ(ns(frames[i]) % 100, 0) << i;
  }
  EXPECT_TRUE(readFrames(1, std::chrono::milliseconds(50)).empty()) << "each frame comes once";

  // A frame on a port the board does not have ends the write there.
  const std::vector<BOARD_CAN_FRAME> badPort = {frameOf(0, 0x10, false, false, {1}), frameOf(1, 0x11, false, false, {}),
                                                frameOf(7, 0x12, false, false, {}), frameOf(0, 0x13, false, false, {})};
  written = -1;
  EXPECT_EQ(api().WriteCAN(0, const_cast<BOARD_CAN_FRAME*>(badPort.data()), 4, &written), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(written, 2);
  const std::vector<BOARD_CAN_FD_FRAME_NG> before = readFrames(3, std::chrono::milliseconds(300));
  ASSERT_EQ(before.size(), 2u) << "the frames before the bad one went out, none after it";
  EXPECT_EQ(before[0].Id, 0x10u);
  EXPECT_EQ(before[1].Id, 0x11u);

  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  BOARD_CAN_FD_FRAME_NG after[4] = {};
  int32_t count = -1;
  EXPECT_EQ(api().ReadCANNg(0, after, 4, &count), ERR_CAN_NOT_STARTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
}

// "$<body>*<XOR of the body>".
std::string sentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

// What a host meets on the TIMING board's DMA-UART: the calls' results,
// the last byte its write left in the transmit register, and the bytes
// received with their time stamps.
struct UartRoundTrip {
  std::vector<std::pair<std::string, int>> results;
  uint32_t transmitted = 0;
  std::string received;
  bool stampsRise = true;
};

UartRoundTrip uartRoundTrip(std::size_t wanted) {
  UartRoundTrip trip;
  const auto note = [&](const char* what, int result) {
    trip.results.emplace_back(what, result);
    return result;
  };
  note("open board", api().SetParam_i32(0, CMD_OPEN_BOARD, 0));
  note("open", api().OpenDmaUart(0));
  note("start", api().StartDmaUart(0, 0));
  note("acquisition", api().SetParam_i32(0, CMD_START_ACQUISITION, 0));
  // Eight bytes for the receiver; the byte of each record alone goes out.
  BOARD_UART_FRAME out[8] = {};
  const char command[] = "$PORZB\r";
  for (int i = 0; i < 8; ++i) out[i].Data = static_cast<uint8_t>(command[i]);
  out[7].Data = 0x0A;
  int32_t written = -1;
  note("write", api().WriteDmaUart(0, &out[0].Data, 8, &written));
  note("written", written);
  int32_t last = 0;
  note("transmit register", api().GetParam_i32(0, bar1Register(0xC4), &last));
  trip.transmitted = static_cast<uint32_t>(last);

  uint64_t lastStamp = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (trip.received.size() < wanted && std::chrono::steady_clock::now() < deadline) {
    BOARD_UART_FRAME frames[64] = {};
    int32_t count = 0;
    const int result = api().ReadDmaUart(0, frames, 64, &count);
    if (result != ERR_NONE) {
      note("read", result);
      break;
    }
    for (int32_t i = 0; i < count; ++i) {
      trip.received.push_back(static_cast<char>(frames[i].Data));
      trip.stampsRise = trip.stampsRise && frames[i].TimeStamp >= lastStamp;
      lastStamp = frames[i].TimeStamp;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  note("stop acquisition", api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0));
  note("stop", api().StopDmaUart(0, 0));
  note("close", api().CloseDmaUart(0));
  return trip;
}

// The receiver behind the legacy port answers none of the host's bytes; it
// sends the sentences of the board's UART data file, one time step a
// second from the start. Write, read, stop and close give on the driver
// what they give in simulation.
TEST_F(FramesOnTheDriver, TheDmaUartRoundTripGivesWhatTheSimulationGives) {
  const std::string gga = sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const std::string gsa = sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
  const std::string rmc = sentence("GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
  const std::string data = gga + "\n" + gsa + "\n" + rmc + "\n";
  const std::string firstStep = gga + "\r\n" + gsa + "\r\n";

  writeDataFile("gnss.nmea", data);
  writeConfiguration(simulatedBoards({kTimingEntry}));
  ASSERT_EQ(start().result, 0);
  const UartRoundTrip simulated = uartRoundTrip(firstStep.size());
  stop();
  ASSERT_EQ(simulated.received, firstStep) << "the simulation's answer";

  writeDriverMachine(root(), driverDevice(kLegacyFunctionA, kTimingEntry, 2));
  std::ofstream(root() / "machine" / "gnss.nmea") << data;
  writeConfiguration(kBoardsOnTheDriver);
  const Start s = start();
  ASSERT_EQ(s.result, 0);
  ASSERT_EQ(s.boards, 1) << "the board on the driver, not simulated";
  const UartRoundTrip driven = uartRoundTrip(firstStep.size());
  EXPECT_EQ(driven.results, simulated.results);
  EXPECT_EQ(driven.transmitted, 0x0Au) << "the last byte written";
  EXPECT_EQ(driven.received, simulated.received);
  EXPECT_TRUE(driven.stampsRise);
}

}  // namespace
}  // namespace korva_host
