// A whole board EEPROM image in memory: the header, the file table and the
// zip archive of each XML document, laid out in a storage as the board's
// write lays it out (the header codec and the zip archives beside it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace e2prom_image {

// The storage bytes of an image of `documents` (one for version 1, two for
// version 2: base and self-calibration); bytes the image does not cover
// read 0xFF, as an erased memory does. False (with `error`) for a version
// and document count that do not go together, a document that does not
// zip, or an image that does not fit the storage; `storage` is then left
// alone.
bool encode(const std::vector<std::string>& documents, std::uint8_t version, const std::string& serial,
            std::size_t storageSize, std::vector<std::uint8_t>& storage, std::string& error);

// The documents of an image, in file order; false (with `error`) when the
// header or a file does not read.
bool decode(const std::vector<std::uint8_t>& storage, std::vector<std::string>& documents, std::string& error);

}  // namespace e2prom_image
