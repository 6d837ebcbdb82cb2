// Reading and writing a board's EEPROM image, and the zip archives of its
// files, made and read in memory with libzip.
#include "E2PromMgr.h"

#include <zip.h>

#include <cstring>

#include "ApiLog.h"
#include "ArchiveEntry.h"
#include "E2PromZip.h"
#include "uni/buffer.h"

namespace {

constexpr char kEntryName[] = "E2PromData";
// 1980-01-01 00:00 in MS-DOS form: the zip epoch.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

std::shared_ptr<uni::ManagedBuffer> bufferOf(const void* bytes, std::size_t size, bool terminate) {
  auto buffer = std::make_shared<uni::ManagedBuffer>();
  const std::size_t total = size + (terminate ? 1 : 0);
  if (total == 0 || buffer->allocate(total) != total) return nullptr;
  if (size) std::memcpy(buffer->data(), bytes, size);
  return buffer;
}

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

bool E2PromMgrCommon::readFully(std::size_t offset, std::size_t length, std::shared_ptr<uni::ManagedBuffer>& buffer) {
  buffer = std::make_shared<uni::ManagedBuffer>();
  if (length == 0 || buffer->allocate(length) != length) return false;
  std::size_t count = 0;
  return access_->read(buffer, offset, length, &count) && count == length;
}

bool E2PromMgrCommon::withinStorage(std::size_t offset, std::size_t length) {
  const std::size_t size = access_->isSizeKnown() ? access_->getSize() : 0;
  return size == 0 || (offset <= size && length <= size - offset);
}

bool E2PromMgrCommon::readHeaders() {
  std::shared_ptr<uni::ManagedBuffer> stream;
  if (!readFully(0, kE2PromPrimaryHeaderSize, stream) || !header_.ProcessPrimaryBinStream(stream)) return false;
  if (!header_.HasExtendedHeaders()) return true;
  // Offsets and lengths come from the image: one beyond the storage is
  // refused before a buffer of that length is made (the parser refuses a
  // length beyond the format's own).
  for (std::size_t i = 0;; ++i) {
    auto [offset, length] = header_.GetExtendedHeaderLocation(i);
    if (offset == 0) return true;
    if (length == 0 || !withinStorage(offset, length) || !readFully(offset, length, stream)) return false;
    bool changed = false;
    if (!header_.UpdateExtendedHeaderLength(stream, i, changed)) return false;
    if (changed) {
      std::tie(offset, length) = header_.GetExtendedHeaderLocation(i);
      if (offset == 0 || length == 0 || !withinStorage(offset, length) || !readFully(offset, length, stream))
        return false;
    }
    if (!header_.ProcessExtendedBinStream(stream)) return false;
  }
}

bool E2PromMgrCommon::readE2Prom() {
  rawStreams_.clear();
  xmlStreams_.clear();
  bytesRead_ = 0;
  if (!access_) return false;
  if (!readHeaders()) {
    KORVA_LOG(LogDeveloperDebug, "Error Reading E2Prom Header");
    return false;
  }
  // The file table comes from the storage: an entry beyond it is refused
  // before anything is allocated for it.
  for (std::size_t i = 0; i < header_.GetFileInfoCount(); ++i) {
    const fileinfo_t file = header_.GetFileInfo(i);
    if (!withinStorage(file.offset, file.size)) {
      KORVA_LOG(LogDeveloperDebug, "Error Reading E2Prom Header");
      return false;
    }
  }
  for (std::size_t i = 0; i < header_.GetFileInfoCount(); ++i) {
    const fileinfo_t file = header_.GetFileInfo(i);
    std::shared_ptr<uni::ManagedBuffer> raw;
    if (!readFully(file.offset, file.size, raw)) return false;
    bytesRead_ += file.size;
    rawStreams_.push_back(std::move(raw));
  }
  return true;
}

bool E2PromMgrCommon::unzipRawStreams() {
  xmlStreams_.clear();
  for (const auto& raw : rawStreams_) {
    if (!raw || raw->size() == 0) return false;
    std::string text;
    if (!e2prom_zip::unzipSingleEntry(*raw, text)) return false;
    auto xml = bufferOf(text.data(), text.size(), true);
    if (!xml) return false;
    xmlStreams_.push_back(std::move(xml));
  }
  return true;
}

bool E2PromMgrCommon::zipToRawStreams(std::size_t index) {
  if (index >= xmlStreams_.size()) return false;
  if (index < rawStreams_.size()) rawStreams_[index].reset();
  const auto& xml = xmlStreams_[index];
  if (!xml || xml->size() == 0) return false;
  auto raw = e2prom_zip::zipSingleEntry(xml->chars(), xml->size() - 1);
  if (!raw) return false;
  if (rawStreams_.size() <= index) rawStreams_.resize(index + 1);
  rawStreams_[index] = std::move(raw);
  return true;
}

bool E2PromMgrCommon::zipToRawStreams() {
  for (std::size_t i = 0; i < xmlStreams_.size(); ++i)
    if (!zipToRawStreams(i)) return false;
  return true;
}

bool E2PromMgrCommon::buildHeaderStreams(std::vector<E2PromBinStream>& streams) {
  for (std::size_t i = 0; i < rawStreams_.size(); ++i) {
    if (!rawStreams_[i]) return false;
    header_.SetFileInfo(i, static_cast<std::uint32_t>(rawStreams_[i]->size()));
  }
  if (!access_) return false;
  return header_.BuildBinStreams(streams, access_->getSize());
}

bool E2PromMgrCommon::imageFits() {
  if (!access_ || rawStreams_.empty()) return false;
  E2PromHeader trial = header_;
  std::vector<E2PromBinStream> streams;
  for (std::size_t i = 0; i < rawStreams_.size(); ++i) {
    if (!rawStreams_[i]) return false;
    trial.SetFileInfo(i, static_cast<std::uint32_t>(rawStreams_[i]->size()));
  }
  return trial.BuildBinStreams(streams, access_->getSize());
}

bool E2PromMgrCommon::writeFile(std::size_t file, const std::vector<E2PromBinStream>& streams) {
  if (file >= rawStreams_.size() || !rawStreams_[file]) return false;
  const fileinfo_t info = header_.GetFileInfo(file);
  std::size_t count = 0;
  if (!access_->write(rawStreams_[file], info.offset, info.size, &count) || count != info.size) return false;
  const std::size_t which = file == 0 ? 0 : 1;
  if (which >= streams.size()) return false;
  const E2PromBinStream& stream = streams[which];
  count = 0;
  return access_->write(stream.stream, stream.offset, stream.stream->size(), &count) && count == stream.stream->size();
}

bool E2PromMgrCommon::writeE2PromFile(std::size_t file) {
  std::vector<E2PromBinStream> streams;
  return buildHeaderStreams(streams) && writeFile(file, streams);
}

bool E2PromMgrCommon::writeE2Prom() {
  std::vector<E2PromBinStream> streams;
  if (!buildHeaderStreams(streams)) return false;
  for (std::size_t i = 0; i < header_.GetFileInfoCount(); ++i)
    if (!writeE2PromFile(i)) return false;
  return true;
}

std::string E2PromMgrCommon::getXmlStream(std::size_t index) const {
  if (index >= xmlStreams_.size() || !xmlStreams_[index]) return {};
  const auto& xml = *xmlStreams_[index];
  const char* text = xml.chars();
  return std::string(text, strnlen(text, xml.size()));
}

bool E2PromMgrCommon::setXmlStream(std::size_t index, const std::string& text) {
  if (xmlStreams_.size() <= index) xmlStreams_.resize(index + 1);
  xmlStreams_[index] = bufferOf(text.data(), text.size(), true);
  return xmlStreams_[index] != nullptr;
}

void E2PromMgrCommon::eraseRawStream(std::size_t index) {
  if (index < rawStreams_.size()) rawStreams_[index].reset();
}

void E2PromMgrCommon::eraseXmlStream(std::size_t index) {
  if (index < xmlStreams_.size()) xmlStreams_[index].reset();
}

std::size_t E2PromMgrCommon::getE2PromSize() const {
  return access_ && access_->isSizeKnown() ? access_->getSize() : 0;
}

std::uint8_t E2PromMgrCommon::eraseE2Prom(E2PromKind kind) {
  return access_ ? static_cast<std::uint8_t>(access_->erase(kind)) : 0;
}

bool E2PromMgrBaseE2Prom::init(std::uint32_t board, std::shared_ptr<IfE2PromAccess> access) {
  if (!access) return false;
  access_ = std::move(access);
  rawStreams_.clear();
  xmlStreams_.clear();
  access_->init(board, kE2PromDeviceAddress, kBaseE2PromBusWord, kBaseE2PromSize);
  return true;
}
