// The simulated XK27R connector block behind board 0's UART registers, for
// the tests of its EEPROM access, its 1-Wire link and its TEDS access: the
// transmit register feeds the block and the receive register answers its
// queue, as long as the board UART runs at the bridge's rate (which the
// bridge's baud-rate generator command sets). Every byte sent is kept; the
// block can be made silent.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ApiReturnCode.h"
#include "BoardBackendInterfaces.h"
#include "DevAccess.h"
#include "KorvaBackends.h"
#include "board_fixture.h"
#include "connector_block/XK27Device.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "sim_device_access/SimulatorDeviceAccess.h"
#include "sim_entries_double.h"
#include "uart_backend_double.h"

namespace connector_block_test {

using Bytes = std::vector<std::uint8_t>;

// The board UART back end, open and running, with the rates it was set to
// (115,200 baud before the first).
class RatedUart : public korva_test::UartBackendDouble {
 public:
  bool isStarted() const override { return true; }
  bool isOpen() const override { return true; }
  std::int32_t setBaudRate(std::uint32_t rate) override {
    rates.push_back(rate);
    return ApiSuccess;
  }
  std::uint32_t rate() const { return rates.empty() ? 115200 : rates.back(); }
  std::vector<std::uint32_t> rates;
};

class BlockRegisters : public board_commands_test::AnsweringSimEntries {
 public:
  static constexpr std::uint32_t kRxEmpty = 0x20000000;

  BlockRegisters(korva_api_sim::uart::XK27Device& block, const RatedUart& uart)
      : AnsweringSimEntries(ApiSuccess), block_(block), uart_(uart) {}

  std::int32_t SimDevRegisterRead(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* value) override {
    *value = 0;
    if (bar == 2 && offset == 0xC4) {
      std::uint8_t byte = 0;
      *value = heard() && block_.readByte(byte) == ApiSuccess ? byte : kRxEmpty;
      if (*value != kRxEmpty && replacement >= 0) *value = static_cast<std::uint32_t>(replacement);
    } else if (bar == 2 && offset == 0x148) {
      *value = 0x60;
    }
    return ApiSuccess;
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                   std::uint32_t value) override {
    if (bar != 2 || offset != 0x144) return ApiSuccess;
    const auto byte = static_cast<std::uint8_t>(value);
    sent.push_back(byte);
    if (!heard()) return ApiSuccess;
    block_.writeByte(byte);
    // "W", BRG0, low, BRG1, high, "P": the bridge's new rate.
    const std::size_t n = sent.size();
    if (n >= 6 && sent[n - 6] == 'W' && sent[n - 5] == 0x00 && sent[n - 3] == 0x01 && sent[n - 1] == 'P')
      bridgeBaud = 7372800 / ((sent[n - 4] | sent[n - 2] << 8) + 16u);
    return ApiSuccess;
  }
  bool heard() const { return !silent && uart_.rate() == bridgeBaud; }

  Bytes sent;
  std::uint32_t bridgeBaud = 115200;
  bool silent = false;
  int replacement = -1;  // 0..255: every byte the block sends arrives as this

 private:
  korva_api_sim::uart::XK27Device& block_;
  const RatedUart& uart_;
};

class ConnectorBlockFixture : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_boardCount = 1;
    namespace s = korva_seams;
    s::isDmaUartOpen.refill([](int, bool& flag) {
      flag = true;
      return 0;
    });
    s::isDmaUartStarted.refill([](int, bool& flag) {
      flag = true;
      return 0;
    });
    s::openDmaUart.refill([](int) { return 0; });
    s::startDmaUart.refill([](int, int) { return 0; });
    backendFactories().uartBackend.registerType("Uart_Test", [this](int) { return uart; });
    documents(0).setPropertiesXML(korva_test::parseDocument(
        "<BoardProperties><BoardSetup><BaseBoard><Updater><UartUpdateType>Uart_Test</UartUpdateType>"
        "</Updater></BaseBoard></BoardSetup></BoardProperties>"));
    backends(0).getBackends()->createAll(0);
    sim::installSimulatorDeviceAccess(std::shared_ptr<IfSimDeviceEntries>(std::shared_ptr<void>(), &regs));
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_simulatedMode = true;
  }
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    sim::installSimulatorDeviceAccess(nullptr);
    BoardFixture::TearDown();
  }

  korva_api_sim::uart::XK27Device block{0};
  std::shared_ptr<RatedUart> uart = std::make_shared<RatedUart>();
  BlockRegisters regs{block, *uart};
};

}  // namespace connector_block_test
