// Reading zip entries in pieces, bounded by the entry limit.
#include "ArchiveEntry.h"

#include <zip.h>

#include <memory>
#include <utility>

#include "ApiLog.h"

namespace korva_archive {
namespace {

// An entry is looked up by name, checked against its claimed size and then decompressed into the
// caller's string under the same limit. The one-shot function opens a temporary archive and
// forwards to its read, so both ways share one set of answers. The caller's string is emptied
// first and again on failure, so partial data never gets out.
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

void logRefusedEntry(const std::string& archive, const std::string& entry, const char* why, std::uint64_t limit) {
  KORVA_LOG(LogOnError, "{} in {} {} more than the {} bytes an archive entry may hold; nothing of it is read", entry,
            archive, why, limit);
}

}  // namespace

ArchiveRead readArchiveEntry(const std::string& archive, const std::string& entry, EntryMatch match, std::string& bytes,
                             std::uint64_t limit) {
  return OpenedArchive(archive).read(entry, match, bytes, limit);
}

void OpenedArchive::Closer::operator()(zip* archive) const { zip_discard(archive); }

// A failed open leaves zip_ null and drops the error code; each later read then answers NoArchive.
OpenedArchive::OpenedArchive(std::string archive) : name_(std::move(archive)) {
  int openError = 0;
  zip_.reset(zip_open(name_.c_str(), ZIP_RDONLY, &openError));
}

OpenedArchive::~OpenedArchive() = default;

ArchiveRead OpenedArchive::read(const std::string& entry, EntryMatch match, std::string& bytes, std::uint64_t limit) {
  bytes.clear();
  if (!zip_) return ArchiveRead::NoArchive;
  const zip_flags_t flags = match == EntryMatch::IgnoringCase ? ZIP_FL_NOCASE : 0;
  const zip_int64_t index = zip_name_locate(zip_.get(), entry.c_str(), flags);
  if (index < 0) return ArchiveRead::Missing;
  const auto at = static_cast<zip_uint64_t>(index);
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A claim equal to the limit passes; an entry without a usable size goes on to the counted loop.
  if (zip_stat_index(zip_.get(), at, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size > limit) {
    logRefusedEntry(name_, entry, "claims", limit);
    return ArchiveRead::TooLarge;
  }
  std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(zip_.get(), at, 0));
  if (!file) return ArchiveRead::Unreadable;
  // The claim may be false either way: the pieces stop at the limit.
  char piece[65536];
  zip_int64_t read = 0;
  while ((read = zip_fread(file.get(), piece, sizeof piece)) > 0) {
    // Checked before appending, so bytes never outgrows the limit: with limit 1000, a first piece
    // of 5000 gives 0 + 5000 > 1000 and is refused.
    if (bytes.size() + static_cast<std::uint64_t>(read) > limit) {
      bytes = std::string();
      logRefusedEntry(name_, entry, "decompresses to", limit);
      return ArchiveRead::TooLarge;
    }
    bytes.append(piece, static_cast<std::size_t>(read));
  }
  // Zero ends the entry normally; a negative count is a decompression error, possibly after some
  // pieces were appended.
  if (read < 0) {
    bytes = std::string();
    return ArchiveRead::Unreadable;
  }
  return ArchiveRead::Read;
}

}  // namespace korva_archive
