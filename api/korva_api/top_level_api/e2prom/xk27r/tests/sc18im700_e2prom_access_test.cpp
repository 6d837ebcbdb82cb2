// The connector block's EEPROM access against the simulated XK27R block
// behind a board's UART registers: the SC18IM700 frames it sends, the step
// sizes, the range rule, the passes of a failing transfer and the LED
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ApiReturnCode.h"
#include "BoardBackendInterfaces.h"
#include "DevAccess.h"
#include "KorvaBackends.h"
#include "SC18IM700E2PRomAccess.h"
#include "XK27RAccess.h"
#include "board_fixture.h"
#include "connector_block/XK27Device.h"
#include "connector_block_fixture.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "sim_chips/Eeprom24LC.h"
#include "sim_device_access/SimulatorDeviceAccess.h"
#include "sim_entries_double.h"
#include "uart_backend_double.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using xk27r::SC18IM700E2PRomAccess;

class SC18IM700AccessTest : public connector_block_test::ConnectorBlockFixture {
 protected:
  void TearDown() override {
    access.reset();
    ConnectorBlockFixture::TearDown();
  }
  bool openAccess() {
    access = std::make_unique<SC18IM700E2PRomAccess>();
    const bool opened = access->open(0, 0x4000);
    regs.sent.clear();
    return opened;
  }
  // The counts of the EEPROM transfers sent: the n of a write frame
  // ("S", 0xA0, n + 2, ...) less the address, or the n of a read.
  std::vector<std::uint32_t> transferSizes() const {
    std::vector<std::uint32_t> sizes;
    const Bytes& b = regs.sent;
    for (std::size_t i = 0; i + 2 < b.size(); ++i) {
      if (b[i] != 'S') continue;
      if (b[i + 1] == 0xA1) sizes.push_back(b[i + 2]);
      if (b[i + 1] == 0xA0 && b[i + 2] > 2) sizes.push_back(b[i + 2] - 2u);
    }
    return sizes;
  }
  std::uint8_t eepromByte(std::size_t offset) {
    return dynamic_cast<I2CDevice_24LCXX&>(*block.chip(0x50)).memoryByte(offset);
  }

  std::unique_ptr<SC18IM700E2PRomAccess> access;
};

TEST_F(SC18IM700AccessTest, OpensAfterTheBridgeAnswersItsProbe) {
  access = std::make_unique<SC18IM700E2PRomAccess>();
  ASSERT_TRUE(access->open(0, 0x4000));
  EXPECT_EQ(uart->rates, std::vector<std::uint32_t>{115200});
  EXPECT_EQ(regs.sent, (Bytes{'S', 0x30, 0x01, 0xF0, 'S', 0x31, 0x01, 'P'}));
  EXPECT_EQ(access->sizeInBits(), 0x4000u);
}

TEST_F(SC18IM700AccessTest, ABridgeAt9600BaudIsSwitchedTo115200) {
  regs.bridgeBaud = 9600;
  access = std::make_unique<SC18IM700E2PRomAccess>();
  ASSERT_TRUE(access->open(0, 0x4000));
  EXPECT_EQ(uart->rates, (std::vector<std::uint32_t>{115200, 9600, 115200}));
  EXPECT_EQ(regs.bridgeBaud, 115200u);
  const Bytes probe{'S', 0x30, 0x01, 0xF0, 'S', 0x31, 0x01, 'P'};
  Bytes expected = probe;
  for (std::uint8_t b : Bytes{'W', 0x00, 48, 0x01, 0x00, 'P'}) expected.push_back(b);
  expected.insert(expected.end(), probe.begin(), probe.end());
  EXPECT_EQ(regs.sent, expected);

  // A bridge that answers at neither rate.
  regs.silent = true;
  EXPECT_FALSE(access->open(0, 0x4000));
}

TEST_F(SC18IM700AccessTest, TheProbeNeedsTheBridgesDeviceResetFlag) {
  const struct Case {
    int status;
    bool opens;
  } cases[] = {{0x18, true}, {0x10, true}, {0xEF, false}, {0x08, false}};
  for (const Case& c : cases) {
    regs.replacement = c.status;
    SC18IM700E2PRomAccess probed;
    EXPECT_EQ(probed.open(0, 0x4000), c.opens) << c.status;
  }
}

TEST_F(SC18IM700AccessTest, ReadsInStepsOfEightThatKeepInsideAPage) {
  ASSERT_TRUE(openAccess());
  Bytes data(20, 0xEE);
  std::uint32_t count = 0;
  ASSERT_TRUE(access->read(data.data(), 100, 20, count));
  EXPECT_EQ(count, 20u);
  EXPECT_EQ(transferSizes(), (std::vector<std::uint32_t>{8, 8, 4}));
  EXPECT_EQ(Bytes(regs.sent.begin(), regs.sent.begin() + 9), (Bytes{'S', 0xA0, 0x02, 0x00, 100, 'S', 0xA1, 8, 'P'}));
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(data[i], eepromByte(100 + i)) << i;

  // The identification record read back from offset 0.
  regs.sent.clear();
  Bytes header(6);
  ASSERT_TRUE(access->read(header.data(), 0, 6, count));
  EXPECT_EQ(Bytes(header.begin(), header.begin() + 4), (Bytes{0xE9, 0xA3, 0x47, 0x00}));
  EXPECT_EQ(transferSizes(), std::vector<std::uint32_t>{6});
}

