// Reading one entry of a zip archive: the listing archive beside the
// library and the EEPROM images, report packages and templates the library
// takes out of archives. An entry is read in pieces up to the bytes that
// actually decompress; the sizes its headers claim are never trusted for an
// allocation, and no entry may hold more than one fixed bound.
#pragma once
#include <cstdint>
#include <string>

namespace korva_archive {

// The most bytes one archive entry may decompress to: 64 MiB. The largest
// entry the library reads, the board listing, is some hundred kilobytes
// (a few megabytes with every board family described); EEPROM images and
// templates are kilobytes. An entry that claims more, or decompresses to
// more, is refused whole: a forged header cannot make the library hold
// gigabytes.
inline constexpr std::uint64_t kArchiveEntryLimit = std::uint64_t{64} << 20;

// How the entry's name is matched against the archive's names.
enum class EntryMatch { Exact, IgnoringCase };

enum class ArchiveRead {
  Read,        // the entry's bytes are in the buffer
  NoArchive,   // the archive cannot be opened
  Missing,     // no entry of that name
  TooLarge,    // the entry claims or decompresses to more than the limit (logged)
  Unreadable,  // the entry's data cannot be decompressed
};

// Reads the entry into bytes, which stay empty unless the answer is Read.
// A refused entry is logged with the entry's and the archive's names.
ArchiveRead readArchiveEntry(const std::string& archive, const std::string& entry, EntryMatch match, std::string& bytes,
                             std::uint64_t limit = kArchiveEntryLimit);

}  // namespace korva_archive
