// The byte transfers of the scoped board UART access over scripted UART
// registers: what is written, how long the transmitter and receiver are
// polled, and that a failed register access is a failure, never a byte.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "DevAccess.h"
#include "dma_uart_double.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "scoped_uart_access.h"
#include "sim_entries_double.h"

namespace uart_test {
namespace {

constexpr std::uint32_t kRxEmpty = 0x20000000;
using Answer = std::pair<std::int32_t, std::uint32_t>;

// BAR 2 of a board: the receive register answers its queue (then "empty"),
// the transmit status answers `txStatus` until `txReadyAfter` reads of it
// were made; reads and writes can be made to fail.
class UartRegisters : public board_commands_test::AnsweringSimEntries {
 public:
  UartRegisters() : AnsweringSimEntries(ApiSuccess) {}

  std::int32_t SimDevRegisterRead(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* value) override {
    reads.push_back(name(bar, offset));
    if (failReads) {
      *value = 0;
      return ApiFailed;
    }
    if (bar == 2 && offset == 0xC4) {
      if (rx.empty()) {
        *value = kRxEmpty;
      } else {
        *value = rx.front();
        rx.pop_front();
      }
      return ApiSuccess;
    }
    if (bar == 2 && offset == 0x148) {
      ++txStatusReads;
      *value = txStatusReads > txReadyAfter ? txStatus : 0;
      return ApiSuccess;
    }
    *value = 0;
    return ApiSuccess;
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                   std::uint32_t value) override {
    writes.push_back(name(bar, offset) + "=" + std::to_string(value));
    return failWrites ? ApiFailed : ApiSuccess;
  }

  static std::string name(std::uint32_t bar, std::uint32_t offset) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%X", bar, offset);
    return text;
  }

  std::deque<std::uint32_t> rx;
  std::uint32_t txStatus = 0x60;
  int txReadyAfter = 0;
  int txStatusReads = 0;
  bool failReads = false;
  bool failWrites = false;
  std::vector<std::string> reads;
  std::vector<std::string> writes;
};

class UartBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_seams::clearAllSeams();
    uart.install();
    // The registers outlive the installation, which TearDown takes out.
    sim::installSimulatorDeviceAccess(std::shared_ptr<IfSimDeviceEntries>(std::shared_ptr<void>(), &regs));
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  }
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    sim::installSimulatorDeviceAccess(nullptr);
    g_simulatedMode = false;
    korva_seams::clearAllSeams();
  }

  DmaUartDouble uart;
  UartRegisters regs;
};

TEST_F(UartBytesTest, BytesGoOutOneByOneEachAfterTheTransmitterIsReady) {
  uart::ScopedUartAccess scope(0);
  ASSERT_TRUE(scope.isOpen());
  EXPECT_EQ(scope.writeBytes({0x01, 0xA5, 0xFF}, 0), 0);
  EXPECT_EQ(regs.writes, (std::vector<std::string>{"2:144=1", "2:144=165", "2:144=255"}));
  // Before each byte bit 6, after it bit 5: two status reads per byte.
  EXPECT_EQ(regs.txStatusReads, 6);

  regs.writes.clear();
  regs.reads.clear();
  EXPECT_EQ(scope.writeBytes({}, 0), 0);
  EXPECT_TRUE(regs.reads.empty()) << "no bytes, no register access";
  EXPECT_TRUE(regs.writes.empty());
}

TEST_F(UartBytesTest, TheTransmitterIsGivenUpAfterFiveHundredPolls) {
  const struct Case {
    const char* name;
    std::uint32_t status;
    int readyAfter;
    int result;
    std::size_t bytesWritten;
    int statusReads;
  } cases[] = {
      {"bit 6 never set", 0x20, 0, ERR_INTERNAL_ERROR, 0, 500},
      {"bit 6 after 499 polls", 0x60, 499, 0, 1, 501},
      {"bit 5 never set after the byte", 0x40, 0, ERR_INTERNAL_ERROR, 1, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    regs.txStatus = c.status;
    regs.txReadyAfter = c.readyAfter;
    regs.txStatusReads = 0;
    regs.writes.clear();
    uart::ScopedUartAccess scope(0);
    EXPECT_EQ(scope.writeBytes({0x42}, 0), c.result);
    EXPECT_EQ(regs.writes.size(), c.bytesWritten);
    EXPECT_EQ(regs.txStatusReads, c.statusReads);
  }
}

TEST_F(UartBytesTest, FailedRegisterAccessIsAFailureNotAReadyTransmitter) {
  uart::ScopedUartAccess scope(0);
  regs.failWrites = true;
  EXPECT_EQ(scope.writeBytes({0x42, 0x43}, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(regs.writes.size(), 1u) << "nothing after the refused byte";

  regs.failWrites = false;
  regs.failReads = true;
  regs.writes.clear();
  regs.reads.clear();
  EXPECT_EQ(scope.writeBytes({0x42}, 0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(regs.writes.empty());
  EXPECT_EQ(scope.waitNotBusy(), Answer(ERR_INTERNAL_ERROR, 0u)) << "not a received 0x00";
  EXPECT_EQ(scope.waitBusy(), Answer(ERR_INTERNAL_ERROR, 0u));
  EXPECT_EQ(regs.reads.size(), 3u) << "a failed read is not repeated";
}

TEST_F(UartBytesTest, ReceivingWaitsForAByteWithinItsPollLimit) {
  uart::ScopedUartAccess scope(0);
  std::deque<std::uint32_t> late(99, kRxEmpty);
  late.push_back(0x31);
  const struct Case {
    const char* name;
    bool simulated;
    std::deque<std::uint32_t> rx;
    Answer answer;
    std::size_t reads;
  } cases[] = {
      {"byte waiting", false, {0x0000004E}, {0, 0x4E}, 1},
      {"a byte of 0 is a byte", false, {0x00000000}, {0, 0}, 1},
      {"byte on the last of 100 reads", false, late, {0, 0x31}, 100},
      {"nothing within 100 polls", false, {}, {ERR_INTERNAL_ERROR, 0}, 100},
      {"simulated boards poll once", true, {}, {ERR_INTERNAL_ERROR, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_simulatedMode = c.simulated;
    regs.rx = c.rx;
    regs.reads.clear();
    EXPECT_EQ(scope.waitNotBusy(), c.answer);
    EXPECT_EQ(regs.reads.size(), c.reads);
  }
}

TEST_F(UartBytesTest, DrainingDropsStaleInputAndIsBounded) {
  uart::ScopedUartAccess scope(0);
  regs.rx = {0x41, 0x42, 0x43};
  EXPECT_EQ(scope.waitBusy(), Answer(0, kRxEmpty));
  EXPECT_EQ(regs.reads.size(), 4u);
  EXPECT_TRUE(regs.rx.empty());

  regs.rx = std::deque<std::uint32_t>(2000, 0x55);
  regs.reads.clear();
  EXPECT_EQ(scope.waitBusy(), Answer(ERR_INTERNAL_ERROR, 0u));
  EXPECT_EQ(regs.reads.size(), 1000u);
}

}  // namespace
}  // namespace uart_test
