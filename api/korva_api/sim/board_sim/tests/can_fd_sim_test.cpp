// The CAN FD controller model on a bare register file, and the block that
// picks a board's CAN model.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "board_sim/CanControllerBlock.h"
#include "board_sim/KorvaCanFDSim.h"
#include "fake_system.h"

namespace {

class CanFdSimTest : public ::testing::Test {
 protected:
  // The model is attached last, when the register file has been reset and the context already
  // holds its host, system and index.
  void SetUp() override {
    board.bar.reset(0);
    board.host = &system.host;
    board.system = &system;
    board.boardIndex = 0;
    model.attachBoard(board);
  }
  void write(std::uint32_t offset, std::uint32_t value) { board.bar.writeRegister(1, offset, value); }
  // A raw read returns the stored word without the effects an ordinary read has on some registers.
  // The preset 0xBAD would show up if the read did not deliver a value.
  std::uint32_t read(std::uint32_t offset, bool raw = false) {
    std::uint32_t v = 0xBAD;
    EXPECT_TRUE(board.bar.readRegister(1, offset, v, raw));
    return v;
  }
  // Members are destroyed in reverse order, so the model goes before the register file it is
  // attached to, and that before the system.
  sim::testing::FakeSystem system;
  sim::SimBoardContext board;
  sim::KorvaCanFDSim model;
};

TEST_F(CanFdSimTest, CoreResetLoadsTheResetValuesOfThatChannelOnly) {
  EXPECT_EQ(read(0x7000), 0u);
  // Channel cores lie 0x1000 apart, from 0x7000. Writing a word with bit 0 set at offset 4 resets
  // that core alone, so this value has to survive the reset of channel 0 and vanish with that of
  // channel 1.
  write(0x8010, 0x1234);  // channel 1, a register the reset clears
  write(0x7004, 1);
  EXPECT_EQ(read(0x7000), 0xCAFDu);
  EXPECT_EQ(read(0x7004), 0x10u);
  EXPECT_EQ(read(0x7024), 0x1050A185u);
  EXPECT_EQ(read(0x7090), 0xDEADBEEFu);
  EXPECT_EQ(read(0x8000), 0u);
  EXPECT_TRUE(model.ipCoreHasBeenReset(0));
  EXPECT_FALSE(model.ipCoreHasBeenReset(1));

  write(0x8004, 1);
  EXPECT_EQ(read(0x8000), 0xCAFDu);
  EXPECT_EQ(read(0x8010), 0u);
  EXPECT_EQ(read(0x8098), 0u);
  EXPECT_EQ(read(0x9000), 0u);
  EXPECT_TRUE(model.ipCoreHasBeenReset(1));
  EXPECT_FALSE(model.ipCoreHasBeenReset(2));

  write(0x9004, 2);  // bit 0 clear: a plain store
  EXPECT_EQ(read(0x9000), 0u);
  EXPECT_EQ(read(0x9004), 2u);
}

TEST_F(CanFdSimTest, DescribeReportsResetFlagsAndDecodedBitTiming) {
  write(0x7004, 1);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("CANSim");
  // Mask 0x9 selects channels 0 and 3; of these only channel 0 has been reset.
  model.describe(root, 0x9);
  pugi::xml_node ch0 = root.first_child();
  pugi::xml_node ch3 = ch0.next_sibling();
  EXPECT_STREQ(ch0.attribute("SimType").value(), "KORVA-CAN-FD-Sim");
  EXPECT_EQ(ch3.attribute("Channel").as_int(), 3);
  EXPECT_STREQ(ch0.child_value("IPCoreHasBeenReset"), "true");
  EXPECT_STREQ(ch3.child_value("IPCoreHasBeenReset"), "false");
  pugi::xml_node btr = ch0.child("BitTiming");
  EXPECT_EQ(btr.attribute("ipcore_register_btr_val").as_uint(), 0x1050A185u);
  // The values come out of 0x1050A185: the low seven bits are 5, then follow 3 from bit 7, 5 from
  // bit 13 and 10 from bit 19.
  EXPECT_EQ(btr.attribute("prop_seg").as_uint(), 5u);
  EXPECT_EQ(btr.attribute("phase_seg1").as_uint(), 3u);
  EXPECT_EQ(btr.attribute("phase_seg2").as_uint(), 5u);
  EXPECT_EQ(btr.attribute("brp").as_uint(), 10u);
  pugi::xml_node fd = ch0.child("DataSegmentBitTiming");
  EXPECT_EQ(fd.attribute("prop_seg").as_uint(), 3u);
  EXPECT_EQ(fd.attribute("phase_seg1").as_uint(), 3u);
  EXPECT_EQ(fd.attribute("phase_seg2").as_uint(), 3u);
  EXPECT_EQ(fd.attribute("brp").as_uint(), 4u);

  // Bit 4 would be a fifth channel. This model throws for it, where the classic one ignores such
  // bits.
  EXPECT_THROW(model.describe(root, 0x10), std::out_of_range);
}

TEST_F(CanFdSimTest, TransceiverSpiAccess) {
  struct Case {
    const char* what;
    std::uint32_t access;
    // In an access word bit 16 starts the transfer, bits 9 to 15 hold the address, bit 8 marks a
    // write and the low byte is data. 0x00013141 therefore writes 0x41 to 0x18, as 0x31 is 0x18 *
    // 2 + 1. The word reads back without the start bit. Addresses past the 97 bytes of the image
    // read as 0, and without a start bit 0x99 is not stored.
    std::uint32_t readBack;
  } cases[] = {
      {"write 0x41 to 0x18", 0x00013141, 0x00003141},
      {"read address 0", 0x00010000, 0x00000054},
      {"read address 7", 0x00010E00, 0x00000E39},
      {"read address 0x18 after the write", 0x00013000, 0x00003041},
      {"write outside the image", 0x0001C9AA, 0x0000C9AA},
      {"read outside the image", 0x0001C800, 0x0000C800},
      {"no start bit", 0x00003199, 0x00003141},
  };
  // The cases share one transceiver and run in order: the later read of 0x18 depends on the first
  // write.
  for (const auto& c : cases) {
    write(0x6310, c.access);
    EXPECT_EQ(read(0x6310), c.readBack) << c.what;
  }
  EXPECT_EQ(model.transceiver(0).image()[0x18], 0x41);
  EXPECT_EQ(model.transceiver(1).image()[0x18], 0);
  EXPECT_EQ(model.transceiver(0).image().size(), 97u);
}

TEST_F(CanFdSimTest, StatusBitsClearOnReadUnlessTheSpiIsHeld) {
  write(0x630C, 1);
  // The stored word has bit 17 set before and after the ordinary read, yet that read answers 0.
  EXPECT_EQ(read(0x6304, true) & (1u << 17), 1u << 17);
  EXPECT_EQ(read(0x6304), 0u);
  EXPECT_EQ(read(0x6304, true), 1u << 17);

  write(0x6348, 0x3);  // reset of channel 2 leaves 1 in its reset register
  // The count covers reads of these registers on any channel: 0x6304, 0x6348 and 0x6304 again use
  // up the three, and the fourth read answers 0 as usual.
  model.setSimBehaviour(0, {"spi_timeout=3"});
  EXPECT_EQ(read(0x6304), 1u << 17);
  EXPECT_EQ(read(0x6348), 1u);
  EXPECT_EQ(read(0x6304), 1u << 17);
  EXPECT_EQ(read(0x6304), 0u);

  // A disconnect holds the bits with no count to run out, and the unknown key beside it does no
  // harm.
  model.setSimBehaviour(0, {"spi_disconnect=true", "unknown=1"});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(0x6304), 1u << 17);
}

