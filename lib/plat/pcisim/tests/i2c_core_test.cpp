// The I2C core behind the bridge registers: its register protocol, the bus
// selection of 0x50 and the knobs that make a transfer fail as the driver's
// poll budgets expect.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "board_sim/KorvaBoardSim.h"

namespace pcisim {
namespace {

class I2cCoreTest : public testing::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    ASSERT_TRUE(loadBoard());
  }
  I2cCore& core() { return function().board()->i2c(); }
  void setKnobs(const I2cCore::Knobs& knobs) {
    function().withBoard([&](BoardModel* board) { board->i2c().setKnobs(knobs); });
  }
};

TEST_F(I2cCoreTest, TheResumeSequenceSetsPrescaleAndEnablesTheCore) {
  initCore();
  EXPECT_EQ(readCore(0), 0x41);
  EXPECT_EQ(readCore(1), 0x00);
  EXPECT_EQ(readCore(2), 0xC0);
}

TEST_F(I2cCoreTest, AWriteCycleTakesEffectOnlyWhenItEnds) {
  setBar1(0x54, 0x70041);
  EXPECT_EQ(core().coreRegister(I2cCore::kPrescaleLow), 0) << "still in the write cycle";
  setBar1(0x54, 0x00041);
  EXPECT_EQ(core().coreRegister(I2cCore::kPrescaleLow), 0x41);
  // The data register shows the register of the last read cycle, live.
  setBar1(0x54, 0x60000);
  writeCore(0, 0x12);
  EXPECT_EQ(bar1(0x58), 0x12u);
}

TEST_F(I2cCoreTest, ADisabledCoreIgnoresCommands) {
  selectSource(10);
  EXPECT_EQ(command(0x90, 0xA0), 0x00);
  EXPECT_EQ(core().lastCommand(), 0x90) << "the command reached the core";
}

TEST_F(I2cCoreTest, SourceSelectionWritesTheLibrarysBusKey) {
  selectSource(12);
  EXPECT_EQ(bar1(0x50), 0x08000000u);
  sim::KorvaI2CSim& bus = function().board()->registerModel().i2c();
  EXPECT_EQ(bus.busKey(bus.clockSource()), 0x800u) << "the connector bus";
  selectSource(0);
  EXPECT_EQ(bus.busKey(bus.clockSource()), 0u);
}

TEST_F(I2cCoreTest, StatusOfEachByteOperation) {
  initCore();
  selectSource(10);
  struct Step {
    std::uint8_t command, byte, status;
  } steps[] = {
      {0x90, 0xA0, 0x41},  // start + write: busy, done
      {0x10, 0x00, 0x41},  // write
      {0x50, 0x00, 0x01},  // write + stop: bus free
      {0x90, 0xA1, 0x41},  // start + read address
      {0x20, 0x00, 0x41},  // read, acknowledged
      {0x68, 0x00, 0x81},  // read, not acknowledged, stop
      {0x40, 0x00, 0x01},  // a stop alone
  };
  for (const Step& s : steps) EXPECT_EQ(command(s.command, s.byte), s.status) << std::hex << int{s.command};
}

TEST_F(I2cCoreTest, TheNoAcknowledgeKnobKeepsStatusBit7OnWrites) {
  initCore();
  selectSource(10);
  setKnobs({true, false, std::nullopt});
  const std::uint8_t status = command(0x90, 0xA0);
  EXPECT_EQ(status & 0x03, 0x01) << "the transfer ends";
  EXPECT_EQ(status & 0x20, 0) << "no arbitration loss";
  // The driver reads 999 times: the bit never clears.
  for (int i = 0; i < 999; ++i) ASSERT_EQ(bar1(0x58) & 0x80, 0x80u) << i;
}

TEST_F(I2cCoreTest, TheArbitrationKnobLosesEveryByteAndStopsStillEnd) {
  initCore();
  selectSource(10);
  setKnobs({false, true, std::nullopt});
  const std::uint8_t status = command(0x90, 0xA0);
  EXPECT_EQ(status & 0x23, 0x21) << "done, arbitration lost";
  // The recovery's nine stops each end with the transfer done.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(command(0x40), 0x01) << i;
}

TEST_F(I2cCoreTest, TheStuckKnobHoldsTheStatusWhateverIsCommanded) {
  initCore();
  selectSource(10);
  setKnobs({false, false, std::uint8_t{0x40}});
  EXPECT_EQ(command(0x20), 0x40);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(bar1(0x58), 0x40u) << i;
  setKnobs({});
  EXPECT_EQ(command(0x40), 0x01) << "the core moves again without the knob";
}

// The driver initialises the core only at D0 entry, and the library resets
// a board when it opens it: the core's set-up survives the reset, a running
// transfer does not.
TEST_F(I2cCoreTest, ABoardResetEndsTheTransferAndKeepsTheCoresSetUp) {
  initCore();
  selectSource(10);
  EXPECT_EQ(command(0x90, 0xA0), 0x41) << "a start leaves the bus busy";
  setBar1(0x08, 0x1111);
  EXPECT_EQ(core().coreRegister(I2cCore::kControl), 0xC0);
  EXPECT_EQ(core().coreRegister(I2cCore::kPrescaleLow), 0x41);
  EXPECT_EQ(core().status(), 0) << "no transfer, nothing latched";
  EXPECT_EQ(bar1(0x50), 0x8000u << 10) << "the clock source stays selected";
  EXPECT_EQ(command(0x90, 0xA0), 0x41) << "the next transfer starts without a new set-up";
  EXPECT_EQ(command(0x40), 0x01);
}

}  // namespace
}  // namespace pcisim
