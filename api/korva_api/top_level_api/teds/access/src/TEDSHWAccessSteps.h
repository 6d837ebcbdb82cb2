// What the identification, reading and writing of the TEDS chips share
// inside the TEDS hardware access.
#pragma once
#include <cstdint>
#include <vector>

#include "TEDSData.h"
#include "TedsHWConnection.h"

namespace teds {

inline constexpr char kEepromRegion[] = "EEPROM";
inline constexpr char kApplicationRegisterRegion[] = "APPLICATIONREGISTER";
// Active and strong pull-up at standard speed, the high nibble the
// complement of the low one.
inline constexpr std::uint8_t kBridgeConfig = 0xA5;

// The sum of the bytes (a TEDS page's bytes sum to 0 modulo 256).
std::uint32_t byteSum(const rompagedata_t& bytes);
// The ROM codes the 1-Wire search finds on the link, in search order.
std::vector<rompagedata_t> searchRomCodes(IfTEDSHWConnection& link);

}  // namespace teds