TEST_F(CanFdSimTest, TransceiverInterfaceResetKeepsTheImage) {
  write(0x6330, 0x00013155);  // write 0x55 to address 0x18 of channel 1
  // Fills the eight registers of channel 1 with a marker, so that each one the reset fails to set
  // would show 0x77.
  for (std::uint32_t r = 0x6320; r < 0x6340; r += 4) board.bar.writeRegister(1, r, 0x77, false);
  write(0x6328, 1);
  for (std::uint32_t r = 0x6320; r < 0x6340; r += 4) {
    // After the reset only 0x6324 and 0x6328 hold something other than 0. The 1 in 0x6328 is seen
    // raw only; the ordinary read below gives 0.
    const std::uint32_t expected = r == 0x6324 ? 4 : r == 0x6328 ? 1 : 0;
    EXPECT_EQ(read(r, true), expected) << std::hex << r;
  }
  EXPECT_EQ(read(0x6328), 0u);
  EXPECT_TRUE(model.tcanHasBeenReset(1));
  EXPECT_FALSE(model.tcanHasBeenReset(0));
  EXPECT_EQ(model.transceiver(1).image()[0x18], 0x55);
}

TEST_F(CanFdSimTest, InformationBlockAnswersItsConstants) {
  // Both writes must have no lasting effect on the constants read next.
  write(0x6404, 0);
  write(0x6408, 1);
  EXPECT_EQ(read(0x6400), 0x01040010u);
  EXPECT_EQ(read(0x6404), 0x20555443u);
  EXPECT_EQ(read(0x6408), 0x204E4143u);
  EXPECT_EQ(read(0x640C), 0x00004446u);
  // Channel 2's descriptor, as the library walks it.
  const std::uint32_t entry = read(0x6400 + 0x10 + 4 * 2) & 0xFFFF;
  // The low halves of this word and of the one at 0xC are the register bases of channel 2: its
  // core at 0x9000 and its transceiver at 0x6340.
  EXPECT_EQ(read(0x6400 + entry), 0x20009000u);
  EXPECT_EQ(read(0x6400 + entry + 4), 120000000u);
  EXPECT_EQ(read(0x6400 + entry + 0xC), 0x01006340u);
}

