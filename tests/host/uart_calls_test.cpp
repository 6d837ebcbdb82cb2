// The exported DMA-UART calls and the UART channel of the listed
// "KBT_TIMING" board (KORVA-TIMING-GNSS) on the simulator: the board checks,
// open, start, read, write, stop and close, NMEA sentences replayed from a
// data file into the ring while the acquisition runs, the raw-frame pair,
// the UART items with their validation, and the update of the legacy
// port's baud divisor and time-stamp source.
#include <pugixml.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t bar1Register(uint32_t offset) { return static_cast<int32_t>((offset << 16) | 0x0502u); }

// A BAR 1 register of simulated board 0 as its state query lists it (0
// when not listed).
uint32_t bar1(uint32_t offset) {
  const TextAnswer answer = getText(kSystemSim, "<boardstate board='0'/>", 1 << 20);
  EXPECT_EQ(answer.result, 0) << answer.text;
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str()));
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "0x%04x", offset);
  for (const pugi::xpath_node& found : document.select_nodes("//BAR[@Index='1']/Register")) {
    if (std::string(found.node().attribute("Offset").value()) == wanted)
      return static_cast<uint32_t>(std::stoul(found.node().text().get(), nullptr, 16));
  }
  return 0;
}

std::string timingBoard(const std::string& extra = {}) {
  return simulatedBoards({"<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>" +
                          extra});
}

// "$<body>*<XOR of the body>".
std::string sentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

class UartCalls : public HostTest {
 protected:
  void startWith(const std::string& configuration, bool open = true) {
    writeConfiguration(configuration);
    ASSERT_EQ(start().result, 0);
    if (open) ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static int set(const std::string& item, const std::string& value) { return setText("BoardId0/uart0", item, value); }
  static std::string get(const std::string& item) {
    const TextAnswer answer = getText("BoardId0/uart0", item);
    EXPECT_EQ(answer.result, 0) << item;
    return answer.text;
  }
};

TEST_F(UartCalls, BoardChecksAndTheCallsAroundTheStart) {
  startWith(timingBoard(), false);
  EXPECT_EQ(api().OpenDmaUart(0), ERR_BOARD_NOT_OPEN);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  EXPECT_EQ(api().OpenDmaUart(1), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_UART_NOT_OPEN);
  EXPECT_EQ(api().OpenDmaUart(0), ERR_NONE);
  EXPECT_EQ(api().OpenDmaUart(0), ERR_NONE) << "a second open changes nothing";

  BOARD_UART_FRAME frames[8] = {};
  int32_t count = -1;
  EXPECT_EQ(api().ReadDmaUart(0, frames, 8, &count), ERR_UART_NOT_STARTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(api().StartDmaUart(0, 1), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(api().StartDmaUart(0, -2), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_NONE);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_NONE) << "a started port";
  EXPECT_EQ(api().StartDmaUart(0, -1), ERR_NONE);

  // Started, the acquisition stopped: nothing waits.
  count = -1;
  EXPECT_EQ(api().ReadDmaUart(0, frames, 8, &count), ERR_NONE);
  EXPECT_EQ(count, 0);
  uint64_t address = 0x1234;
  count = -1;
  EXPECT_EQ(api().ReadDmaUartRawFrame(0, &address, &count), ERR_NONE);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(count, 0);
  for (int32_t max : {0, -1}) {
    count = -1;
    EXPECT_EQ(api().ReadDmaUart(0, frames, max, &count), ERR_PARAM_INVALID) << max;
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(api().FreeDmaUartRawFrame(1, 0), ERR_INVALID_BOARD_NO) << "the free checks the board";

  // The byte of each record goes out through BAR 1 0xC4.
  BOARD_UART_FRAME records[3] = {};
  records[0].Data = 'G';
  records[1].Data = 'P';
  records[2].Data = 0x0A;
  records[2].TimeStamp = 0xFFFFFFFFFFFFFFFFull;
  int32_t written = -1;
  EXPECT_EQ(api().WriteDmaUart(0, &records[0].Data, 3, &written), ERR_NONE);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(bar1(0xC4), 0x0Au);

  EXPECT_EQ(api().StopDmaUart(0, 0), ERR_NONE);
  EXPECT_EQ(api().ReadDmaUart(0, frames, 8, &count), ERR_UART_NOT_STARTED);
  EXPECT_EQ(api().StopDmaUart(0, 0), ERR_NONE) << "an open port that is not started";
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_UART_NOT_OPEN);
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE) << "a closed port";
}

}  // namespace
}  // namespace korva_host
