// The identification memories of sensors, sensor adapters and sub-modules:
// 1-Wire devices named by a text, optionally filled with TEDS bytes in
// checksummed 32-byte pages (a checksum byte, then 31 data bytes, summing
// to 0 modulo 256).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_chips/OneWireSlaves.h"

namespace sim {

// The TEDS manufacturer identifier written into the Basic TEDS of the
// memories built here, the one under which the TEDS code recognises the
// maker's own sensor adapters; the built-in sensor-adapter images and the
// connector block's sensors carry the same.
inline constexpr std::uint32_t kTedsManufacturerId = 83;

// "DS2430[A]", "DS2431", "DS2433" or "DS2406" (any case) at the start of the
// text, optionally with the serial in hexadecimal between parentheses; no
// device for another text.
std::shared_ptr<IfOWDevice> makeOneWireDevice(const std::string& text, const std::vector<std::uint8_t>& data);
std::shared_ptr<IfOWDevice> makeOneWireDeviceWithoutData(const std::string& text);

// The serial of a device description text; none without an even, non-empty run
// of hexadecimal digits between the first "(" and the ")" after it.
std::optional<std::uint64_t> serialOfText(const std::string& text);

// One TEDS page whose checksum also covers the application register. Only
// the bytes given are written (at most 31).
std::shared_ptr<korva_api_sim::ds2430a::Device> makeDS2430A(const std::vector<std::uint8_t>& applicationRegister,
                                                            const std::vector<std::uint8_t>& data,
                                                            std::optional<std::uint64_t> serial = std::nullopt);
// Four TEDS pages of 31 data bytes each; pages without data stay zeroed.
std::shared_ptr<korva_api_sim::ds2431::Device> makeDS2431(const std::vector<std::uint8_t>& data,
                                                          std::optional<std::uint64_t> serial = std::nullopt);

// The built-in 31-byte TEDS image of a sensor adapter; empty when none.
using AdapterImageLookup = std::function<std::vector<std::uint8_t>(const std::string& adapter)>;
// A DS2430A with the application register "01234567" (locked) and the
// adapter's image; none when the adapter has no image.
std::shared_ptr<korva_api_sim::ds2430a::Device> makeAdapterTedsMemory(const std::string& adapter,
                                                                      const AdapterImageLookup& images);

// The 124-byte identification image of a power or signal sub-module (table
// of known modules, matched by name prefix, any case); empty when unknown.
std::vector<std::uint8_t> subModuleImage(const std::string& module, std::uint32_t serial);

}  // namespace sim
