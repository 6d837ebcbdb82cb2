// The SPI master and MCP2515 models at register level, as a driver drives
// them: instructions by operation word, the data register, the requested
// mode taking effect, the reset instruction and the reset pin, transmit
// requests and the two knobs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pcisim/CanSpiMaster.h"

namespace {

using pcisim::CanSpiMaster;

// Drives a CanSpiMaster by itself, with no machine or board around it. The helpers go through the
// data and operation registers as a driver would, while m.reg looks at a controller's register
// directly, so a test can tell what arrived without running another instruction. The data word has
// to be written before the operation word, because bit 0 of the latter starts the instruction at
// once.
constexpr std::uint32_t kSelect0 = 1u << 15;

// Controllers 0 to 3 take bits 15 to 18 of the operation word.
std::uint32_t select(std::uint32_t n) { return 1u << (15 + n); }

void writeReg(CanSpiMaster& m, std::uint32_t n, std::uint8_t address, std::uint8_t value) {
  m.write32(CanSpiMaster::kData, value);
  // The address sits from bit 8 up, 0x01 starts and 0x02 makes it a write: address 0x2A on
  // controller 2 gives 0x22A03. An address of 0x80 or more would run into bit 15 and select
  // controller 0 too.
  m.write32(CanSpiMaster::kOperation, address << 8 | 0x03 | select(n));
}

std::uint8_t readReg(CanSpiMaster& m, std::uint32_t n, std::uint8_t address) {
  m.write32(CanSpiMaster::kOperation, address << 8 | 0x01 | select(n));
  EXPECT_EQ(m.read32(CanSpiMaster::kOperation) & 1u, 0u);  // done at once
  return static_cast<std::uint8_t>(m.read32(CanSpiMaster::kData));
}

TEST(CanSpiMaster, InstructionsReachOnlyTheSelectedController) {
  CanSpiMaster m;
  for (std::uint32_t n = 0; n < 4; ++n) EXPECT_EQ(readReg(m, n, CanSpiMaster::kCanstat), 0x80) << n;
  writeReg(m, 2, 0x2A, 0x5A);
  EXPECT_EQ(readReg(m, 2, 0x2A), 0x5A);
  EXPECT_EQ(readReg(m, 1, 0x2A), 0x00);
  // Without the start bit 0 nothing runs.
  m.write32(CanSpiMaster::kData, 0x11);
  m.write32(CanSpiMaster::kOperation, 0x2A02 | select(2));
  EXPECT_EQ(m.reg(2, 0x2A), 0x5A);
  // Requested modes take effect; CANSTAT itself cannot be written.
  struct Case {
    std::uint8_t canctrl, canstat;
  } cases[] = {{0x40, 0x40}, {0x08, 0x00}, {0x60, 0x60}, {0x80, 0x80}};
  // The mode is the top three bits, so 0x08 requests mode 0 and CANSTAT reads 0x00 under the mask
  // 0xE0.
  for (const Case& c : cases) {
    writeReg(m, 0, CanSpiMaster::kCanctrl, c.canctrl);
    EXPECT_EQ(readReg(m, 0, CanSpiMaster::kCanstat) & 0xE0, c.canstat) << int{c.canctrl};
  }
  // The last case left the controller at 0x80, so a write that got through would show as 0x00.
  writeReg(m, 0, CanSpiMaster::kCanstat, 0x00);
  EXPECT_EQ(m.reg(0, CanSpiMaster::kCanstat), 0x80);
}

TEST(CanSpiMaster, ResetsByInstructionAndByThePin) {
  CanSpiMaster m;
  for (std::uint32_t n : {0u, 3u}) writeReg(m, n, CanSpiMaster::kCanctrl, 0x40);  // loop-back
  writeReg(m, 0, 0x2A, 7);
  m.write32(CanSpiMaster::kOperation, 0x0B | kSelect0);
  EXPECT_EQ(m.reg(0, CanSpiMaster::kCanstat), 0x80);
  EXPECT_EQ(m.reg(0, 0x2A), 0);
  EXPECT_EQ(m.reg(3, CanSpiMaster::kCanstat), 0x40);  // not selected
  const std::uint32_t op = m.read32(CanSpiMaster::kOperation);
  // The other bits are written back as read; only bit 31 goes up and down again.
  m.write32(CanSpiMaster::kOperation, op | 1u << 31);
  m.write32(CanSpiMaster::kOperation, op);
  EXPECT_EQ(m.reg(3, CanSpiMaster::kCanstat), 0x80);  // the pin is shared
}

TEST(CanSpiMaster, TransmitRequestsAreServedInNormalAndLoopBackModeOnly) {
  CanSpiMaster m;
  std::vector<pcisim::CanSentFrame> sent;
  m.setFrameSink([&](const pcisim::CanSentFrame& f) { sent.push_back(f); });
  struct Case {
    std::uint8_t mode;
    // Served means the request bit clears; delivered means the sink also gets the frame. Mode 0
    // does the first without the second.
    bool served, delivered;
  } cases[] = {{4, false, false}, {3, false, false}, {0, true, false}, {2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mode});
    sent.clear();
    writeReg(m, 1, CanSpiMaster::kCanctrl, static_cast<std::uint8_t>(c.mode << 5));
    // 0x91 and the top three bits of 0xA8 give the upper eleven bits, 0x48D; bit 3 of 0xA8 marks
    // the frame extended, and 0x56 and 0x78 are the low sixteen bits.
    writeReg(m, 1, 0x31, 0x91);  // 0x12345678, extended
    writeReg(m, 1, 0x32, 0xA8);
    writeReg(m, 1, 0x33, 0x56);
    writeReg(m, 1, 0x34, 0x78);
    writeReg(m, 1, 0x35, 0x42);  // remote, 2 bytes
    writeReg(m, 1, 0x36, 0xAB);
    writeReg(m, 1, 0x37, 0xCD);
    writeReg(m, 1, CanSpiMaster::kTxb0ctrl, 0x08);
    EXPECT_EQ(m.reg(1, CanSpiMaster::kTxb0ctrl) & 0x08, c.served ? 0 : 0x08);
    ASSERT_EQ(sent.size(), c.delivered ? 1u : 0u);
    if (c.delivered) {
      EXPECT_EQ(sent[0].controller, 1u);
      EXPECT_EQ(sent[0].identifier, 0x12345678u);
      EXPECT_TRUE(sent[0].extended);
      EXPECT_TRUE(sent[0].remote);
      EXPECT_EQ(sent[0].length, 2);
      EXPECT_EQ(sent[0].data[0], 0xAB);
      EXPECT_EQ(sent[0].data[1], 0xCD);
    }
    // Withdraws a request that modes 4 and 3 left pending, so it cannot carry over into the next
    // case.
    writeReg(m, 1, CanSpiMaster::kTxb0ctrl, 0x00);
  }
}

TEST(CanSpiMaster, KnobsKeepTheMasterBusyOrAControllerInItsMode) {
  CanSpiMaster m;
  // The second knob is a mask with one bit per controller: here controller 2 stays in its mode
  // while controller 1 still follows its request.
  m.setKnobs({false, 1u << 2});
  writeReg(m, 2, CanSpiMaster::kCanctrl, 0x00);
  EXPECT_EQ(m.reg(2, CanSpiMaster::kCanstat), 0x80);
  writeReg(m, 1, CanSpiMaster::kCanctrl, 0x00);
  EXPECT_EQ(m.reg(1, CanSpiMaster::kCanstat), 0x00);
  m.setKnobs({true, 0});
  const std::uint32_t before = m.operations(0);
  m.write32(CanSpiMaster::kOperation, 0x2A01 | kSelect0);
  EXPECT_EQ(m.read32(CanSpiMaster::kOperation) & 1u, 1u);
  EXPECT_EQ(m.operations(0), before);  // nothing reaches the bus
}

}  // namespace