TEST_F(SC18IM700AccessTest, WritesNeverCrossA32BytePage) {
  ASSERT_TRUE(openAccess());
  Bytes data(16);
  std::iota(data.begin(), data.end(), std::uint8_t{1});
  std::uint32_t written = 0;
  const std::uint8_t after = eepromByte(44);
  ASSERT_TRUE(access->write(data.data(), 28, 16, written));
  EXPECT_EQ(written, 16u);
  EXPECT_EQ(transferSizes(), (std::vector<std::uint32_t>{4, 8, 4}));
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(eepromByte(28 + i), i + 1) << i;
  EXPECT_EQ(eepromByte(0), 0xE9) << "no wrap to the page start";
  EXPECT_EQ(eepromByte(44), after);
  EXPECT_EQ(SC18IM700E2PRomAccess::stepsOf(0, 16), (std::vector<std::uint32_t>{8, 8}));
  EXPECT_EQ(SC18IM700E2PRomAccess::stepsOf(30, 0), std::vector<std::uint32_t>{});
}

TEST_F(SC18IM700AccessTest, TheRangeEndsBelow16KiBAndWithinTheSize) {
  ASSERT_TRUE(openAccess());
  Bytes data(16);
  std::uint32_t count = 7;
  const struct Case {
    std::uint32_t offset, length;
    bool allowed;
  } cases[] = {{16384 - 16, 16, false}, {16383 - 16, 16, true}, {16384, 0, false}, {0xFFFFFFF8u, 16, false}};
  for (const Case& c : cases) {
    regs.sent.clear();
    EXPECT_EQ(access->read(data.data(), c.offset, c.length, count), c.allowed) << c.offset;
    EXPECT_EQ(access->write(data.data(), c.offset, c.length, count), c.allowed) << c.offset;
    EXPECT_EQ(regs.sent.empty(), !c.allowed) << c.offset;
  }
  // A smaller size bounds the range too.
  ASSERT_TRUE(access->open(0, 2048));
  regs.sent.clear();
  EXPECT_FALSE(access->read(data.data(), 2040, 16, count));
  EXPECT_TRUE(regs.sent.empty());
  EXPECT_FALSE(SC18IM700E2PRomAccess().read(data.data(), 0, 4, count)) << "not opened";
}

TEST_F(SC18IM700AccessTest, AFailingTransferIsTriedSixTimesAndLeavesZeros) {
  ASSERT_TRUE(openAccess());
  regs.silent = true;
  Bytes data(20, 0xEE);
  std::uint32_t count = 5;
  EXPECT_FALSE(access->read(data.data(), 0, 20, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(data, Bytes(20, 0x00));
  EXPECT_EQ(access->getRetryCount(), 6);
  EXPECT_EQ(transferSizes(), std::vector<std::uint32_t>(6, 8)) << "each pass ends at its first step";
  regs.silent = false;
  EXPECT_TRUE(access->read(data.data(), 0, 4, count));
  EXPECT_EQ(access->getRetryCount(), 0);
}

TEST_F(SC18IM700AccessTest, TheLedCommandsDriveGpio0To3) {
  EXPECT_FALSE(SC18IM700E2PRomAccess().setLEDState(true)) << "not opened: nothing sent";
  EXPECT_TRUE(regs.sent.empty());
  ASSERT_TRUE(openAccess());
  EXPECT_TRUE(access->setLEDState(true));
  EXPECT_EQ(regs.sent, (Bytes{'W', 0x02, 0xAA, 'P', 'O', 0x0F, 'P'}));
  regs.sent.clear();
  EXPECT_TRUE(access->setLEDState(false));
  EXPECT_EQ(regs.sent, (Bytes{'W', 0x02, 0xAA, 'P', 'O', 0x00, 'P'}));
}

}  // namespace

namespace {

// The board's connector-block access over this EEPROM access, as the
// wiring gives it: detection with the LED on, then the block's device XML.
TEST_F(SC18IM700AccessTest, TheConnectorBlockAccessReadsTheSimulatedBlocksDeviceXML) {
  korva_seams::makeXK27RE2PRomAccess.refill([](std::shared_ptr<xk27r::E2PRomAccess_XK27R>& made) {
    made = std::make_shared<SC18IM700E2PRomAccess>();
    return 0;
  });
  xk27r::XK27RAccess connector(0);
  ASSERT_TRUE(connector.detectDevice(1));
  const Bytes led{'W', 0x02, 0xAA, 'P', 'O', 0x0F, 'P'};
  EXPECT_NE(std::search(regs.sent.begin(), regs.sent.end(), led.begin(), led.end()), regs.sent.end());
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(connector.getDeviceXML().c_str())) << connector.getDeviceXML();
  const pugi::xml_node root = document.child("EEPROM");
  EXPECT_STREQ(root.child_value("DisplayName"), "KORVA-X-DLV-XK27-D9");
  EXPECT_STREQ(root.child_value("SerialNumber"), "12345678");
  EXPECT_STREQ(root.child_value("Source"), "Simulation");
  EXPECT_TRUE(connector.readDeviceXML());
}

}  // namespace
