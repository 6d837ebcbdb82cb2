// The DS2482 commands, register codes and status bits both 1-Wire links
// send to their bridge (the on-board one and the connector block's).
#pragma once
#include <cstdint>

namespace teds::ds2482 {

inline constexpr std::uint8_t kReadByte = 0x96;
inline constexpr std::uint8_t kWriteByte = 0xA5;
inline constexpr std::uint8_t kSingleBit = 0x87;
inline constexpr std::uint8_t kTriplet = 0x78;
inline constexpr std::uint8_t kWriteConfig = 0xD2;
inline constexpr std::uint8_t kChannelSelect = 0xC3;
inline constexpr std::uint8_t kOneWireReset = 0xB4;
inline constexpr std::uint8_t kSetReadPointer = 0xE1;
// Read-pointer codes.
inline constexpr std::uint8_t kStatusRegister = 0xF0;
inline constexpr std::uint8_t kReadDataRegister = 0xE1;
// Status bits.
inline constexpr std::uint8_t kBusy = 0x01;
inline constexpr std::uint8_t kPresence = 0x02;
inline constexpr std::uint8_t kShort = 0x04;
inline constexpr std::uint8_t kSingleBitResult = 0x20;

}  // namespace teds::ds2482
