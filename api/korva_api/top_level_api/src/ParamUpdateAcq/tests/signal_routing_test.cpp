// The signal-routing updater on a board with simulated registers and a
// recording I2C master: field values, what group and signal updates write,
// the trigger-line drivers and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardAccess.h"
#include "RecordingI2CMaster.h"
#include "SignalRouting.h"
#include "UpdateBoardFixture.h"

namespace {

using Writes = decltype(update_test::RegisterEntries::writes);

class SignalRoutingTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    // The lambda holds its own shared_ptr to the recording master, so the object stays alive for
    // as long as the seam keeps the lambda, even past the fixture's member.
    korva_seams::boardAccess.refill([bus = bus]() -> korva_dispatch::IfBoardAccess& { return *bus; });
  }
  // The routing registers written, without the I2C bus selection (0x50).
  std::vector<std::uint32_t> writtenOffsets() const {
    // The order and any repeats are kept, so a comparison with a literal list also checks the
    // order of the writes and that no register is written twice.
    std::vector<std::uint32_t> out;
    for (const auto& w : registers->writes)
      if (w.first != 0x50) out.push_back(w.first);
    return out;
  }
  BOARD_SIG_ROUTING& routing() { return record().SigRouting; }
  std::shared_ptr<update_test::RecordingI2CMaster> bus = std::make_shared<update_test::RecordingI2CMaster>();
};

// In these rows inversion flips bit 6 (0x40) of the field: 255 gives 0x80 or 0xC0, 16 gives 0xB0
// or 0xF0. Sources 240 and 241 are each other's inverse, so 241 plain has the field of 240
// inverted, 0x6C.
TEST_F(SignalRoutingTest, SelectSourceFieldValues) {
  const struct {
    std::uint32_t source;
    std::uint8_t inverted;
    std::uint32_t expected;
  } cases[] = {
      {240, 0, 0x2C}, {240, 1, 0x6C}, {241, 0, 0x6C}, {241, 1, 0x2C},
      {255, 0, 0x80}, {255, 1, 0xC0}, {16, 0, 0xB0},  {16, 1, 0xF0},
  };
  for (const auto& c : cases) {
    std::uint32_t value = 0;
    ASSERT_EQ(selectSource(0, c.source, 0, c.inverted, 0, 0, 0, 0, &value), 0);
    EXPECT_EQ(value, c.expected) << c.source << " inverted " << int(c.inverted);
  }
  std::uint32_t value = 0;
  EXPECT_EQ(selectSource(0, 28, 0, 0, 0, 0, 0, 0, &value), 100010) << "ExtSync10 has no multiplexer code";
}

TEST_F(SignalRoutingTest, AcquisitionGroupWritesOnlyItsFields) {
  routing().AcqClk = {48, 0, 1};
  routing().AcqStart = {3, 1, 0};
  routing().AcqSync = {255, 0, 0};
  // All bits are preset so that a kept bit would show. The expected word 0x00582300 has none of
  // them, so the group update composes the whole register and does not merge into the old value.
  registers->values[0x78] = 0xFFFFFFFF;
  SignalRoutingRegisterUpdater updater(0);
  ASSERT_EQ(updater.updateGroupRegisters(0x8000), 0);
  EXPECT_EQ(registers->writes, (Writes{{0x78, 0x00582300}}));
  // A network node has only AcqStart and AcqSync.
  identity().setArchetype(18);
  registers->writes.clear();
  // AcqClk was the 0x58 in bits 23..16. It is gone here, although the routing record still holds
  // its source, while the 0x23 in bits 15..8 stays.
  ASSERT_EQ(SignalRoutingRegisterUpdater(0).updateGroupRegisters(0x8000), 0);
  EXPECT_EQ(registers->writes, (Writes{{0x78, 0x00002300}}));
}

TEST_F(SignalRoutingTest, MultiplexerGroupWritesEachRegisterOnceInTableOrder) {
  SignalRoutingRegisterUpdater updater(0);
  EXPECT_EQ(updater.routeTable().size(), 49u);
  ASSERT_EQ(updater.updateGroupRegisters(0x4000), 0);
  // The list is in the order of the route table, not by address: 0x48 and 0x4C come before 0x38.
  // The exact comparison fails on a reordered, missing or doubled write.
  EXPECT_EQ(writtenOffsets(), (std::vector<std::uint32_t>{0x30, 0x34, 0x48, 0x4C, 0x38, 0x3C, 0x40, 0x44, 0xD8, 0xDC}));
  // Generation 2 controllers: 0x3C with SYNC_OUT5 and SYNC_OUT7 only.
  identity().setArchetype(14);
  routing().SyncOut[5] = {240, 0, 0};
  routing().SyncOut[7] = {241, 0, 0};
  // The preset ones must vanish from the two bytes without a route. SYNC_OUT5 from 240 gives 0x2C
  // in bits 15..8 and SYNC_OUT7 from 241 gives 0x6C in bits 31..24, together 0x6C002C00.
  registers->values[0x3C] = 0xFFFFFFFF;
  registers->writes.clear();
  // The table depends on the archetype, so a new updater is built after each change of it; the
  // first one had 49 routes, this one has 27.
  SignalRoutingRegisterUpdater gen2(0);
  EXPECT_EQ(gen2.routeTable().size(), 27u);
  ASSERT_EQ(gen2.updateGroupRegisters(0x4000), 0);
  EXPECT_EQ(registers->values[0x3C], 0x6C002C00u);
  // The comma expression sets the archetype first and then yields board number 0, so the
  // constructor already finds the board changed.
  EXPECT_EQ(SignalRoutingRegisterUpdater((identity().setArchetype(13), 0)).routeTable().size(), 19u);
}

