// CAN frames through the exports on the board driver: the listed "KBT_CAN"
// board (KORVA-CAN-4) carried by a legacy PCI function (SIMMODE_OFF), its
// MCP2515 controllers in loop-back mode behind the simulated function's SPI
// master, the frames coming back by DMA into the library's frame ring.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver_machine.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kAllChannels = 100000;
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
    writeConfiguration("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>");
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
  // On hardware the settings reach the controllers with the update; the
  // termination of this family is still to come, and the pass says so.
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, kAllChannels), ERR_FUNCTION_NOT_IMPLEMENTED);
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

  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  BOARD_CAN_FD_FRAME_NG after[4] = {};
  int32_t count = -1;
  EXPECT_EQ(api().ReadCANNg(0, after, 4, &count), ERR_CAN_NOT_STARTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
}

}  // namespace
}  // namespace korva_host
