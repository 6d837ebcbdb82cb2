// Feeding a chip model byte by byte as the simulated bus does, and reading
// its description back, for the chip models' tests.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>

#include "ApiReturnCode.h"
#include "sim_chips/IfI2CDevice.h"

namespace korva_api_sim::chip_test {

// Bytes as the bus hands them over.
struct Bus {
  IfI2CDevice& chip;
  std::uint32_t start(std::uint8_t byte, bool stop = false) { return chip.writeByte(byte, true, stop); }
  std::uint32_t data(std::uint8_t byte, bool stop = false) { return chip.writeByte(byte, false, stop); }
  // A whole write transaction: address, then the bytes, the last with stop.
  std::uint32_t writeFrame(std::uint8_t address7, std::initializer_list<std::uint8_t> bytes) {
    std::uint32_t result = start(static_cast<std::uint8_t>(address7 << 1));
    std::size_t i = 0;
    for (std::uint8_t b : bytes) {
      const std::uint32_t r = data(b, ++i == bytes.size());
      if (r != ApiSuccess) result = r;
    }
    return result;
  }
  std::uint32_t read(std::uint8_t& out, bool stop = false) { return chip.readByte(&out, false, stop); }
};

// "PartNumber Address", then the expander register groups.
inline std::string describe(IfI2CDevice& chip) {
  pugi::xml_document doc;
  chip.describe(doc);
  std::string text;
  pugi::xml_node device = doc.child("Device");
  text += device.attribute("PartNumber").value();
  text += std::string(" ") + device.attribute("Address").value();
  for (pugi::xml_node group : device.child("MemoryDump").children("RegisterGroup")) {
    text += std::string(" ") + group.attribute("Semantic").value() + ":";
    for (pugi::xml_node reg : group.children("Register")) {
      text += std::string(" ") + reg.attribute("Port").value() + "=" + reg.text().get();
    }
  }
  return text;
}

// The chip's description as text, without indentation.
inline std::string describeRaw(IfI2CDevice& chip) {
  pugi::xml_document doc;
  chip.describe(doc);
  struct Writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } writer;
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
  return writer.text;
}

}  // namespace korva_api_sim::chip_test
