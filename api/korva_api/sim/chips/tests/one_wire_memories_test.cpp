// The function layers of the simulated 1-Wire memories and switch: DS2431
// and DS2433 scratchpad writes and copies, the DS2430A's EEPROM and
// application register, the DS2406 status memory and channel access, and
// the load operations of their creators.
#include <gtest/gtest.h>

#include <numeric>

#include "one_wire_line.h"
#include "sim_chips/OneWireSlaves.h"

namespace korva_api_sim {
namespace {

using chip_test::dallasCrc16;
using chip_test::Line;

// Consecutive values make a misplaced or shifted byte visible: bytes(8, 0x31) is 31 to 38.
std::vector<std::uint8_t> bytes(std::size_t count, std::uint8_t first) {
  std::vector<std::uint8_t> v(count);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// The inverted CRC-16 as the chips send it, low byte first.
std::vector<std::uint8_t> sentCrc(const std::vector<std::uint8_t>& covered) {
  // The complement is computed as an int, so the cast is needed to drop the bits above the
  // sixteenth.
  const std::uint16_t crc = static_cast<std::uint16_t>(~dallasCrc16(covered));
  return {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)};
}

// The reset pulse in skipRom ends whatever the chip was doing, so this can follow any unfinished
// exchange. The address goes low byte first: 0x01FF is sent as F0 FF 01.
std::vector<std::uint8_t> readMemory(Line& line, std::uint16_t address, std::size_t count) {
  line.skipRom({0xF0, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)});
  return line.read(count);
}

// --- DS2431 ---------------------------------------------------------------

class Ds2431Test : public ::testing::Test {
 protected:
  // Write Scratchpad at the target, then the bytes; the CRC read back.
  void writeScratchpad(std::uint16_t target, const std::vector<std::uint8_t>& data) {
    // The line is left right behind the data, so a test that filled the scratchpad can go on
    // reading the CRC without a new command.
    line.skipRom({0x0F, static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(target >> 8)});
    line.write(data);
  }
  // Read Scratchpad up to the CRC: TA1, TA2, E/S and the data.
  std::vector<std::uint8_t> readScratchpadHeader() {
    // Three bytes are taken, which puts E/S at index 2. The rest stays unread; the next reset
    // pulse ends the command.
    line.skipRom({0xAA});
    return line.read(3);
  }
  // The target and E/S together are the key the chip compares with its own registers. The byte
  // returned is 0xAA after a copy and the idle line's 0xFF after a refusal.
  std::uint8_t copy(std::uint16_t target, std::uint8_t es) {
    line.skipRom({0x55, static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(target >> 8), es});
    return line.read();
  }
  // The device stands before the line because members are initialised in this order and the line
  // refers to it.
  ds2431::Device device{1};
  Line line{device};
};

TEST_F(Ds2431Test, AFullScratchpadCopiesIntoMemory) {
  const auto data = bytes(8, 0x31);
  writeScratchpad(0x0000, data);
  // The CRC covers the command and both address bytes as well as the data.
  EXPECT_EQ(line.read(2), sentCrc([&] {
              std::vector<std::uint8_t> covered{0x0F, 0x00, 0x00};
              covered.insert(covered.end(), data.begin(), data.end());
              return covered;
            }()));
  line.skipRom({0xAA});
  std::vector<std::uint8_t> image = line.read(11);
  EXPECT_EQ(image, (std::vector<std::uint8_t>{0x00, 0x00, 0x07, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38}));
  // The command byte was sent, not read, but the CRC covers it, so it is put in front of the
  // image.
  image.insert(image.begin(), 0xAA);
  EXPECT_EQ(line.read(2), sentCrc(image));
  EXPECT_EQ(line.read(), 0xFF) << "done after the CRC";

  EXPECT_EQ(copy(0x0000, 0x07), 0xAA);
  EXPECT_EQ(line.read(), 0xAA);
  // 0x87 is the ending offset 7 with the 0x80 flag that a finished copy sets.
  EXPECT_EQ(readScratchpadHeader()[2], 0x87);
  // The ninth byte is still zero: the copy stops at the eight bytes of the scratchpad.
  EXPECT_EQ(readMemory(line, 0, 9), (std::vector<std::uint8_t>{0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0}));
}

TEST_F(Ds2431Test, APartialScratchpadOrAWrongKeyCopiesNothing) {
  writeScratchpad(0x0000, bytes(5, 1));
  EXPECT_EQ(readScratchpadHeader()[2], 0x25) << "ending offset 5, PF set";
  // The key is the one just read, so it matches; the copy is refused because only five of the
  // eight bytes were written.
  EXPECT_EQ(copy(0x0000, 0x25), 0xFF);
  EXPECT_EQ(readMemory(line, 0, 5), std::vector<std::uint8_t>(5, 0));

  writeScratchpad(0x0008, bytes(8, 1));
  EXPECT_EQ(copy(0x0008, 0x06), 0xFF) << "E/S does not match";
  EXPECT_EQ(copy(0x0009, 0x07), 0xFF) << "TA1 does not match";
  EXPECT_EQ(readMemory(line, 8, 1)[0], 0);
  // The two wrong keys did not spoil the scratchpad, so the right one succeeds without writing it
  // again.
  EXPECT_EQ(copy(0x0008, 0x07), 0xAA);
  EXPECT_EQ(readMemory(line, 8, 8), bytes(8, 1));
}

TEST_F(Ds2431Test, AProtectedPageRefusesTheCopy) {
  // Register page: 0x80 protects page 0, 0x84 switches protection on.
  writeScratchpad(0x0080, {0x55, 0, 0, 0, 0x55, 0, 0, 0});
  // The eight bytes land at 0x80 to 0x87, which puts one 0x55 at 0x80 and the other at 0x84. Both
  // take effect with this copy.
  ASSERT_EQ(copy(0x0080, 0x07), 0xAA);
  writeScratchpad(0x0000, bytes(8, 1));
  EXPECT_EQ(copy(0x0000, 0x07), 0xFF);
  writeScratchpad(0x0020, bytes(8, 1));
  // 0x0020 starts the next page, which has no protection byte set, so the same data and offset are
  // accepted there.
  EXPECT_EQ(copy(0x0020, 0x07), 0xAA);
  EXPECT_EQ(readMemory(line, 0x00, 1)[0], 0);
  EXPECT_EQ(readMemory(line, 0x20, 8), bytes(8, 1));
  EXPECT_EQ(readMemory(line, 0x80, 5), (std::vector<std::uint8_t>{0x55, 0, 0, 0, 0x55}));
}

TEST_F(Ds2431Test, ReadMemoryEndsInAllOnes) {
  const auto data = bytes(4, 0xA0);
  EXPECT_EQ(device.loadMemory(data.data(), data.size(), 0x7E), 2u) << "the data area ends at 0x7F";
  EXPECT_EQ(readMemory(line, 0x7E, 2), (std::vector<std::uint8_t>{0xA0, 0xA1}));
  // 0x8F is the last address that answers; the read does not wrap but goes on with 0xFF.
  EXPECT_EQ(readMemory(line, 0x8F, 3), (std::vector<std::uint8_t>{0x00, 0xFF, 0xFF}));
  EXPECT_EQ(readMemory(line, 0x0200, 1)[0], 0xFF) << "beyond the memory";
}

// --- Load operations --------------------------------------------------------

TEST(OneWireLoadTest, LoadsClipAtTheEndAndTakeNothingBeyondIt) {
  const auto data = bytes(40, 1);
  ds2431::Device ds2431(1);
  ds2430a::Device ds2430(1);
  struct Case {
    const char* what;
    std::size_t loaded;
    std::size_t expected;
  } cases[] = {
      {"DS2431 whole", ds2431.loadMemory(data.data(), 40, 0), 40},
      {"DS2431 clipped", ds2431.loadMemory(data.data(), 40, 100), 28},
      {"DS2431 at the end", ds2431.loadMemory(data.data(), 40, 128), 0},
      {"DS2431 beyond", ds2431.loadMemory(data.data(), 40, 200), 0},
      {"DS2430A clipped", ds2430.loadMemory(data.data(), 40, 0), 32},
      {"DS2430A beyond", ds2430.loadMemory(data.data(), 4, 33), 0},
      {"application register clipped", ds2430.loadApplicationRegister(data.data(), 40, 6), 2},
      {"application register beyond", ds2430.loadApplicationRegister(data.data(), 1, 9), 0},
  };
  // The loads already ran, in the order listed, while the table was being filled; the loop only
  // compares. Clipping follows from the end of the area: from 100 only 28 bytes fit below 128.
  for (const Case& c : cases) EXPECT_EQ(c.loaded, c.expected) << c.what;
  Line line{ds2431};
  // The first load reached address 39, so 98 and 99 are untouched, and the clipped load starts
  // with 1 at 100.
  EXPECT_EQ(readMemory(line, 98, 4), (std::vector<std::uint8_t>{0, 0, 1, 2}));
}

// --- DS2433 ---------------------------------------------------------------

class Ds2433Test : public ::testing::Test {
 protected:
  // Unlike its DS2431 counterpart this reads nothing, so the caller takes the 0xAA itself.
  void copy(std::uint16_t target, std::uint8_t es) {
    line.skipRom({0x55, static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(target >> 8), es});
  }
  ds2433::Device device{1};
  Line line{device};
};

TEST_F(Ds2433Test, AFullPageCopiesAndReadsToTheLastByte) {
  const auto data = bytes(32, 0x40);
  line.skipRom({0x0F, 0xE0, 0x01});
  line.write(data);
  // 0x1F is offset 31, the last of the 32 bytes in the scratchpad.
  copy(0x01E0, 0x1F);
  EXPECT_EQ(line.read(), 0xAA);
  // The last byte is 0x40 + 31 = 0x5F, and the address after it reads as 0xFF.
  EXPECT_EQ(readMemory(line, 0x01FF, 2), (std::vector<std::uint8_t>{0x5F, 0xFF}));
  EXPECT_EQ(readMemory(line, 0x01E0, 32), data);
}

TEST_F(Ds2433Test, AnInterruptedWriteCopiesWhatWasWritten) {
  // Three bytes at offsets 5, 6 and 7. The reset pulse of the next command ends the write, and E/S
  // then reads 0x28: the offset has moved on to 8, plus 0x20 for PF.
  line.skipRom({0x0F, 0x05, 0x00, 0x71, 0x72, 0x73});
  line.skipRom({0xAA});
  EXPECT_EQ(line.read(3), (std::vector<std::uint8_t>{0x05, 0x00, 0x28})) << "PF set by the reset pulse";
  EXPECT_EQ(line.read(4), (std::vector<std::uint8_t>{0x71, 0x72, 0x73, 0x00}));
  // With PF set the copy still goes through, where the DS2431 refuses a partial scratchpad.
  copy(0x0005, 0x28);
  EXPECT_EQ(line.read(), 0xAA);
  EXPECT_EQ(readMemory(line, 0x0004, 5), (std::vector<std::uint8_t>{0, 0x71, 0x72, 0x73, 0}));
  // A new Write Scratchpad clears AA and PF; the reset pulse that ends it
  // before any data byte marks it interrupted again.
  line.skipRom({0x0F, 0x00, 0x00});
  line.skipRom({0xAA});
  // Offset 0 with PF alone; the 0x80 flag of the copy before is gone.
  EXPECT_EQ(line.read(3)[2], 0x20);
}

// --- DS2430A --------------------------------------------------------------

TEST(Ds2430aTest, StatusAndTheLockedApplicationRegister) {
  ds2430a::Device device(1);
  Line line{device};
  line.skipRom({0x66, 0x00});
  EXPECT_EQ(line.read(2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
  const auto reg = bytes(8, 0x30);
  device.loadApplicationRegister(reg.data(), reg.size(), 0);
  device.lockApplicationRegister();
  line.skipRom({0x66, 0x00});
  // Locking changes the first status byte from 0xFF to 0xFC.
  EXPECT_EQ(line.read(), 0xFC);
  line.skipRom({0xC3, 0x06});
  EXPECT_EQ(line.read(3), (std::vector<std::uint8_t>{0x36, 0x37, 0x30})) << "wraps within 8 bytes";
  // Locked: Copy and Lock stays silent and refuses its key.
  line.skipRom({0x5A});
  // Written directly to the device, since Line expects success for every byte it writes.
  EXPECT_EQ(device.writeByte(0xA5), ApiFailed);
}

TEST(Ds2430aTest, CopyAndLockFixesTheApplicationRegister) {
  ds2430a::Device device(1);
  Line line{device};
  line.skipRom({0x99, 0x00});
  line.write(bytes(8, 0x10));
  line.skipRom({0x5A, 0xA5});
  line.skipRom({0x66, 0x00});
  // The same status as after the creator's lock, so both ways end in the same state.
  EXPECT_EQ(line.read(), 0xFC);
  line.skipRom({0x99, 0x00, 0xEE});  // into the application scratchpad only
  line.skipRom({0xC3, 0x00});
  // The read delivers the locked register, not the scratchpad that now starts with 0xEE.
  EXPECT_EQ(line.read(8), bytes(8, 0x10));
}

TEST(Ds2430aTest, TheEepromGoesThroughTheScratchpadAndWraps) {
  ds2430a::Device device(1);
  Line line{device};
  const auto data = bytes(32, 0x80);
  device.loadMemory(data.data(), data.size(), 0);
  line.skipRom({0xF0, 0x00});
  auto image = line.read(33);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 32), data);
  EXPECT_EQ(image[32], 0x80) << "after 32 bytes the read starts over";

  line.skipRom({0x0F, 0x1F, 0x01, 0x02});  // offset 31, then 0
  // 0xA5 is the key that carries out the copy; the two bytes replace 0x9F at offset 31 and 0x80 at
  // offset 0.
  line.skipRom({0x55, 0xA5});
  line.skipRom({0xF0, 0x1F});
  EXPECT_EQ(line.read(2), (std::vector<std::uint8_t>{0x01, 0x02}));
}

// --- DS2406 ---------------------------------------------------------------

TEST(Ds2406Test, WriteStatusSetsTheChannelBitsAndReadsBack) {
  ds2406::Device device(0);
  Line line{device};
  line.skipRom({0x55, 0x07, 0x00, 0x60});
  EXPECT_EQ(line.read(2), sentCrc({0x55, 0x07, 0x00}));
  line.write({0xFF});
  EXPECT_EQ(line.read(), 0x60);
  line.skipRom({0xAA, 0x07, 0x00});
  EXPECT_EQ(line.read(), 0x60);
  // Here the CRC also covers the status byte that was delivered.
  EXPECT_EQ(line.read(2), sentCrc({0xAA, 0x07, 0x00, 0x60}));
  EXPECT_EQ(line.read(), 0xFF);

  // Channel Access delivers the info byte with the bits from the status.
  line.skipRom({0xF5, 0x40, 0xFF});
  // 0x60 has bits 5 and 6 set, and they return as bits 0 and 1 of the info byte. The mask leaves
  // the other bits unchecked.
  EXPECT_EQ(line.read() & 0x03, 0x03);
  std::uint8_t byte = 0xFF;
  // The refused read puts the chip back to waiting for a ROM command, which is why the 0x33 below
  // is taken without a reset pulse.
  EXPECT_EQ(device.readByte(&byte), ApiFailed);
  line.write({0x33});  // a ROM command again
  EXPECT_EQ(line.read(), 0x12);
}

TEST(Ds2406Test, ReadMemoryRunsIntoTheCrc) {
  ds2406::Device device(0);
  Line line{device};
  line.skipRom({0xF0, 0x7E, 0x00});
  EXPECT_EQ(line.read(2), (std::vector<std::uint8_t>{0, 0}));
  // Two bytes reach the end at 0x7F; the CRC follows unasked and covers the command, the address
  // and both zeros.
  EXPECT_EQ(line.read(2), sentCrc({0xF0, 0x7E, 0x00, 0, 0}));
  EXPECT_EQ(line.read(), 0xFF);
  // A target beyond the memory gives the CRC at once.
  line.skipRom({0xF0, 0x80, 0x00});
  EXPECT_EQ(line.read(2), sentCrc({0xF0, 0x80, 0x00}));
  // Channel Access without bit 6 stays silent.
  line.skipRom({0xF5, 0x00, 0xFF});
  line.read();
  // A preset other than 0xFF tells a chip that leaves the byte alone from one that writes 0xFF
  // into it.
  std::uint8_t byte = 0x3C;
  EXPECT_EQ(device.readByte(&byte), ApiSuccess);
  EXPECT_EQ(byte, 0x3C);
}

}  // namespace
}  // namespace korva_api_sim
