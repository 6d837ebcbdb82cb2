// The DMA-UART of the listed 4312 dLV boards through the exports: the UART
// update writes the divisor of the channel's baud rate into BAR 2 0x150 and
// its time-stamp source into BAR 2 0xC0; the bytes a host writes leave
// through BAR 2 0x144 for the serial peer behind the port, the XK27R
// connector block's SC18IM700 bridge, whose answers wait in the port's
// receive register and, while the board acquires, come to the host as
// 24-byte frame records, beside the board's CAN frames.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t bar2Register(uint32_t offset) { return static_cast<int32_t>((offset << 16) | 0x0503u); }

uint32_t bar2(uint32_t offset) {
  int32_t value = 0;
  EXPECT_EQ(api().GetParam_i32(0, bar2Register(offset), &value), ERR_NONE);
  return static_cast<uint32_t>(value);
}

std::string dlv(const char* baseModel, const std::string& extra) {
  return loggerSection("LogDeveloperDebug") +
         simulatedBoards({std::string("<KEY BaseModel='") + baseModel +
                          "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>" +
                          extra},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The host's bytes as the frame records VeMaWriteDmaUart takes: the byte
// of each record alone goes out.
std::vector<BOARD_UART_FRAME> records(const std::vector<uint8_t>& bytes) {
  std::vector<BOARD_UART_FRAME> out(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[i].Data = bytes[i];
    out[i].TimeStamp = 0xFFFFFFFFFFFFFFFFull;  // not sent
  }
  return out;
}

// The bytes waiting in the receive register, read until it reports none
// (bit 29); at most 64.
std::vector<uint8_t> receivedBytes() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 64; ++i) {
    const uint32_t value = bar2(0xC4);
    if (value & 0x20000000u) return bytes;
    EXPECT_EQ(value & ~0xFFu, 0u);
    bytes.push_back(static_cast<uint8_t>(value));
  }
  ADD_FAILURE() << "the receive register never ran empty";
  return bytes;
}

// Frame records read until `wanted` arrived or `wait` passed.
std::vector<BOARD_UART_FRAME> readFrames(std::size_t wanted,
                                         std::chrono::milliseconds wait = std::chrono::milliseconds(1000)) {
  std::vector<BOARD_UART_FRAME> received;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (received.size() < wanted && std::chrono::steady_clock::now() < deadline) {
    BOARD_UART_FRAME frames[16] = {};
    int32_t count = 0;
    EXPECT_EQ(api().ReadDmaUart(0, frames, 16, &count), ERR_NONE);
    received.insert(received.end(), frames, frames + count);
    if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return received;
}

// CAN frames with identifier `id` read until `wanted` came or a second
// passed.
std::size_t canFramesWithId(uint32_t id, std::size_t wanted) {
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (got < wanted && std::chrono::steady_clock::now() < deadline) {
    BOARD_CAN_FRAME frames[8] = {};
    int32_t count = 0;
    EXPECT_LE(api().ReadCAN(0, frames, 8, &count), ERR_NONE);
    for (int32_t i = 0; i < count; ++i) got += frames[i].Id == id ? 1 : 0;
    if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return got;
}

std::vector<uint8_t> bytesOf(const std::vector<BOARD_UART_FRAME>& frames) {
  std::vector<uint8_t> bytes;
  for (const BOARD_UART_FRAME& frame : frames) bytes.push_back(frame.Data);
  return bytes;
}

class Dlv4312Uart : public HostTest {
 protected:
  void startWith(const std::string& configuration) {
    writeConfiguration(configuration);
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static int set(const std::string& item, const std::string& value) { return setText("BoardId0/uart0", item, value); }
  // Opens and starts the port (again: nothing changes then) and sends
  // `bytes`; all of them are taken.
  static void send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(api().OpenDmaUart(0), ERR_NONE);
    ASSERT_EQ(api().StartDmaUart(0, 0), ERR_NONE);
    std::vector<BOARD_UART_FRAME> out = records(bytes);
    int32_t written = -1;
    ASSERT_EQ(api().WriteDmaUart(0, &out[0].Data, static_cast<uint32_t>(out.size()), &written), ERR_NONE);
    EXPECT_EQ(written, static_cast<int32_t>(out.size()));
  }
};

// The divisor is the port's 100 MHz clock over the baud rate, rounded; the
// upper half of the register stays as it was.
TEST_F(Dlv4312Uart, TheUpdateWritesTheDivisorOfEachListedRateAndKeepsTheUpperHalf) {
  for (const char* baseModel : {"02000005", "0200000E"}) {
    SCOPED_TRACE(baseModel);
    ASSERT_NO_FATAL_FAILURE(startWith(dlv(baseModel, "")));
    EXPECT_EQ(getText("BoardId0/uart0", "BaudRate").text, "115200");
    ASSERT_EQ(api().SetParam_i32(0, bar2Register(0x150), static_cast<int32_t>(0xA5C30000u)), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    EXPECT_EQ(bar2(0x150), 0xA5C30000u | 868u) << "the listed default, 115200 bit/s";
    for (const uint32_t rate : {9600u, 19200u, 38400u, 57600u, 115200u, 230400u, 460800u}) {
      ASSERT_EQ(set("BaudRate", std::to_string(rate)), ERR_NONE) << rate;
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_UART, 0), ERR_NONE) << rate;
      EXPECT_EQ(bar2(0x150), 0xA5C30000u | static_cast<uint32_t>(std::lround(100e6 / rate))) << rate;
    }
    // The port has no divisor for 921600 bit/s and no 1 MHz counter.
    EXPECT_EQ(set("BaudRate", "921600"), ERROR_UART_BAUD_RATE_NOT_VALID);
    EXPECT_EQ(set("SyncCounter", "1 MHzcount"), ERROR_UART_SYNCCOUNTER_NOT_VALID);
    stop();
  }
}

TEST_F(Dlv4312Uart, TheUpdateWritesTheTimeStampSourceBitsOnly) {
  ASSERT_NO_FATAL_FAILURE(startWith(dlv("02000005", "")));
  ASSERT_EQ(api().SetParam_i32(0, bar2Register(0xC0), static_cast<int32_t>(0x12345670u)), ERR_NONE);
  const struct {
    const char* source;
    uint32_t bits;
  } cases[] = {{"10 MHzcount", 2}, {"none", 0}, {"SampleCount", 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(set("SyncCounter", c.source), ERR_NONE) << c.source;
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_UART, 0), ERR_NONE) << c.source;
    EXPECT_EQ(bar2(0xC0), 0x12345670u | c.bits) << c.source;
  }
}

