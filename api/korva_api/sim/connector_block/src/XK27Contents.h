// The fixed contents of the simulated XK27R connector block: its
// identification record and the TEDS memories of its ten sensors.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva_api_sim::ds2431 {
class Device;
}

namespace korva_api_sim::uart {

// The "EEPROM" element of the variant, serialised without indentation and
// declaration.
std::string identificationText(std::int32_t variant);
// Identifier and text length (little-endian), then the text.
std::vector<std::uint8_t> identificationRecord(std::uint32_t identifier, const std::string& text);
// The TEDS image of sensor 0..9 (IEEE 1451.4 Basic TEDS and IEEE template
// 30), 124 bytes.
std::vector<std::uint8_t> sensorTedsImage(std::int32_t sensor);
// Sensor 0..9: a DS2431 with the serial 0x6B2D00 + sensor and its image in
// four checksummed pages.
std::shared_ptr<ds2431::Device> makeSensor(std::int32_t sensor);

}  // namespace korva_api_sim::uart
