// The low-voltage C-trim, the limit monitor of the 5212 acceleration board
// and the FPGA's shift-register and SPI masters.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "KorvaIoctl.h"
#include "LowVoltageTrims.h"
#include "SerialMasters.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

class TrimsAndMastersTest : public I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    // Eight channels make 0..7 the valid ones; the row for shift channel 8 further down depends on
    // this number.
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 8;
    g_boardProps[0].UpdateState.BoardPresent = 1;
  }
  // The monitor calibration: inputs 0 V and 10000 at codes 0 and 4000 on
  // both inputs of AI5 (unless `table` replaces the voltage table).
  void describeMonitor(const std::string& table = "<ID0>10000</ID0><ID1>0</ID1>") {
    // ID0 of the voltage table pairs with ID0 of both inputs, and ID1 with ID1: 10000 belongs to
    // code 4000 and 0 to code 0. A test that passes its own table changes the voltages and keeps
    // the codes.
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = "<E2PromData><CalMethod><AI_Monitor><Table>" + table +
                             "</Table></AI_Monitor></CalMethod><BaseCal><AI5>"
                             "<MonitorInPos><ID0>4000</ID0><ID1>0</ID1></MonitorInPos>"
                             "<MonitorInNeg><ID0>4000</ID0><ID1>0</ID1></MonitorInNeg></AI5></BaseCal></E2PromData>";
    ASSERT_TRUE(document->load_string(text.c_str()));
    facets(0).setBaseE2PromXML(document, 0);
  }
  // The values written to a BAR1 register, in order.
  std::vector<std::uint32_t> registerWrites(std::uint32_t offset) const {
    std::vector<std::uint32_t> values;
    for (const korva_test::RecordedRequest& r : boards[0]->requests()) {
      // In a recorded write the input holds the BAR at byte 8, the register offset at 12 and the
      // value at 16. Reads and writes to other BARs are passed over.
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 1 && r.input.u32(12) == offset)
        values.push_back(r.input.u32(16));
    }
    return values;
  }
};

// One limit-register write: START with the address byte, the register, bits
// 8..11, bits 0..7 with STOP.
std::string monitorRegister(int reg, int code) {
  // The code is split over two bytes: 400 is 0x190, so register 13 gives "S 42 0D 01 90 P", and
  // 4095 gives 0F FF.
  return fmt::format("S 42 {:02X} {:02X} {:02X} P", reg, code >> 8, code & 0xFF);
}

