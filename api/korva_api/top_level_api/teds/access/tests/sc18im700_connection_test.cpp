// The connector block's 1-Wire link against the simulated XK27R block
// behind a board's UART registers: the SC18IM700 frames it sends, the
// channel selection with its read-back, what the link cannot do, and a TEDS
// read of a block sensor through it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "BoardBackendInterfaces.h"
#include "DevAccess.h"
#include "KorvaBackends.h"
#include "SC18IM700Connection.h"
#include "TEDSHWAccess.h"
#include "TEDSHWCache.h"
#include "board_fixture.h"
#include "connector_block/XK27Device.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "sim_chips/OneWireSlaves.h"
#include "sim_device_access/SimulatorDeviceAccess.h"
#include "sim_entries_double.h"
#include "uart_backend_double.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRxEmpty = 0x20000000;

// The board UART back end, open and running.
class RunningUart : public korva_test::UartBackendDouble {
 public:
  bool isStarted() const override { return true; }
  bool isOpen() const override { return true; }
};

// BAR 2 of the board: the transmit register feeds the block, the receive
// register answers its queue. Every byte sent is kept; `replacement`
// (0..255) stands for every byte the block sends.
class BlockRegisters : public board_commands_test::AnsweringSimEntries {
 public:
  explicit BlockRegisters(korva_api_sim::uart::XK27Device& block) : AnsweringSimEntries(ApiSuccess), block_(block) {}

  std::int32_t SimDevRegisterRead(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* value) override {
    *value = 0;
    if (bar == 2 && offset == 0xC4) {
      std::uint8_t byte = 0;
      *value = block_.readByte(byte) == ApiSuccess ? byte : kRxEmpty;
      if (*value != kRxEmpty && replacement >= 0) *value = static_cast<std::uint32_t>(replacement);
    } else if (bar == 2 && offset == 0x148) {
      *value = 0x60;
    }
    return ApiSuccess;
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE, std::uint32_t bar, std::uint32_t offset,
                                   std::uint32_t value) override {
    if (bar != 2 || offset != 0x144) return ApiSuccess;
    sent.push_back(static_cast<std::uint8_t>(value));
    block_.writeByte(static_cast<std::uint8_t>(value));
    return ApiSuccess;
  }

  Bytes sent;
  int replacement = -1;

 private:
  korva_api_sim::uart::XK27Device& block_;
};

// A connector-block access as the XK27R family will make it: the link of
// this Part, the channel selected before each operation.
class BlockAccess : public teds::TEDSHWAccessCommon {
 public:
  std::shared_ptr<teds::TEDSHWCache> cache = std::make_shared<teds::TEDSHWCache>();
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override {
    return teds::SC18IM700Connection(static_cast<int>(board), static_cast<int>(channel))
        .selectChannel(static_cast<int>(channel));
  }
  std::shared_ptr<teds::IfTEDSHWConnection> getConnection(std::uint32_t board, std::uint32_t channel) override {
    return std::make_shared<teds::SC18IM700Connection>(static_cast<int>(board), static_cast<int>(channel));
  }
  std::int32_t getI2CBusMask(std::uint32_t, std::uint32_t) override { return 0; }

 protected:
  bool channelSupportsTeds(std::uint32_t, std::uint32_t) override { return true; }
  std::shared_ptr<teds::TEDSHWCache> channelCache(std::uint32_t, std::uint32_t) override { return cache; }
};

class SC18IM700ConnectionTest : public korva_test::BoardFixture {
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
  BlockRegisters regs{block};
  std::shared_ptr<RunningUart> uart = std::make_shared<RunningUart>();
};

