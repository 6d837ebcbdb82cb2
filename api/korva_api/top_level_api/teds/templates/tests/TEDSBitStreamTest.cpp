// The TEDS bit stream: bit order, reads across byte boundaries, writing
// limits and the character field codecs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TEDSBitStream.h"

namespace {

// Copies the whole buffer, not just the bits written so far: bytes not reached yet are included
// and compare as 0.
std::vector<std::uint8_t> contents(const TEDSBitStream& stream) { return {stream.data(), stream.end()}; }

TEST(TEDSBitStream, WritesFieldsLeastSignificantBitFirst) {
  TEDSBitStream stream(2);
  // The low eight bits, 0x23, fill byte 0 and the other six, 0x01, the bottom of byte 1. The 2-bit
  // field then lands on bits 6 and 7, so byte 1 is 0x01 + 0x40 = 0x41.
  EXPECT_TRUE(stream.write(14, 0x0123));
  EXPECT_TRUE(stream.write(2, 1));
  EXPECT_EQ(contents(stream), (std::vector<std::uint8_t>{0x23, 0x41}));
  EXPECT_FALSE(stream.hasRoom());
  EXPECT_FALSE(stream.writeBit(1));
}

TEST(TEDSBitStream, WriteStopsAtTheEndKeepingTheBitsStored) {
  TEDSBitStream stream(1);
  // A field too long for the stream is not rolled back: eight of the twelve bits are stored before
  // the call reports false.
  EXPECT_FALSE(stream.write(12, 0xFFF));
  EXPECT_EQ(contents(stream), (std::vector<std::uint8_t>{0xFF}));
}

TEST(TEDSBitStream, ReadsAcrossByteBoundaries) {
  const std::uint8_t bytes[] = {0xAB, 0xCD};
  TEDSBitStream stream(bytes, sizeof bytes);
  EXPECT_EQ(stream.read(0), 0U);
  EXPECT_EQ(stream.read(4), 0xBU);
  // The upper nibble of the first byte, then the whole second byte.
  EXPECT_EQ(stream.read(12), 0xCDAU);
  EXPECT_FALSE(stream.hasMore());
  // Reading past the end gives 0 and no error, the same as real zero bits, so a caller has to ask
  // hasMore() or remainingBits() to tell them apart.
  EXPECT_EQ(stream.read(8), 0U);
  EXPECT_EQ(stream.readBit(), 0U);
}

TEST(TEDSBitStream, WideReadFromAnOddBitKeepsEveryBit) {
  const std::uint8_t bytes[] = {0x9D, 0x3C, 0xE1, 0x77, 0xA5, 0xF0};
  std::uint64_t whole = 0;
  // Builds the 48 bits with byte 0 lowest, the order in which the stream hands them out, so that
  // shifts of this number give the expected fields.
  for (int i = 5; i >= 0; --i) {
    whole = (whole << 8) | bytes[i];
  }
  TEDSBitStream stream(bytes, sizeof bytes);
  EXPECT_EQ(stream.read(3), whole & 0x7);
  // Bits 3 to 42 touch all six bytes, although 40 bits would fit in five. An accumulator that
  // takes in only five bytes would lose the top three bits.
  EXPECT_EQ(stream.read(40), (whole >> 3) & 0xFFFFFFFFFFULL);
  EXPECT_EQ(stream.read(5), whole >> 43);
  EXPECT_FALSE(stream.hasMore());
}

TEST(TEDSBitStream, WholeByteReadsAndSixtyFourBits) {
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  TEDSBitStream stream(bytes, sizeof bytes);
  EXPECT_EQ(stream.read(64), 0x0807060504030201ULL);
  EXPECT_EQ(stream.remainingBits(), 8U);
  EXPECT_EQ(stream.read(8), 9U);
}

TEST(TEDSBitStream, EmptyStreamsHaveNoBitsAndNoRoom) {
  // A capacity of 0 is valid and gives null pointers, so data() must not be dereferenced without a
  // look at the size.
  TEDSBitStream writer(0);
  EXPECT_EQ(writer.data(), nullptr);
  EXPECT_EQ(writer.end(), nullptr);
  EXPECT_FALSE(writer.write(1, 1));
  EXPECT_FALSE(writer.writeBit(0));
  TEDSBitStream reader(nullptr, 0);
  EXPECT_FALSE(reader.hasMore());
  EXPECT_EQ(reader.read(16), 0U);
}

TEST(TEDSBitStream, ReadingStreamRefusesEveryWrite) {
  const std::uint8_t bytes[] = {0x5A};
  TEDSBitStream stream(bytes, sizeof bytes);
  // Room means room to write: it is false here although eight bits are left to read. The refused
  // writes also leave the read position alone, as the full byte read below shows.
  EXPECT_FALSE(stream.hasRoom());
  EXPECT_FALSE(stream.write(8, 0xFF));
  EXPECT_FALSE(stream.writeBit(1));
  EXPECT_EQ(bytes[0], 0x5A);
  EXPECT_EQ(stream.read(8), 0x5AU);
}

TEST(TEDSBitStream, Chr5CodesFollowTheTable) {
  const std::string table = " ABCDEFGHIJKLMNOPQRSTUVWXYZ,./_@";
  for (unsigned code = 0; code < 32; ++code) {
    EXPECT_EQ(fromChr5(code), table[code]) << code;
    EXPECT_EQ(toChr5(table[code]), code) << code;
  }
  // The code of a lower-case letter is wider than five bits, 33 for 'a', so it is masked before
  // the write. 33 & 0x1F = 1 is the code of 'A', which is why the text comes back in upper case.
  EXPECT_EQ(toChr5('a') & 0x1F, 1U);
  EXPECT_EQ(fromChr5(33), 'a');

  TEDSBitStream writer(1);
  ASSERT_TRUE(writer.write(5, toChr5('a') & 0x1F));
  TEDSBitStream reader(writer.data(), writer.size());
  std::string text;
  EXPECT_TRUE(readChr5String(reader, 1, text));
  EXPECT_EQ(text, "A");
}

TEST(TEDSBitStream, TextFieldsRoundTrip) {
  TEDSBitStream writer(8);
  ASSERT_TRUE(writeChr5String(writer, "AB,Z"));
  ASSERT_TRUE(writeASCIIString(writer, "k7~"));
  TEDSBitStream reader(writer.data(), writer.size());
  std::string chr5;
  std::string ascii;
  // Neither writer stores a length, so the reader must be told the character counts, 4 and 3, and
  // must take the fields in the order they were written. The ASCII field starts right after the 20
  // bits of the first, in the middle of a byte.
  readChr5String(reader, 4, chr5);
  readASCIIString(reader, 3, ascii);
  EXPECT_EQ(chr5, "AB,Z");
  EXPECT_EQ(ascii, "k7~");
}

TEST(TEDSBitStream, UnicodeUnitsReadAsUtf8) {
  const std::uint8_t units[] = {0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20};
  TEDSBitStream stream(units, sizeof units);
  std::string text = ">";
  // The units are 16 bits, low byte first: 0x0041, 0x00E9 and 0x20AC become one, two and three
  // UTF-8 bytes. They are appended, so the '>' already in the text stays.
  EXPECT_TRUE(readUnicodeString(stream, 3, text));
  EXPECT_EQ(text, ">A\xC3\xA9\xE2\x82\xAC");
}

TEST(TEDSBitStream, UnicodeWriteGivesLengthThenUnits) {
  TEDSBitStream stream(5);
  EXPECT_TRUE(writeUnicodeString(stream, 8, "AB"));
  EXPECT_EQ(contents(stream), (std::vector<std::uint8_t>{0x02, 0x41, 0x00, 0x42, 0x00}));

  // U+1F600 becomes the surrogate pair D83D DE00.
  TEDSBitStream wide(5);
  // The length counts 16-bit units, not characters: this single character is stored with length 2,
  // and fills the five bytes just as "AB" does.
  EXPECT_TRUE(writeUnicodeString(wide, 8, "\xF0\x9F\x98\x80"));
  EXPECT_EQ(contents(wide), (std::vector<std::uint8_t>{0x02, 0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(TEDSBitStream, InvalidUtf8IsRefusedWithNothingWritten) {
  const char* const invalid[] = {
      "\xC3",              // missing continuation byte
      "\x80",              // stray continuation byte
      "\xC0\xAF",          // overlong form
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "A\xE2\x82",         // cut sequence after a valid character
  };
  for (const char* text : invalid) {
    TEDSBitStream stream(8);
    EXPECT_FALSE(writeUnicodeString(stream, 8, text)) << text;
    EXPECT_EQ(contents(stream), std::vector<std::uint8_t>(8, 0)) << text;
    // Zero bytes alone would not show that the position stayed at the start. This write landing in
    // byte 0 does, so the whole text has to be checked before the length goes out.
    ASSERT_TRUE(stream.write(8, 0xA5));
    EXPECT_EQ(stream.data()[0], 0xA5);
  }
}

TEST(TEDSBitStream, UnicodeLengthThatDoesNotFitIsRefused) {
  TEDSBitStream stream(8);
  // A 1-bit length can hold at most 1 and "AB" needs 2. The stream itself has room enough, 1 + 32
  // of 64 bits, so it is the length field that causes the refusal.
  EXPECT_FALSE(writeUnicodeString(stream, 1, "AB"));
  EXPECT_EQ(contents(stream), std::vector<std::uint8_t>(8, 0));
}

}  // namespace
