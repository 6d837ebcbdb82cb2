// The parser of a device's hardware-ID property: UTF-16 text of the form
// PCI\VEN_1172&DEV_0DE4&SUBSYS_...&REV_..., read byte by byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "korva/korva_common.h"

namespace korva {

// True with the vendor and device IDs; false after logging why (the lines
// of a failure, then the property byte by byte).
bool parse_hardware_id(const std::uint8_t* bytes, std::size_t length, std::uint16_t* vendor, std::uint16_t* device,
                       const t_log* log);

}  // namespace korva