TEST_F(SC18IM700ConnectionTest, FramesAddressTheChannelsBridge) {
  teds::SC18IM700Connection low(0, 3), high(0, 11);
  EXPECT_EQ(low.i2cAddress(), 0x30);
  EXPECT_EQ(high.i2cAddress(), 0x32);
  EXPECT_EQ(low.makeI2CFrame(0, 0, 0, false), (Bytes{'S', 0x31, 0x01, 'P'}));
  EXPECT_EQ(low.makeI2CFrame(1, 0xB4, 0, false), (Bytes{'S', 0x30, 0x01, 0xB4, 'P'}));
  EXPECT_EQ(high.makeI2CFrame(2, 0xE1, 0xF0, true), (Bytes{'S', 0x32, 0x02, 0xE1, 0xF0, 'S', 0x33, 0x01, 'P'}));
  EXPECT_TRUE(low.makeI2CFrame(3, 1, 2, true).empty());
}

TEST_F(SC18IM700ConnectionTest, AChannelIsSelectedAndConfirmed) {
  teds::SC18IM700Connection link(0, 3);
  ASSERT_EQ(link.selectChannel(3), 0);
  EXPECT_EQ(regs.sent,
            (Bytes{'S', 0x30, 0x02, 0xC3, 0xC3, 'S', 0x31, 0x01, 'P', 'W', 0x02, 0xAA, 'P', 'O', 0x0F, 'P'}));

  regs.sent.clear();
  teds::SC18IM700Connection second(0, 11);
  ASSERT_EQ(second.selectChannel(11), 0);
  EXPECT_EQ(Bytes(regs.sent.begin(), regs.sent.begin() + 5), (Bytes{'S', 0x32, 0x02, 0xC3, 0xC3}));

  // Another read-back: the GPIO set-up stays undone.
  regs.sent.clear();
  regs.replacement = 0xB8;
  EXPECT_EQ(link.selectChannel(3), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(regs.sent, (Bytes{'S', 0x30, 0x02, 0xC3, 0xC3, 'S', 0x31, 0x01, 'P'}));
}

TEST_F(SC18IM700ConnectionTest, TheConfigurationIsConfirmedByItsLowNibble) {
  teds::SC18IM700Connection link(0, 0);
  ASSERT_EQ(link.writeConfig(0xA5), 0);
  EXPECT_EQ(regs.sent,
            (Bytes{'S', 0x30, 0x02, 0xD2, 0xA5, 'S', 0x31, 0x01, 'P', 'W', 0x07, 0x05, 'P', 'W', 0x08, 0x05, 'P'}));
  regs.replacement = 0x0A;
  EXPECT_EQ(link.writeConfig(0xA5), ERROR_TEDS_COMMUNICATION);
  // Short wins over presence.
  regs.replacement = 0x06;
  EXPECT_EQ(link.detect1WNodeDevice(), 3);
}

TEST_F(SC18IM700ConnectionTest, NoBitOperationsAndNoSearch) {
  teds::SC18IM700Connection link(0, 0);
  std::uint8_t value = 0;
  EXPECT_FALSE(link.supportsTriplet());
  EXPECT_EQ(link.readBit(value), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(link.writeBit(1), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(link.triplet(0, value), ERROR_TEDS_COMMUNICATION);
  EXPECT_TRUE(regs.sent.empty());
}

TEST_F(SC18IM700ConnectionTest, ABlockSensorIsReadThroughTheLink) {
  BlockAccess access;
  auto record = std::make_shared<TEDSData>();
  ASSERT_EQ(access.readTEDS(record, 0, 3, teds::kTedsPageChecksums), 0);
  const auto sensor = std::dynamic_pointer_cast<korva_api_sim::onewire::BaseDevice>(block.oneWireDevice(3));
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(record->getROMCodeRaw(), Bytes(sensor->rom().begin(), sensor->rom().end()));
  EXPECT_EQ(record->getTEDSType(), TEDSTYPE_DS2431);
  EXPECT_EQ(record->getMemRegionData(0).size(), 128u);
  // Every page passed its checksum: the record is kept.
  EXPECT_EQ(access.cache->size(), 1u);

  // A channel without a sensor.
  EXPECT_EQ(access.readTEDS(record, 0, 12, 0), WARNING_TEDS_NOT_FOUND);
}

}  // namespace
