// Fuzzes the enclosure identification image: the bridge EEPROM words as
// read, the record's XML form, and the encoding of what was decoded.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <stdexcept>
#include <vector>

#include "EncIdentData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint16_t> words((size + 1) / 2);
  for (std::size_t i = 0; i < size; ++i) words[i / 2] |= static_cast<std::uint16_t>(data[i] << (8 * (i % 2)));
  EncIdentData record{};
  decodeBridgeEEPROM(words.data(), words.size(), &record);
  pugi::xml_document document;
  buildEncIdentData(document, record);
  std::vector<std::uint8_t> buffer(512);
  try {
    encodeBridgeEEPROM(record, buffer.data(), buffer.size());
  } catch (const std::out_of_range&) {
    // an option value wider than its field is refused by the encoder
  }
  return 0;
}
