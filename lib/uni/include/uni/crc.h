// Table-driven CRC-16 (reflected 0x8005, as CRC-16/ARC and the 1-Wire CRC)
// and CRC-32 (reflected 0x04C11DB7, as IEEE 802.3 and zip). The caller holds
// the running value and chooses the start value and any final complement:
// the standard CRC-32 starts at 0xFFFFFFFF and complements the result.
#pragma once
#include <cstddef>
#include <cstdint>

namespace uni {

// One byte: the new crc.
std::uint16_t crc16UpdateByte(std::uint16_t crc, std::uint8_t byte);
std::uint32_t crc32UpdateByte(std::uint32_t crc, std::uint8_t byte);

// A range of bytes: updates `crc` in place and returns the new value. An
// empty range leaves it unchanged.
std::uint16_t crc16Update(std::uint16_t& crc, const void* data, std::size_t length);
std::uint32_t crc32Update(std::uint32_t& crc, const void* data, std::size_t length);

}  // namespace uni
