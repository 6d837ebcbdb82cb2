// The STM32 boot-loader model as the host's microcontroller access sees it:
// bytes in, the bytes it queues out, and its memory through Read Memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim_chips/McuStm32.h"

namespace {

using mcu_sim::MCUSTM32;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAck = 0x79;
constexpr std::uint8_t kNack = 0x1F;

// Sends the bytes and takes everything the model queued.
Bytes transfer(MCUSTM32& mcu, const Bytes& sent) {
  // The whole request goes out before the first answer byte is taken, so one call can return the
  // answers to several steps: {0x44, 0xBB, 0xFF, 0xFF, 0x00} comes back as two ACKs.
  for (std::uint8_t b : sent) mcu.writeByte(b);
  Bytes answer;
  while (!mcu.isEmpty()) answer.push_back(mcu.readByte());
  return answer;
}

// The address as the loader expects it, most significant byte first, then the XOR of the four as
// checksum: 0x08000010 becomes 08 00 00 10 18.
Bytes addressBytes(std::uint32_t address) {
  Bytes a{static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
          static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  a.push_back(a[0] ^ a[1] ^ a[2] ^ a[3]);
  return a;
}

// The pin is set before the reset because only a reset looks at it. A failed ASSERT leaves just
// this helper; the calling test would run on.
void bootLoaderMode(MCUSTM32& mcu) {
  mcu.setBootPin(1);
  mcu.reset();
  ASSERT_EQ(transfer(mcu, {0x7F}), Bytes{kAck});
}

// The whole Read Memory exchange: ACK, ACK, then ACK and the data, or NACK.
Bytes readMemory(MCUSTM32& mcu, std::uint32_t address, std::uint8_t countMinusOne) {
  // All three steps are sent whatever the model answers. After a NACK to the address, the count
  // bytes would therefore arrive where a command pair is due.
  Bytes answer = transfer(mcu, {0x11, 0xEE});
  for (std::uint8_t b : transfer(mcu, addressBytes(address))) answer.push_back(b);
  // The count goes out as the number of bytes less one, followed by its complement: 03 FC asks for
  // four bytes.
  for (std::uint8_t b : transfer(mcu, {countMinusOne, static_cast<std::uint8_t>(countMinusOne ^ 0xFF)}))
    answer.push_back(b);
  return answer;
}

// The data a successful read returned; empty when it was refused.
Bytes dataAt(MCUSTM32& mcu, std::uint32_t address, std::uint8_t countMinusOne) {
  const Bytes answer = readMemory(mcu, address, countMinusOne);
  // Index 2 is the answer to the count step, and the data starts right behind it. The size is
  // tested first, since a step that stayed silent leaves fewer than three bytes to index.
  if (answer.size() < 3 || answer[2] != kAck) return {};
  return Bytes(answer.begin() + 3, answer.end());
}

// The whole Write Memory exchange; `checksumFlip` spoils the data checksum.
Bytes writeMemory(MCUSTM32& mcu, std::uint32_t address, const Bytes& data, std::uint8_t checksumFlip = 0) {
  Bytes answer = transfer(mcu, {0x31, 0xCE});
  for (std::uint8_t b : transfer(mcu, addressBytes(address))) answer.push_back(b);
  // Data must hold 1 to 256 bytes: the count byte is the size less one, so an empty vector would
  // wrap to 0xFF and announce 256.
  Bytes block{static_cast<std::uint8_t>(data.size() - 1)};
  block.insert(block.end(), data.begin(), data.end());
  // The checksum covers the count byte as well as the data: for AA BB the block is 01 AA BB and
  // the checksum 0x10.
  std::uint8_t x = 0;
  for (std::uint8_t b : block) x ^= b;
  block.push_back(x ^ checksumFlip);
  for (std::uint8_t b : transfer(mcu, block)) answer.push_back(b);
  return answer;
}

TEST(McuStm32, ANewModelTakesCommandsWithoutSynchronisation) {
  MCUSTM32 mcu(0);
  EXPECT_EQ(transfer(mcu, {0x11, 0xEE}), Bytes{kAck});
}

TEST(McuStm32, TheBootLoaderAnswersNothingBeforeTheSynchronisationByte) {
  MCUSTM32 mcu(0);
  mcu.setBootPin(1);
  EXPECT_TRUE(transfer(mcu, {0x11}).empty()) << "the pin acts at the next reset only";
  mcu.reset();
  // None of these is 0x7F, so not even a well-formed command pair draws an ACK or a NACK.
  EXPECT_TRUE(transfer(mcu, {0x11, 0xEE, 0x00, 0x7E}).empty());
  EXPECT_EQ(transfer(mcu, {0x7F}), Bytes{kAck});
  // A second synchronisation byte opens a command pair, which it spoils.
  EXPECT_EQ(transfer(mcu, {0x7F, 0x80}), Bytes{kNack});
  // 0x7F 0x80 was a valid complement pair, so the NACK was for an unknown command. The loader
  // remains synchronised and takes the next pair without another 0x7F.
  EXPECT_EQ(transfer(mcu, {0x11, 0xEE}), Bytes{kAck});
}

TEST(McuStm32, CommandsOtherThanReadWriteAndMassEraseAreRefused) {
  // The first four pairs carry the right complement and fail for their command. The last is Read
  // Memory with 0xEF where 0xEE is due.
  const Bytes pairs[] = {{0x00, 0xFF}, {0x02, 0xFD}, {0x21, 0xDE}, {0x43, 0xBC}, {0x11, 0xEF}};
  for (const Bytes& pair : pairs) {
    MCUSTM32 mcu(0);
    bootLoaderMode(mcu);
    EXPECT_EQ(transfer(mcu, pair), Bytes{kNack}) << int{pair[0]};
    EXPECT_EQ(transfer(mcu, {0x11, 0xEE}), Bytes{kAck}) << "still idle after " << int{pair[0]};
  }
}

TEST(McuStm32, ReadMemoryAtZeroGivesTheVersionWordBytes) {
  MCUSTM32 mcu(0);
  bootLoaderMode(mcu);
  // One ACK each for the command, the address and the count, then the word's bytes from address 0
  // upwards.
  EXPECT_EQ(readMemory(mcu, 0, 3), (Bytes{kAck, kAck, kAck, 0x03, 0x02, 0x01, 0x00}));
}

TEST(McuStm32, AReadOutsideItsWindowIsRefusedAndTheNextCommandIsTaken) {
  MCUSTM32 mcu(0);
  bootLoaderMode(mcu);
  // The address is acknowledged on its checksum alone; whether a window holds the block is decided
  // when the count arrives, so the NACK comes third.
  EXPECT_EQ(readMemory(mcu, 4, 0), (Bytes{kAck, kAck, kNack}));
  EXPECT_EQ(readMemory(mcu, 0, 0), (Bytes{kAck, kAck, kAck, 0x03}));
  // The block holds bytes past the window's end; the window still ends it.
  EXPECT_EQ(readMemory(mcu, 0, 4), (Bytes{kAck, kAck, kNack}));
}

TEST(McuStm32, ABadChecksumIsRefusedAtEachStep) {
  MCUSTM32 mcu(0);
  Bytes badAddress = addressBytes(0);
  // The fifth byte is the checksum, so the address itself remains 0 and only the check fails.
  badAddress[4] ^= 1;
  EXPECT_EQ(transfer(mcu, {0x11, 0xEE}), Bytes{kAck});
  EXPECT_EQ(transfer(mcu, badAddress), Bytes{kNack});
  EXPECT_EQ(transfer(mcu, {0x11, 0xEE}), Bytes{kAck}) << "back in idle";
  EXPECT_EQ(transfer(mcu, addressBytes(0)), Bytes{kAck});
  // The complement of 0x03 is 0xFC. The refusals before this restart at the command, so the
  // address had to be sent again to reach the count step.
  EXPECT_EQ(transfer(mcu, {0x03, 0xFB}), Bytes{kNack});
}

TEST(McuStm32, TheLargestCountReads256BytesAndAReadPastTheWindowEndIsRefused) {
  MCUSTM32 mcu(1);
  EXPECT_EQ(dataAt(mcu, 0x08000000, 255), Bytes(256, 0xFF));
  // 0x0803FF00 plus 256 is 0x08040000, so this block ends exactly with the flash; starting one
  // byte later runs over by one.
  EXPECT_EQ(dataAt(mcu, 0x0803FF00, 255).size(), 256u);
  EXPECT_EQ(readMemory(mcu, 0x0803FF01, 255), (Bytes{kAck, kAck, kNack}));
  EXPECT_EQ(readMemory(mcu, 0x2001FFFF, 1), (Bytes{kAck, kAck, kNack}));
}

TEST(McuStm32, FlashTakesWritesInBootLoaderModeOnly) {
  MCUSTM32 mcu(0);
  const Bytes data{0x12, 0x34, 0x56, 0x78};
  // In normal mode the write gets the same three ACKs as a real one but changes nothing, so only
  // the read back tells them apart.
  EXPECT_EQ(writeMemory(mcu, 0x08000010, data), (Bytes{kAck, kAck, kAck}));
  EXPECT_EQ(dataAt(mcu, 0x08000010, 3), Bytes(4, 0xFF));

  bootLoaderMode(mcu);
  EXPECT_EQ(writeMemory(mcu, 0x08000010, data), (Bytes{kAck, kAck, kAck}));
  EXPECT_EQ(dataAt(mcu, 0x08000010, 3), data);
}

TEST(McuStm32, TheVersionWordIsWritableInBootLoaderModeOnly) {
  MCUSTM32 mcu(0);
  EXPECT_EQ(writeMemory(mcu, 0, {0xAA, 0xBB}), (Bytes{kAck, kAck, kAck}));
  EXPECT_EQ(dataAt(mcu, 0, 3), (Bytes{0x03, 0x02, 0x01, 0x00}));
  bootLoaderMode(mcu);
  EXPECT_EQ(writeMemory(mcu, 0, {0xAA, 0xBB}), (Bytes{kAck, kAck, kAck}));
  // Two bytes replace the first two of the word; 01 00 stay as they were.
  EXPECT_EQ(dataAt(mcu, 0, 3), (Bytes{0xAA, 0xBB, 0x01, 0x00}));
}

TEST(McuStm32, SramIsReachedUnderBothAddresses) {
  MCUSTM32 mcu(0);
  // No boot-loader mode is needed here, unlike for flash. The bytes are read back one at a time
  // because 0x1100 and 0x1101 each have an accessor of their own.
  EXPECT_EQ(writeMemory(mcu, 0x20000100, {0x5C, 0x6D}), (Bytes{kAck, kAck, kAck}));
  EXPECT_EQ(dataAt(mcu, 0x1100, 0), Bytes{0x5C});
  EXPECT_EQ(dataAt(mcu, 0x1101, 0), Bytes{0x6D});
}

TEST(McuStm32, AWriteWithABadChecksumIsRefusedAndWritesNothing) {
  MCUSTM32 mcu(0);
  bootLoaderMode(mcu);
  // The right checksum for 03 01 02 03 04 is 0x07; the flip sends 0x06.
  EXPECT_EQ(writeMemory(mcu, 0x20000000, {1, 2, 3, 4}, 0x01), (Bytes{kAck, kAck, kNack}));
  EXPECT_EQ(dataAt(mcu, 0x20000000, 3), Bytes(4, 0));
  EXPECT_EQ(transfer(mcu, {0x11, 0xEE}), Bytes{kAck}) << "back in idle";
}

// A write its window cannot take is answered NACK, not acknowledged as if
// it had been done.
TEST(McuStm32, AWriteOutsideItsWindowIsRefusedAndWritesNothing) {
  struct Case {
    std::int32_t variant;
    std::uint32_t address;
    std::size_t bytes;
  };
  // In order: eight bytes into the four-byte version word, seven bytes from 0x8, an address
  // variant 0 does not serve, a block running past 0x705 in variant 1, and the gap between 0x1101
  // and 0x1104.
  const Case cases[] = {{0, 0x0, 8}, {0, 0x8, 7}, {0, 0x200, 4}, {1, 0x704, 4}, {0, 0x1102, 1}};
  for (const Case& c : cases) {
    MCUSTM32 mcu(c.variant);
    bootLoaderMode(mcu);
    // The 4 KiB block at 0x07000000 shows the bytes behind the low addresses even where the low
    // window refuses them. The mask keeps the read inside that block for 0x1102 too, whose result
    // is not compared.
    const Bytes before = dataAt(mcu, 0x07000000 + (c.address & 0xFFF), static_cast<std::uint8_t>(c.bytes - 1));
    EXPECT_EQ(writeMemory(mcu, c.address, Bytes(c.bytes, 0xA5)), (Bytes{kAck, kAck, kNack})) << c.address;
    // Addresses from 0x1000 up do not lie in the 4 KiB block, so the comparison would say nothing
    // about them.
    if (c.address < 0x1000) {
      EXPECT_EQ(dataAt(mcu, 0x07000000 + c.address, static_cast<std::uint8_t>(c.bytes - 1)), before) << c.address;
    }
    EXPECT_EQ(transfer(mcu, {0x11, 0xEE}), Bytes{kAck}) << "back in idle";
  }
}

TEST(McuStm32, TheVariantsServeDifferentWindows) {
  struct Case {
    std::uint32_t address;
    std::uint8_t countMinusOne;
  };
  // The variant-1 windows: SRAM 0x1108..0x11B9 and the 4 KiB block's
  // 0x200..0x705, the whole of it (0x200..0x20B too).
  const Case cases[] = {{0x1108, 0}, {0x1110, 3}, {0x11B9, 0}, {0x1108, 0xB1}, {0x200, 0},
                        {0x200, 11}, {0x20C, 3},  {0x705, 0},  {0x200, 255}};
  for (const Case& c : cases) {
    // Both variants get the same request. The count 0xB1 asks for 178 bytes, which from 0x1108 end
    // exactly at 0x11B9.
    MCUSTM32 v0(0), v1(1);
    EXPECT_EQ(readMemory(v0, c.address, c.countMinusOne), (Bytes{kAck, kAck, kNack})) << c.address;
    EXPECT_EQ(dataAt(v1, c.address, c.countMinusOne).size(), std::size_t{c.countMinusOne} + 1u) << c.address;
  }
  MCUSTM32 v1(1);
  bootLoaderMode(v1);
  // Written under the full address and read through the low window, which shows that both reach
  // the same storage; the SRAM pair below does the same.
  ASSERT_EQ(writeMemory(v1, 0x07000200, {0x42}), (Bytes{kAck, kAck, kAck}));
  EXPECT_EQ(dataAt(v1, 0x200, 0), Bytes{0x42});
  ASSERT_EQ(writeMemory(v1, 0x20000108, {0x24}), (Bytes{kAck, kAck, kAck}));
  EXPECT_EQ(dataAt(v1, 0x1108, 0), Bytes{0x24});
}

TEST(McuStm32, MassEraseFillsTheFlashAlsoInNormalMode) {
  MCUSTM32 mcu(0);
  bootLoaderMode(mcu);
  ASSERT_EQ(writeMemory(mcu, 0x08000000, {0, 1, 2, 3}), (Bytes{kAck, kAck, kAck}));
  mcu.setBootPin(0);
  mcu.reset();
  EXPECT_EQ(transfer(mcu, {0x44, 0xBB}), Bytes{kAck});
  // The checksum is right, FF ^ FE = 01, so it is the erase code that is refused: only FF FF with
  // checksum 00 is shown to erase. The flash contents, which also outlived the reset, must still
  // be there.
  EXPECT_EQ(transfer(mcu, {0xFF, 0xFE, 0x01}), Bytes{kNack});
  EXPECT_EQ(dataAt(mcu, 0x08000000, 3), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(transfer(mcu, {0x44, 0xBB, 0xFF, 0xFF, 0x00}), (Bytes{kAck, kAck}));
  // 0x40000 bytes in steps of 256 make 1024 reads, which cover the whole flash without a gap.
  for (std::uint32_t address = 0x08000000; address < 0x08040000; address += 256)
    ASSERT_EQ(dataAt(mcu, address, 255), Bytes(256, 0xFF)) << address;
}

TEST(McuStm32, TheDescriptionShowsModeFlashAndSmallWindows) {
  MCUSTM32 mcu(0);
  pugi::xml_document doc;
  EXPECT_STREQ(mcu.describe(doc).child("StateInfo").child_value("OperationMode"), "NormalMode");
  bootLoaderMode(mcu);
  // A second document keeps the first description out of the way, so first_child() is the new one.
  // The nodes are only handles into the document, which must outlive them.
  pugi::xml_document booted;
  const pugi::xml_node device = mcu.describe(booted);
  EXPECT_EQ(device, booted.first_child());
  EXPECT_STREQ(device.attribute("PartNumber").value(), "STM32F207");
  const pugi::xml_node mmu = device.child("StateInfo").child("MMU");
  EXPECT_STREQ(device.child("StateInfo").child_value("OperationMode"), "BootLoaderMode");
  EXPECT_STREQ(mmu.child("FlashMemory").attribute("SizeByte").value(), "262144");
  // 262144 bytes of 0xFF: 87381 groups "////" and "/w==" for the last byte.
  const std::string flash = mmu.child_value("FlashMemory");
  // 87381 groups stand for 262143 bytes, one short of the flash size; the padded group carries the
  // last.
  std::string expectedFlash(87381 * 4, '/');
  expectedFlash.append("/w==");
  EXPECT_EQ(flash, expectedFlash);
  std::vector<std::string> bases;
  for (pugi::xml_node accessor : mmu.children("Accessor")) bases.push_back(accessor.attribute("BaseAddress").value());
  // The accessors come from the highest base address down, and base zero is printed without the 0x
  // prefix.
  const std::vector<std::string> expected{"0x00ff1100", "0x00001107", "0x00001106", "0x00001105", "0x00001104",
                                          "0x00001101", "0x00001100", "0x00000008", "0000000000"};
  EXPECT_EQ(bases, expected);
  const pugi::xml_node last = mmu.last_child();
  EXPECT_STREQ(last.attribute("SizeByte").value(), "4");
  EXPECT_STREQ(last.child_value(), "AwIBAA==");  // 03 02 01 00
}

TEST(McuStm32, Variant1DescribesItsExtraWindows) {
  MCUSTM32 mcu(1);
  pugi::xml_document doc;
  const pugi::xml_node mmu = mcu.describe(doc).child("StateInfo").child("MMU");
  int accessors = 0;
  for ([[maybe_unused]] pugi::xml_node accessor : mmu.children("Accessor")) ++accessors;
  // Variant 0 lists nine accessors, so eighteen belong to variant 1 alone.
  EXPECT_EQ(accessors, 27);
  EXPECT_STREQ(mmu.find_child_by_attribute("Accessor", "BaseAddress", "0x0000020c").attribute("SizeByte").value(), "4");
  // Eight base64 characters without padding are six bytes, here all zero.
  EXPECT_STREQ(mmu.find_child_by_attribute("Accessor", "BaseAddress", "0x000011a0").child_value(), "AAAAAAAA");
}

}  // namespace
