// The requests of the enclosure bridge filter driver: device-control codes
// 0x80002002 + 4n (METHOD_OUT_DIRECT; every byte in and out travels in the
// output buffer) and the image transfer record.
#pragma once
#include <cstdint>

#include "plat/device_io.h"

namespace plat {

inline constexpr DWORD kBridgeFilterDeviceType = 0x8000;
// Request n = 0..9 of the filter.
constexpr DWORD bridgeFilterRequest(DWORD n) {
  return CTL_CODE(kBridgeFilterDeviceType, 0x800 + n, METHOD_OUT_DIRECT, FILE_ANY_ACCESS);
}
inline constexpr DWORD IOCTL_BRIDGE_READ_CONFIG = bridgeFilterRequest(0);
inline constexpr DWORD IOCTL_BRIDGE_WRITE_CONFIG = bridgeFilterRequest(1);
inline constexpr DWORD IOCTL_BRIDGE_READ_ALL_WORDS = bridgeFilterRequest(2);
inline constexpr DWORD IOCTL_BRIDGE_READ_WORD = bridgeFilterRequest(3);
inline constexpr DWORD IOCTL_BRIDGE_WRITE_ALL_WORDS = bridgeFilterRequest(4);
inline constexpr DWORD IOCTL_BRIDGE_WRITE_WORD = bridgeFilterRequest(5);
inline constexpr DWORD IOCTL_BRIDGE_SET_EEPROM_MODE = bridgeFilterRequest(6);
inline constexpr DWORD IOCTL_BRIDGE_READ_IMAGE = bridgeFilterRequest(7);
inline constexpr DWORD IOCTL_BRIDGE_WRITE_IMAGE = bridgeFilterRequest(8);
inline constexpr DWORD IOCTL_BRIDGE_GET_IDS = bridgeFilterRequest(9);

inline constexpr DWORD ERROR_SEM_TIMEOUT = 121;  // STATUS_IO_TIMEOUT

inline constexpr std::uint32_t kBridgeEepromWords = 128;
inline constexpr std::uint32_t kBridgeEepromConfigOffset = 0x70;
inline constexpr std::uint32_t kBridgeBusNumbersOffset = 0x18;

// Image transfer record of the two image requests.
struct BridgeImageRecord {
  std::uint32_t failed;
  std::uint16_t words[kBridgeEepromWords];
  std::int32_t secondaryBus;
};
static_assert(sizeof(BridgeImageRecord) == 264);

}  // namespace plat
