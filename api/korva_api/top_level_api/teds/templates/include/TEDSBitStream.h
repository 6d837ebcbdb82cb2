// The bit stream of an IEEE 1451.4 TEDS: fields of any width packed one
// after the other, least significant bit first, without regard to byte
// boundaries (stream bit n is bit n mod 8 of byte n div 8). A stream either
// reads from borrowed bytes or writes into a zero-filled buffer of its own.
// Beside it stand the text codecs of the TEDS character fields: 5-bit
// characters, 7-bit ASCII and 16-bit UTF-16 code units.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TEDSBitStream {
 public:
  // Reading form: borrows `size` bytes at `data` for the stream's lifetime.
  TEDSBitStream(const std::uint8_t* data, std::uint64_t size);
  // Writing form: owns `capacity` zero bytes. A capacity of 0 (or a failed
  // allocation) leaves a stream without buffer that accepts no bits.
  explicit TEDSBitStream(std::uint64_t capacity);
  ~TEDSBitStream();
  TEDSBitStream(const TEDSBitStream&) = delete;
  TEDSBitStream& operator=(const TEDSBitStream&) = delete;

  // The next `bitCount` bits, the first taken as bit 0 of the result. Bits
  // past the end read as 0; bits of a field wider than 64 beyond bit 63 are
  // taken and dropped.
  std::uint64_t read(unsigned bitCount);
  unsigned readBit();
  // True while bits are left.
  bool hasMore() const { return cursor_ < size_; }
  // Bits left behind the cursor.
  std::uint64_t remainingBits() const { return hasMore() ? (size_ - cursor_) * 8 - bitIndex_ : 0; }

  // Stores the low `bitCount` bits of `value`, least significant first.
  // False when the buffer runs out or the stream does not own it; the bits
  // stored before stay.
  bool write(unsigned bitCount, std::uint64_t value);
  bool writeBit(unsigned bit);
  // True while a writing stream has room for another bit.
  bool hasRoom() const { return owned_ != nullptr && hasMore(); }

  // The buffer: a writing stream's content is [data, end), unwritten bits 0.
  const std::uint8_t* data() const { return data_; }
  const std::uint8_t* end() const { return data_ == nullptr ? nullptr : data_ + size_; }
  std::uint64_t size() const { return size_; }

 private:
  void advance();

  std::unique_ptr<std::uint8_t[]> owned_;
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t cursor_ = 0;  // byte that holds the next bit; size_ once exhausted
  std::uint8_t bitIndex_ = 0;
};

// The 5-bit character code: 0 space, 1..26 "A".."Z", 27 ",", 28 ".", 29 "/",
// 30 "_", 31 "@". Lower-case letters give the codes of their upper case;
// callers keep the low 5 bits.
unsigned toChr5(char c);
// A code above 31 gives code + 64.
char fromChr5(unsigned code);

// Read `count` 5-bit characters, 7-bit characters or 16-bit code units and
// append them to `text` (code units as UTF-8, each unit by itself).
bool readChr5String(TEDSBitStream& stream, std::size_t count, std::string& text);
bool readASCIIString(TEDSBitStream& stream, std::size_t count, std::string& text);
bool readUnicodeString(TEDSBitStream& stream, std::size_t count, std::string& text);

// Write every byte of `text` as one 5-bit or 7-bit character, no length.
// False when the stream could not take every bit.
bool writeChr5String(TEDSBitStream& stream, std::string_view text);
bool writeASCIIString(TEDSBitStream& stream, std::string_view text);
// Writes the number of UTF-16 code units of the UTF-8 `text` in a field of
// `lengthBits` bits, then each unit in 16 bits. Refuses (false, nothing
// written) a text that is not valid UTF-8 and a unit count the length field
// cannot hold; false as well when the stream could not take every bit.
bool writeUnicodeString(TEDSBitStream& stream, unsigned lengthBits, std::string_view text);

namespace teds {
// UTF-8 to UTF-16, characters above U+FFFF as surrogate pairs. False for an
// invalid sequence: a stray or missing continuation byte, an overlong form,
// an encoded surrogate or a code point above U+10FFFF.
bool utf8ToUtf16(std::string_view text, std::u16string& units);
// True when `count` fits a field of `bits` bits.
constexpr bool fitsBits(std::uint64_t count, unsigned bits) { return bits >= 64 || count < (std::uint64_t{1} << bits); }
}  // namespace teds
