// CRC tables, generated at compile time from the reflected polynomials.
#include "uni/crc.h"

#include <array>

namespace uni {
namespace {

// Computes CRC-16 and CRC-32 incrementally with one table lookup per byte. The tables are built
// during compilation by running all 256 byte values through eight shift-and-xor steps. The range
// functions feed bytes through the single-byte functions and leave the running value in the
// caller's variable, so a message can be passed in consecutive pieces.
template <class T>
constexpr std::array<T, 256> reflectedCrcTable(T polynomial) {
  std::array<T, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    T value = static_cast<T>(i);
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1) ? static_cast<T>((value >> 1) ^ polynomial) : static_cast<T>(value >> 1);
    table[i] = value;
  }
  return table;
}

constexpr auto kCrc16Table = reflectedCrcTable<std::uint16_t>(0xA001);
constexpr auto kCrc32Table = reflectedCrcTable<std::uint32_t>(0xEDB88320u);
static_assert(kCrc16Table[1] == 0xC0C1 && kCrc16Table[255] == 0x4040);
static_assert(kCrc32Table[1] == 0x77073096u && kCrc32Table[255] == 0x2D02EF8Du);

template <class T, class Step>
T updateRange(T& crc, const void* data, std::size_t length, Step step) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i) crc = step(crc, bytes[i]);
  return crc;
}

}  // namespace

std::uint16_t crc16UpdateByte(std::uint16_t crc, std::uint8_t byte) {
  // With crc 0 and byte 1 the index is 1, so the result is 0xC0C1.
  return static_cast<std::uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
}

std::uint32_t crc32UpdateByte(std::uint32_t crc, std::uint8_t byte) {
  // No initial value or final xor is applied here.
  return (crc >> 8) ^ kCrc32Table[(crc ^ byte) & 0xFF];
}

std::uint16_t crc16Update(std::uint16_t& crc, const void* data, std::size_t length) {
  return updateRange(crc, data, length, crc16UpdateByte);
}

std::uint32_t crc32Update(std::uint32_t& crc, const void* data, std::size_t length) {
  return updateRange(crc, data, length, crc32UpdateByte);
}

}  // namespace uni
