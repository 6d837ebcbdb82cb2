// The TEDS bit stream and its character field codecs.
#include "TEDSBitStream.h"

#include <new>

TEDSBitStream::TEDSBitStream(const std::uint8_t* data, std::uint64_t size)
    : data_(data), size_(data == nullptr ? 0 : size) {}

TEDSBitStream::TEDSBitStream(std::uint64_t capacity) {
  if (capacity == 0) {
    return;
  }
  owned_.reset(new (std::nothrow) std::uint8_t[capacity]());
  if (owned_) {
    data_ = owned_.get();
    size_ = capacity;
  }
}

TEDSBitStream::~TEDSBitStream() = default;

void TEDSBitStream::advance() {
  if (bitIndex_ < 7) {
    ++bitIndex_;
  } else {
    bitIndex_ = 0;
    ++cursor_;
  }
}

unsigned TEDSBitStream::readBit() {
  if (!hasMore()) {
    return 0;
  }
  const unsigned bit = (data_[cursor_] >> bitIndex_) & 1U;
  advance();
  return bit;
}

std::uint64_t TEDSBitStream::read(unsigned bitCount) {
  std::uint64_t result = 0;
  unsigned position = 0;
  // Whole bytes at once while the cursor sits on a byte boundary.
  while (bitIndex_ == 0 && hasMore() && bitCount - position >= 8 && position + 8 <= 64) {
    result |= std::uint64_t{data_[cursor_]} << position;
    ++cursor_;
    position += 8;
  }
  for (; position < bitCount; ++position) {
    const std::uint64_t bit = readBit();
    if (position < 64) {
      result |= bit << position;
    }
  }
  return result;
}

bool TEDSBitStream::writeBit(unsigned bit) {
  if (!hasRoom()) {
    return false;
  }
  const auto mask = static_cast<std::uint8_t>(1U << bitIndex_);
  owned_[cursor_] = static_cast<std::uint8_t>((owned_[cursor_] & ~mask) | ((bit & 1U) != 0 ? mask : 0));
  advance();
  return true;
}

bool TEDSBitStream::write(unsigned bitCount, std::uint64_t value) {
  for (unsigned i = 0; i < bitCount; ++i) {
    if (!writeBit(static_cast<unsigned>(value & 1U))) {
      return false;
    }
    value >>= 1;
  }
  return true;
}

unsigned toChr5(char c) {
  switch (c) {
    case ' ':
      return 0;
    case ',':
      return 27;
    case '.':
      return 28;
    case '/':
      return 29;
    case '_':
      return 30;
    case '@':
      return 31;
    default:
      return static_cast<unsigned>(static_cast<unsigned char>(c)) - 64U;
  }
}

char fromChr5(unsigned code) {
  switch (code) {
    case 0:
      return ' ';
    case 27:
      return ',';
    case 28:
      return '.';
    case 29:
      return '/';
    case 30:
      return '_';
    case 31:
      return '@';
    default:
      return static_cast<char>(code + 64U);
  }
}

bool readChr5String(TEDSBitStream& stream, std::size_t count, std::string& text) {
  for (std::size_t i = 0; i < count; ++i) {
    text += fromChr5(static_cast<unsigned>(stream.read(5)));
  }
  return true;
}

bool readASCIIString(TEDSBitStream& stream, std::size_t count, std::string& text) {
  for (std::size_t i = 0; i < count; ++i) {
    text += static_cast<char>(stream.read(7));
  }
  return true;
}

bool readUnicodeString(TEDSBitStream& stream, std::size_t count, std::string& text) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto unit = static_cast<unsigned>(stream.read(16));
    if (unit <= 0x7F) {
      text += static_cast<char>(unit);
    } else if (unit <= 0x7FF) {
      text += static_cast<char>(0xC0 | (unit >> 6));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (unit >> 12));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return true;
}

bool writeChr5String(TEDSBitStream& stream, std::string_view text) {
  bool stored = true;
  for (const char c : text) {
    stored = stream.write(5, toChr5(c) & 0x1FU) && stored;
  }
  return stored;
}

bool writeASCIIString(TEDSBitStream& stream, std::string_view text) {
  bool stored = true;
  for (const char c : text) {
    stored = stream.write(7, static_cast<unsigned char>(c) & 0x7FU) && stored;
  }
  return stored;
}

bool writeUnicodeString(TEDSBitStream& stream, unsigned lengthBits, std::string_view text) {
  std::u16string units;
  if (!teds::utf8ToUtf16(text, units) || !teds::fitsBits(units.size(), lengthBits)) {
    return false;
  }
  bool stored = stream.write(lengthBits, units.size());
  for (const char16_t unit : units) {
    stored = stream.write(16, unit) && stored;
  }
  return stored;
}

namespace teds {

bool utf8ToUtf16(std::string_view text, std::u16string& units) {
  units.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      point = lead & 0x1FU;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      point = lead & 0x0FU;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      point = lead & 0x07U;
      minimum = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      point = (point << 6) | (next & 0x3FU);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    if (point >= 0x10000) {
      point -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (point >> 10));
      units += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      units += static_cast<char16_t>(point);
    }
    i += length;
  }
  return true;
}

}  // namespace teds