TEST_F(TrimsAndMastersTest, TrimsMonitorAndMastersDriveTheirHardware) {
  // Counts the refused bytes of the silent monitor. It stands outside the table because the
  // predicate refers to it after the row's function has set it up.
  int refused = 0;
  const struct Case {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"C-trim of 3 steps: nine expander writes, the stored word unchanged",
       [&] {
         // The word goes out low byte first, as 0F 3C 5A after the address and command bytes.
         channelExpanderWord(0, 1) = 0x5A3C0F;
         EXPECT_EQ(KorvaLV_SetCTRIMM(0, 1, 3), ERR_NONE);
         // Only the low byte changes: bit 4 selects (0F to 1F), each step raises and lowers bit 5
         // (3F, then 1F), and the last write clears bit 4 again. That makes 2 + 3 x 2 + 1 = 9
         // writes.
         std::string expected = "S 44 84 0F 3C 5A P S 44 84 1F 3C 5A P";
         for (int i = 0; i < 3; ++i) expected += " S 44 84 3F 3C 5A P S 44 84 1F 3C 5A P";
         expected += " S 44 84 0F 3C 5A P";
         EXPECT_EQ(bus->log(), expected);
         // The trim's own selection, then the select and deselect writes;
         // the steps use the bus selected before.
         EXPECT_EQ(busSelectWrites(), std::vector<std::uint32_t>(3, 0x20000));
         EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{1});
         EXPECT_EQ(channelExpanderWord(0, 1), 0x5A3C0Fu);
       }},
      {"monitor of channel 5: address 0x42, registers 10..15, limits held to 0..4095",
       [&] {
         describeMonitor();
         // Codes = volts x 4000 / 10000: 20000 -> 8000 (held at 4095), -100 ->
         // -40 (held at 0), 1000 -> 400, 5000 -> 2000.
         EXPECT_EQ(SetLimitMonitor(0, 5, 0x4000000, 20000.0f, -100.0f, 5000.0f, 1000.0f), ERR_NONE);
         // The lower limit of each pair is written before the upper one, although the call takes
         // the upper first: -100 goes to register 10 and 20000 to 11, then 1000 to 13 and 5000 to
         // 14. Registers 12 and 15 each get 2. One bus selection serves all six writes.
         EXPECT_EQ(bus->log(), monitorRegister(10, 0) + " " + monitorRegister(11, 4095) + " " + monitorRegister(12, 2) +
                                   " " + monitorRegister(13, 400) + " " + monitorRegister(14, 2000) + " " +
                                   monitorRegister(15, 2));
         EXPECT_EQ(busSelectWrites(), std::vector<std::uint32_t>{0x4000000});
       }},
      {"a silent monitor: 10 attempts of 24 bytes each, then 776",
       [&] {
         describeMonitor();
         // The comma expression counts the byte and then refuses it. Each attempt sends 6
         // registers of 4 bytes, so 10 attempts give 240 bytes and 60 STARTs: a refused byte does
         // not cut the attempt short.
         bus->refuse = [&](const BusByte&) { return ++refused, true; };
         EXPECT_EQ(SetLimitMonitor(0, 5, 0x4000000, 100.0f, 0.0f, 100.0f, 0.0f), ERR_SET_VALUE);
         EXPECT_EQ(refused, 240);
         EXPECT_EQ(bus->starts(), 60);
       }},
      {"equal calibration voltages: nothing written, 100010",
       [&] {
         // Two equal voltages give no slope to turn volts into codes, so the call has to stop
         // before it selects the bus.
         describeMonitor("<ID0>500</ID0><ID1>500</ID1>");
         EXPECT_EQ(SetLimitMonitor(0, 5, 0x4000000, 100.0f, 0.0f, 100.0f, 0.0f), ERR_INTERNAL_ERROR);
         EXPECT_EQ(bus->log(), "");
         EXPECT_TRUE(busSelectWrites().empty());
       }},
      {"no calibration: nothing written, the read's code",
       [&] {
         facets(0).setBaseE2PromXML(nullptr, 0);
         EXPECT_EQ(SetLimitMonitor(0, 5, 0x4000000, 100.0f, 0.0f, 100.0f, 0.0f), ERR_TARGET_UNKNOWN);
         EXPECT_EQ(bus->log(), "");
       }},
      {"shift-register word length 8: bits 16..19 = 7, bit 20 set, the others kept",
       [&] {
         // All ones show which bits are cleared, all zeros which are set, and the mixed value that
         // the kept bits are carried over and not replaced by a constant.
         for (std::uint32_t before : {0xFFFFFFFFu, 0x00000000u, 0x21E5A5A5u}) {
           boards[0]->setReg(1, 0x204, before);
           EXPECT_EQ(ShiftReg_Init(0, 0, 8), ERR_NONE);
           // Kept are bits 0..15, 25..28, 30 and 31. With the length in 16..19, bit 20 set and
           // bits 21..24 and 29 cleared, the checks cover all 32 bits.
           const std::uint32_t kept = 0xFFFFu | 0xFu << 25 | 1u << 30 | 1u << 31;
           const std::uint32_t after = boards[0]->reg(1, 0x204);
           EXPECT_EQ(after & kept, before & kept) << std::hex << before;
           EXPECT_EQ(after >> 16 & 0xF, 7u);
           EXPECT_EQ(after >> 20 & 1, 1u);
           EXPECT_EQ(after & (0xFu << 21 | 1u << 29), 0u);
         }
       }},
      {"a shift-register master stuck busy: 776 after 50 ms, the data word unwritten",
       [&] {
         // Bit 28 reads as busy. Nothing clears it here, so the call waits until its deadline.
         boards[0]->setReg(1, 0x204, 1u << 28);
         EXPECT_EQ(ShiftReg_Write(0, 3, 0x55, false), ERR_SET_VALUE);
         EXPECT_TRUE(registerWrites(0x200).empty());
         // The fixture's clock adds up the sleeps requested, and the range allows for one last
         // polling step.
         EXPECT_GE(clock.sleptMs(), 50u);
         EXPECT_LE(clock.sleptMs(), 51u);
       }},
      {"a shift-register write to channel 3: the data word, then mask 0x8 with the start bit",
       [&] {
         // The start value holds length code 7 and bit 20, and its busy bit is clear, so the write
         // may begin.
         boards[0]->setReg(1, 0x204, 0x00170000);
         EXPECT_EQ(ShiftReg_Write(0, 3, 0x55, true), ERR_NONE);
         // The last argument, true, sets bit 5 of the data word: 0x55 becomes 0x75.
         EXPECT_EQ(registerWrites(0x200), std::vector<std::uint32_t>{0x75});
         // The control word keeps 0x00170000 and adds 1 << 3 for the channel and 1 << 28 to start.
         EXPECT_EQ(registerWrites(0x204), std::vector<std::uint32_t>{0x10170008});
       }},
      {"SPI DAC8568 channel 2 at 0x8000: the command word, then the start value",
       [&] {
         boards[0]->setReg(1, 0x94, 0);
         EXPECT_EQ(SPI_SetDAC8568(0, 2, 0x8000), ERR_NONE);
         // The word is 3 << 24, the channel 2 << 20 and the value 0x8000 << 4, which add up to
         // 0x03280000.
         EXPECT_EQ(registerWrites(0x90), std::vector<std::uint32_t>{0x03280000});
         EXPECT_EQ(registerWrites(0x94), std::vector<std::uint32_t>{1});
         // The recorded writes of the first call are dropped, so the lists below hold only those
         // of the second, which sends the same word but starts with 2 instead of 1.
         boards[0]->clearRequests();
         EXPECT_EQ(SPI_SetDAC8568_STG_I(0, 2, 0x8000), ERR_NONE);
         EXPECT_EQ(registerWrites(0x90), std::vector<std::uint32_t>{0x03280000});
         EXPECT_EQ(registerWrites(0x94), std::vector<std::uint32_t>{2});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    bus->refuse = nullptr;
    boards[0]->clearRequests();
    // The rows compare the list of sleeps or its sum, so the sleeps of earlier rows must not
    // remain.
    clock.sleeps.clear();
    c.check();
  }
}