TEST_F(CanFdSimTest, TimeStampLatchesNanosecondsAndIsZeroBeforeTheAcquisition) {
  EXPECT_EQ(read(0x0C08), 0u);
  EXPECT_EQ(read(0x0C00), 0u);                                                                // no time base yet
  // The span is 25001250 ticks of 100 ns. Reading 0x0C00 gives the 2 whole seconds and latches the
  // remaining 500125000 ns for 0x0C08, so the seconds must be read first.
  system.acq.base = sim::IfSimAcquisition::TimeBase{1000, 1000 + 25000000 + 1250, 10000000};  // 2.500125 s
  EXPECT_EQ(read(0x0C00), 2u);
  EXPECT_EQ(read(0x0C00), 2u);
  EXPECT_EQ(read(0x0C08), 500125000u);
  system.acq.base->lastTick += 10000000;
  EXPECT_EQ(read(0x0C08), 500125000u);  // until 0x0C00 is read again
  EXPECT_EQ(read(0x0C00), 3u);
  system.acq.base->tickFrequency = 0;
  // A tick frequency of 0 reads as time 0 here; it does not throw.
  EXPECT_EQ(read(0x0C00), 0u);
}

TEST_F(CanFdSimTest, DetachingFreesTheRegistersForTheNextModel) {
  // With the model detached the same write is a plain store and resets nothing. Otherwise two
  // models would answer on one register file once the next is attached.
  model.detachBoard();
  write(0x7004, 1);
  EXPECT_EQ(read(0x7000), 0u);
  EXPECT_EQ(read(0x6404), 0u);
  sim::KorvaCanFDSim next;
  next.attachBoard(board);
  write(0x7004, 1);
  EXPECT_EQ(read(0x7000), 0xCAFDu);
  EXPECT_TRUE(next.ipCoreHasBeenReset(0));
  EXPECT_FALSE(model.ipCoreHasBeenReset(0));
}

TEST(CanControllerBlock, ModelFollowsTheArchetypeAndIsFreshAfterAPeripheralReset) {
  struct Case {
    std::int32_t archetype;
    // Archetype 18 gets the socket model, 20 the FD model, and 4 neither of the two.
    bool socket, fd;
  } cases[] = {{18, true, false}, {20, false, true}, {4, false, false}};
  for (const auto& c : cases) {
    sim::testing::FakeSystem system;
    system.host.archetypeValue = c.archetype;
    sim::SimBoardContext board;
    board.bar.reset(0);
    board.host = &system.host;
    board.system = &system;
    sim::CanControllerBlock block;
    block.bind(board);
    // Holding on to the first model keeps its address in use, so the comparison after the reset
    // really proves that a new object was made.
    auto first = block.model();
    EXPECT_EQ(dynamic_cast<sim::SocketCanSim*>(first.get()) != nullptr, c.socket) << c.archetype;
    EXPECT_EQ(dynamic_cast<sim::KorvaCanFDSim*>(first.get()) != nullptr, c.fd) << c.archetype;
    block.resetPeripherals();
    EXPECT_NE(block.model(), first);
    if (c.fd) {
      // The old model, still referenced here, no longer answers the
      // registers; the new one does, once.
      board.bar.writeRegister(1, 0x7004, 1);
      auto* fresh = dynamic_cast<sim::KorvaCanFDSim*>(block.model().get());
      EXPECT_TRUE(fresh->ipCoreHasBeenReset(0));
      EXPECT_FALSE(dynamic_cast<sim::KorvaCanFDSim*>(first.get())->ipCoreHasBeenReset(0));
      // The behaviour has to reach the model created by the reset, not the one bound at first.
      block.setSimBehaviour(-1, {"spi_timeout=2"});
      EXPECT_EQ(fresh->spiHoldCount(), 2);
    }
  }
}

}  // namespace
