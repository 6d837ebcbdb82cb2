// The zip archives of the EEPROM image files, made and read in memory with
// libzip.
#include "E2PromZip.h"

#include <zip.h>

#include <cstring>
#include <memory>

#include "ApiLog.h"
#include "ArchiveEntry.h"
#include "uni/buffer.h"

namespace {

constexpr char kEntryName[] = "E2PromData";
// 1980-01-01 00:00 in MS-DOS form: the zip epoch.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

namespace e2prom_zip {

bool unzipSingleEntry(const uni::ManagedBuffer& raw, std::string& text) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(raw.data(), raw.size(), 0, &error);
  zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!opened) {
    if (source) zip_source_free(source);
    KORVA_LOG(LogOnError, "mz_zip_reader_init_mem failed");
    return false;
  }
  std::unique_ptr<zip_t, ArchiveDiscard> archive(opened);
  if (zip_get_num_entries(archive.get(), 0) != 1) {
    KORVA_LOG(LogOnError, "API : DevUnzipEepromXmlFile<> : Failed to get number of files!");
    return false;
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), 0, 0, &stat) != 0) {
    KORVA_LOG(LogOnError, "API : DevUnzipEepromXmlFile<> : Failed to get Zip Item!");
    return false;
  }
  std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) {
    KORVA_LOG(LogOnError, "API : DevUnzipEepromXmlFile<> : Failed to get Zip Item!");
    return false;
  }
  // Read in pieces up to the bytes that decompress, never more than the
  // archive entry limit: the size the entry claims is not trusted.
  text.clear();
  char piece[16384];
  zip_int64_t got = 0;
  while ((got = zip_fread(entry.get(), piece, sizeof piece)) > 0) {
    if (text.size() + static_cast<std::size_t>(got) > korva_archive::kArchiveEntryLimit) {
      KORVA_LOG(LogOnError, "the EEPROM file decompresses to more than {} bytes", korva_archive::kArchiveEntryLimit);
      return false;
    }
    text.append(piece, static_cast<std::size_t>(got));
  }
  if (got < 0) {
    KORVA_LOG(LogOnError, "the EEPROM file does not decompress");
    return false;
  }
  return true;
}

std::shared_ptr<uni::ManagedBuffer> zipSingleEntry(const char* bytes, std::size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (target) zip_source_free(target);
    KORVA_LOG(LogOnError, "mz_zip_writer_init_heap failed");
    return nullptr;
  }
  // The archive is read back from the target after it is closed.
  zip_source_keep(target);
  zip_source_t* data = zip_source_buffer(archive, bytes, size, 0);
  const zip_int64_t index = data ? zip_file_add(archive, kEntryName, data, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0 ||
      zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), kDosTime, kDosDate, 0) != 0) {
    if (data && index < 0) zip_source_free(data);
    zip_discard(archive);
    zip_source_free(target);
    KORVA_LOG(LogOnError, "mz_zip_writer_add_mem failed");
    return nullptr;
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    zip_source_free(target);
    return nullptr;
  }
  std::shared_ptr<uni::ManagedBuffer> result;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size > 0 &&
      zip_source_open(target) == 0) {
    auto buffer = std::make_shared<uni::ManagedBuffer>();
    const auto total = static_cast<std::size_t>(stat.size);
    if (buffer->allocate(total) == total &&
        zip_source_read(target, buffer->data(), stat.size) == static_cast<zip_int64_t>(stat.size))
      result = std::move(buffer);
    zip_source_close(target);
  }
  zip_source_free(target);
  return result;
}

}  // namespace e2prom_zip