// Values that would spill into the neighbouring fields, a master that
// stays busy and a control register that cannot be read: nothing written.
TEST_F(TrimsAndMastersTest, OutOfRangeOrBusyMastersWriteNothing) {
  // spiControl is loaded into register 0x94 before the call, where 0x2 reads as busy. failedReads
  // is the number of register reads that are to fail.
  const struct Case {
    const char* name;
    std::function<int()> call;
    std::uint32_t spiControl;
    int failedReads;
    int result;
  } cases[] = {
      {"DAC value above 16 bits", [] { return SPI_SetDAC8568(0, 2, 0x10000); }, 0, 0, ERR_PARAM_INVALID},
      {"DAC channel 16", [] { return SPI_SetDAC8568_STG_V(0, 16, 0x100); }, 0, 0, ERR_PARAM_INVALID},
      {"SPI busy at the deadline", [] { return SPI_SetDAC8568(0, 2, 0x100); }, 0x2, 0, ERR_HARDWARE_ALREADY_IN_USE},
      {"SPI status unreadable", [] { return SPI_SetDAC8568_STG_I(0, 2, 0x100); }, 0, 1000000,
       ERR_HARDWARE_ALREADY_IN_USE},
      {"shift channel 16", [] { return ShiftReg_Write(0, 16, 1, false); }, 0, 0, ERR_PARAM_INVALID},
      {"shift channel -1", [] { return ShiftReg_Write(0, -1, 1, false); }, 0, 0, ERR_PARAM_INVALID},
      {"shift channel the board lacks", [] { return ShiftReg_Write(0, 8, 1, false); }, 0, 0, ERR_NONE},
      {"shift board 129", [] { return ShiftReg_Write(129, 1, 1, false); }, 0, 0, ERR_BOARD_NOT_FOUND},
      {"shift master unreadable counts as busy", [] { return ShiftReg_Write(0, 1, 1, false); }, 0, 1000000,
       ERR_SET_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boards[0]->setReg(1, 0x94, c.spiControl);
    boards[0]->setReg(1, 0x204, 0);
    // A row with 1000000 failing reads does not use them all up, so the rest is removed before the
    // next row.
    boards[0]->clearInjections();
    if (c.failedReads) boards[0]->failNextCalls(KORVA_BAR_GET, c.failedReads);
    // Cleared last, after the registers are prepared, so that the list holds only what the call
    // itself writes.
    boards[0]->clearRequests();
    EXPECT_EQ(c.call(), c.result);
    // The data and control registers of both masters are checked in every row, also for shift
    // channel 8, where the call answers ERR_NONE but still must write nothing.
    for (std::uint32_t offset : {0x90u, 0x94u, 0x200u, 0x204u}) EXPECT_TRUE(registerWrites(offset).empty()) << offset;
  }
  // The last row leaves unused read failures behind; they are removed so that nothing after the
  // loop meets them.
  boards[0]->clearInjections();
}

}  // namespace
}  // namespace i2c_test
