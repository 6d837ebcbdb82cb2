// Reading one entry of a zip archive: the listing archive beside the
// library and the EEPROM images, report packages and templates the library
// takes out of archives. An entry is read in pieces up to the bytes that
// actually decompress; the sizes its headers claim are never trusted for an
// allocation, and no entry may hold more than one fixed bound.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct zip;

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

// An archive opened once for several entries read one after the other
// (opening it reads its directory, which costs more than a small entry);
// each read answers as readArchiveEntry does. Not for several threads at
// once.
class OpenedArchive {
 public:
  explicit OpenedArchive(std::string archive);
  ~OpenedArchive();
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;

  ArchiveRead read(const std::string& entry, EntryMatch match, std::string& bytes,
                   std::uint64_t limit = kArchiveEntryLimit);

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  std::string name_;
  std::unique_ptr<zip, Closer> zip_;
};

}  // namespace korva_archive