TEST_F(SignalRoutingTest, TriggerLineDriversFollowTheDisabledLines) {
  routing().Trig[0].Source = 255;
  routing().Trig[7].Source = 255;
  SignalRoutingRegisterUpdater updater(0);
  ASSERT_EQ(updater.updateTriggerMux(), 0);
  EXPECT_EQ(bus->bytes, (std::vector<std::uint8_t>{0x78, 0x01, 0x81}));
  const struct {
    const char* name;
    std::uint32_t version;
    bool written;
  } cases[] = {{"KORVA-5212-DACC-x", 31, false}, {"korva-5212-dacc", 32, true}};
  // The rows differ in base version as well as in the spelling of the name: at 31 the bus must
  // stay silent, at 32 the lower-case name must still lead to a write.
  for (const auto& c : cases) {
    identity().setNames("display", c.name);
    record().TypeInfo.BaseVersion = c.version;
    bus->bytes.clear();
    ASSERT_EQ(SignalRoutingRegisterUpdater(0).updateTriggerMux(), 0);
    EXPECT_EQ(!bus->bytes.empty(), c.written) << c.name << " " << c.version;
  }
}

TEST_F(SignalRoutingTest, SingleSignalUpdates) {
  // TRIG2 keeps the other bytes of 0x30 and rewrites the drivers.
  registers->values[0x30] = 0x11223344;
  // Source 5 becomes 0xA5 in bits 23..16, so 0x11223344 turns into 0x11A53344 and the other three
  // lines keep their routing.
  routing().Trig[2] = {5, 0, 0};
  ASSERT_EQ(SignalRoutingRegisterUpdater(0).updateRegisters(0x02), 0);
  EXPECT_EQ(registers->values[0x30], 0x11A53344u);
  EXPECT_EQ(bus->bytes.size(), 3u);
  // A source without multiplexer code leaves the register as it was.
  routing().Trig[2] = {28, 0, 0};
  registers->writes.clear();
  EXPECT_EQ(SignalRoutingRegisterUpdater(0).updateRegisters(0x02), 100010);
  EXPECT_TRUE(registers->writes.empty());
  // IRIG_IO from PPS: the field is masked to bits 0..5.
  routing().IrigIO = {23, 0, 0};
  // The low six bits start at zero and bit 6 is set. The update puts 0x37 into bits 5..0 and keeps
  // the rest, so 0x40 becomes 0x77; a write of the whole byte would lose bit 6.
  registers->values[0xE0] = 0xFFFFFF40;
  registers->values[0x40B0] = 0;
  ASSERT_EQ(SignalRoutingRegisterUpdater(0).updateRegisters(0x35), 0);
  EXPECT_EQ(registers->values[0xE0], 0xFFFFFF77u);
  EXPECT_EQ(registers->values[0x40B0], 1u);
  // Internal signal 0: select word and DivHigh word.
  routing().IntSig[0] = {17, 1, 0, 0x123456, 0x1000, 0, 0};
  ASSERT_EQ(SignalRoutingRegisterUpdater(0).updateRegisters(0xC1), 0);
  EXPECT_EQ(registers->values[0x20], 0xD1123456u);
  EXPECT_EQ(registers->values[0x28], 0x01001000u);
}

TEST_F(SignalRoutingTest, FrequencyOutputCounters) {
  BOARD_FREQ_OUT_PROP f;
  f.Divider = 1;
  f.ContinuousOutput = 0;
  // The odd start value shows that a result of 0 was really stored and not just left over.
  std::uint32_t value = 99;
  ASSERT_EQ(freqOutCounterValue(0, 0x3A0, 0xD2, &f, &value), 0);
  EXPECT_EQ(value, 0u);
  // The same record gives 0 for 0x3A0 and 4 for 0x3BC, so the value depends on the counter's
  // register and not on the divider alone. An offset such as 0x390 is refused with 100010.
  ASSERT_EQ(freqOutCounterValue(0, 0x3BC, 0xD2, &f, &value), 0);
  EXPECT_EQ(value, 4u);
  EXPECT_EQ(freqOutCounterValue(0, 0x390, 0xD2, &f, &value), 100010);
}

TEST_F(SignalRoutingTest, ChassisControllerClockSelect) {
  identity().setArchetype(13);
  record().AcqProp.ClockSelect = 2;
  registers->values[0x44] = 0x100;
  ASSERT_EQ(SignalRoutingRegisterUpdater(0).updateBoardTypeSpecific(), 0);
  EXPECT_EQ(registers->values[0x44], 0x200u);
  // The new value depends on what 0x44 holds, so a failed read has to end the update before any
  // write.
  registers->failReads = {0x44};
  registers->writes.clear();
  EXPECT_EQ(SignalRoutingRegisterUpdater(0).updateBoardTypeSpecific(), 100010);
  EXPECT_TRUE(registers->writes.empty());
  registers->failReads.clear();
  record().AcqProp.ClockSelect = 7;
  EXPECT_EQ(SignalRoutingRegisterUpdater(0).updateBoardTypeSpecific(), 100010);
  // ClockSelect is still 7 here. The result 0 shows that this archetype does not look at it, and
  // the write list, empty since the failed read, covers the refused value as well.
  identity().setArchetype(1);
  EXPECT_EQ(SignalRoutingRegisterUpdater(0).updateBoardTypeSpecific(), 0);
  EXPECT_TRUE(registers->writes.empty());
}

}  // namespace
