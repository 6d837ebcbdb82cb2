// Fuzzes the enclosure identification image: the bridge EEPROM words as
// read, the record's XML form, and the encoding of what was decoded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <stdexcept>
#include <utility>
#include <vector>

#include "EncIdentData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte says which image size gets its checksum made right, so
  // that most inputs reach the fields behind the check: bit 0 the small
  // image, bit 1 the full one.
  const std::uint8_t fixChecksum = data[0];
  std::vector<std::uint16_t> words(std::max<std::size_t>(size / 2, kImageWords));
  for (std::size_t i = 1; i < size; ++i)
    words[(i - 1) / 2] |= static_cast<std::uint16_t>(data[i] << (8 * ((i - 1) % 2)));
  for (const auto& [bit, bytes] : {std::pair<int, std::uint32_t>{1, kSmallImageBytes}, {2, kImageBytes}}) {
    const std::size_t n = bytes / 2;
    if ((fixChecksum & bit) && n >= 2) words[n - 1] = identificationChecksum(words.data(), n - 1);
  }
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