// The bridge's answers wait in the port's receive register, BAR 2 0xC4: a
// byte in bits 7..0, or bit 29 alone when none waits. "R", the indices, "P"
// answers one value an index (BRG0, BRG1, I2CAdr, I2CStat after power-on);
// an I2C write of the EEPROM address 0 with a repeated start and a six-byte
// read gives the identification record's identifier and length.
TEST_F(Dlv4312Uart, TheConnectorBlocksBridgeAnswersTheHostsBytes) {
  ASSERT_NO_FATAL_FAILURE(startWith(dlv("02000005", "<ConnectorBlock>XK27R</ConnectorBlock>")));
  ASSERT_NO_FATAL_FAILURE(send({'R', 0x00, 0x01, 0x06, 0x0A, 'P'}));
  EXPECT_EQ(receivedBytes(), (std::vector<uint8_t>{0xF0, 0x02, 0x26, 0xF0}));

  ASSERT_NO_FATAL_FAILURE(send({'S', 0xA0, 0x02, 0x00, 0x00, 'S', 0xA1, 0x06, 'P'}));
  const std::vector<uint8_t> head = receivedBytes();
  ASSERT_EQ(head.size(), 6u);
  EXPECT_EQ(head[0] | head[1] << 8 | head[2] << 16 | head[3] << 24, 0x0047A3E9);
  const unsigned length = head[4] | head[5] << 8;
  EXPECT_GT(length, 0u);
  EXPECT_LE(length, 0x4000u - 6);
  EXPECT_EQ(api().StopDmaUart(0, 0), ERR_NONE);
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE);
}

// While the board acquires, the bridge's answers come as frame records of
// the DMA-UART's own engine, and the CAN channel looped back on its engine
// keeps its frames.
TEST_F(Dlv4312Uart, TheBridgesAnswersComeAsFrameRecordsBesideTheCanFrames) {
  ASSERT_NO_FATAL_FAILURE(startWith(dlv("02000005", "<ConnectorBlock>XK27R</ConnectorBlock>")));
  ASSERT_EQ(setText("BoardId0/CAN0", "Used", "True"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/CAN0", "Loopback", "True"), ERR_NONE);
  ASSERT_EQ(set("SyncCounter", "none"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
  ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
  ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
  ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);

  ASSERT_NO_FATAL_FAILURE(send({'R', 0x00, 0x01, 0x06, 0x0A, 'P'}));
  BOARD_CAN_FRAME frame{};
  frame.Id = 0x321;
  frame.DataLength = 1;
  int32_t written = 0;
  ASSERT_EQ(api().WriteCAN(0, &frame, 1, &written), ERR_NONE);

  const std::vector<BOARD_UART_FRAME> records = readFrames(4);
  EXPECT_EQ(bytesOf(records), (std::vector<uint8_t>{0xF0, 0x02, 0x26, 0xF0}));
  for (const BOARD_UART_FRAME& record : records) {
    EXPECT_EQ(record.SyncTime, 0u);
    EXPECT_EQ(record.TimeStamp, 0u) << "no time-stamp source";
  }
  EXPECT_EQ(canFramesWithId(0x321, 1), 1u);
  EXPECT_EQ(readFrames(1, std::chrono::milliseconds(50)).size(), 0u) << "nothing beyond the answers";

  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
}

// Without a block the bytes leave the port and nothing answers.
TEST_F(Dlv4312Uart, WithoutAPeerTheBytesLeaveAndNothingComesBack) {
  ASSERT_NO_FATAL_FAILURE(startWith(dlv("0200000E", "")));
  ASSERT_NO_FATAL_FAILURE(send({'R', 0x00, 'P'}));
  EXPECT_EQ(bar2(0x144), uint32_t{'P'}) << "the last byte written";
  EXPECT_EQ(receivedBytes(), std::vector<uint8_t>{});
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE);
}

}  // namespace
}  // namespace korva_host
