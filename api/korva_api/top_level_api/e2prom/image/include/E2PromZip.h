// The zip archives of the EEPROM images, made and read in memory: one
// entry "E2PromData", deflated at level 9, with the zip epoch (1980-01-01
// 00:00) as its time, so one text always gives the same archive bytes.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace uni {
class ManagedBuffer;
}

namespace e2prom_zip {

// The single entry of an archive in memory, as text; false (logged) when
// the archive does not open ("mz_zip_reader_init_mem failed"), does not
// hold exactly one entry or the entry does not decompress.
bool unzipSingleEntry(const uni::ManagedBuffer& raw, std::string& text);

// A new archive of one entry holding `size` bytes; null (logged) on
// failure.
std::shared_ptr<uni::ManagedBuffer> zipSingleEntry(const char* bytes, std::size_t size);

}  // namespace e2prom_zip
