// Reading and writing a board's EEPROM image through its storage back end.
#include "E2PromMgr.h"

#include <cstring>

#include "ApiLog.h"
#include "E2PromZip.h"
#include "uni/buffer.h"

namespace {

// Copies the bytes into a buffer of their own, with one byte more when a terminator is asked for:
// a text of 5 bytes gets a buffer of 6. Size 0 gives null without the terminator and a one-byte
// buffer with it.
std::shared_ptr<uni::ManagedBuffer> bufferOf(const void* bytes, std::size_t size, bool terminate) {
  auto buffer = std::make_shared<uni::ManagedBuffer>();
  const std::size_t total = size + (terminate ? 1 : 0);
  if (total == 0 || buffer->allocate(total) != total) return nullptr;
  if (size) std::memcpy(buffer->data(), bytes, size);
  return buffer;
}

}  // namespace

// Replaces the caller's buffer before reading, so after a false return its content must not be
// used. A transfer that succeeds but delivers fewer bytes than asked for counts as a failure, and
// so does a length of 0.
bool E2PromMgrCommon::readFully(std::size_t offset, std::size_t length, std::shared_ptr<uni::ManagedBuffer>& buffer) {
  buffer = std::make_shared<uni::ManagedBuffer>();
  if (length == 0 || buffer->allocate(length) != length) return false;
  std::size_t count = 0;
  return access_->read(buffer, offset, length, &count) && count == length;
}

// An unknown or zero storage size lets every range pass. The length is compared with what is left
// after the offset because offset + length could wrap around: with size 256 and offset 250, length
// 6 passes and 7 does not.
bool E2PromMgrCommon::withinStorage(std::size_t offset, std::size_t length) {
  const std::size_t size = access_->isSizeKnown() ? access_->getSize() : 0;
  return size == 0 || (offset <= size && length <= size - offset);
}

bool E2PromMgrCommon::readHeaders() {
  std::shared_ptr<uni::ManagedBuffer> stream;
  // The primary header has to be processed first, since it tells whether extended headers exist
  // and where the first one lies.
  if (!readFully(0, kE2PromPrimaryHeaderSize, stream) || !header_.ProcessPrimaryBinStream(stream)) return false;
  if (!header_.HasExtendedHeaders()) return true;
  // Offsets and lengths come from the image: one beyond the storage is
  // refused before a buffer of that length is made (the parser refuses a
  // length beyond the format's own).
  for (std::size_t i = 0;; ++i) {
    // The chain has no count; an offset of 0 marks its end, while a length of 0 at a real offset
    // is an error.
    auto [offset, length] = header_.GetExtendedHeaderLocation(i);
    if (offset == 0) return true;
    if (length == 0 || !withinStorage(offset, length) || !readFully(offset, length, stream)) return false;
    bool changed = false;
    if (!header_.UpdateExtendedHeaderLength(stream, i, changed)) return false;
    if (changed) {
      // The first read used the length known so far. Once the header itself has changed it, the
      // location is fetched and checked again and the header is read anew, so that the parser gets
      // a buffer of the final length.
      std::tie(offset, length) = header_.GetExtendedHeaderLocation(i);
      if (offset == 0 || length == 0 || !withinStorage(offset, length) || !readFully(offset, length, stream))
        return false;
    }
    if (!header_.ProcessExtendedBinStream(stream)) return false;
  }
}

bool E2PromMgrCommon::readE2Prom() {
  // Emptied before the first check, so that a failed read cannot leave the streams of an earlier
  // image behind.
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
    // An entry of size 0 also ends here, because readFully refuses it. The files read before the
    // failure stay in rawStreams_, so callers have to go by the return value.
    if (!readFully(file.offset, file.size, raw)) return false;
    bytesRead_ += file.size;
    rawStreams_.push_back(std::move(raw));
  }
  return true;
}

// Rebuilds xmlStreams_ so that each text keeps the index of its archive. One missing, empty or
// unreadable archive fails the whole call, with the texts before it already stored.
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
  // The old archive goes before the checks. If zipping then fails, the slot stays null and
  // buildHeaderStreams refuses the image, instead of writing an archive that no longer matches its
  // text.
  if (index < rawStreams_.size()) rawStreams_[index].reset();
  const auto& xml = xmlStreams_[index];
  if (!xml || xml->size() == 0) return false;
  // The last byte is the terminator added by bufferOf and is not part of the document: a buffer of
  // 101 bytes puts 100 into the archive.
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

// Enters the present size of every archive into header_ before the header streams are built,
// because GetFileInfo later supplies the offsets and sizes for writeFile. header_ keeps the new
// sizes even when building fails.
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
  // Does the same calculation as buildHeaderStreams on a copy, so asking whether the image fits
  // leaves header_ as it was.
  E2PromHeader trial = header_;
  std::vector<E2PromBinStream> streams;
  for (std::size_t i = 0; i < rawStreams_.size(); ++i) {
    if (!rawStreams_[i]) return false;
    trial.SetFileInfo(i, static_cast<std::uint32_t>(rawStreams_[i]->size()));
  }
  return trial.BuildBinStreams(streams, access_->getSize());
}

// Writes the archive first and its header only after all bytes of the archive went out. Needs a
// preceding buildHeaderStreams, which sets the offset and size used here.
bool E2PromMgrCommon::writeFile(std::size_t file, const std::vector<E2PromBinStream>& streams) {
  if (file >= rawStreams_.size() || !rawStreams_[file]) return false;
  const fileinfo_t info = header_.GetFileInfo(file);
  std::size_t count = 0;
  if (!access_->write(rawStreams_[file], info.offset, info.size, &count) || count != info.size) return false;
  // File 0 is described by header stream 0, and all later files share stream 1.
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
  // Building once up front refuses an image with a missing archive, or one that the header cannot
  // lay out, before the first byte is written. Each writeE2PromFile call then builds its own
  // streams again.
  if (!buildHeaderStreams(streams)) return false;
  for (std::size_t i = 0; i < header_.GetFileInfoCount(); ++i)
    if (!writeE2PromFile(i)) return false;
  return true;
}

std::string E2PromMgrCommon::getXmlStream(std::size_t index) const {
  if (index >= xmlStreams_.size() || !xmlStreams_[index]) return {};
  const auto& xml = *xmlStreams_[index];
  const char* text = xml.chars();
  // The length ends at the first zero byte or at the end of the buffer, so a text without
  // terminator is not read past its end.
  return std::string(text, strnlen(text, xml.size()));
}

bool E2PromMgrCommon::setXmlStream(std::size_t index, const std::string& text) {
  // Setting an index beyond the end leaves null slots before it; index 1 on an empty manager makes
  // slot 0 null, and zipToRawStreams fails until that one is set too.
  if (xmlStreams_.size() <= index) xmlStreams_.resize(index + 1);
  xmlStreams_[index] = bufferOf(text.data(), text.size(), true);
  return xmlStreams_[index] != nullptr;
}

void E2PromMgrCommon::eraseRawStream(std::size_t index) {
  // Only the content goes. The slot stays, so the other files keep their indices.
  if (index < rawStreams_.size()) rawStreams_[index].reset();
}

void E2PromMgrCommon::eraseXmlStream(std::size_t index) {
  if (index < xmlStreams_.size()) xmlStreams_[index].reset();
}

std::size_t E2PromMgrCommon::getE2PromSize() const {
  return access_ && access_->isSizeKnown() ? access_->getSize() : 0;
}

std::uint8_t E2PromMgrCommon::eraseE2Prom(E2PromKind kind) {
  // 0 is returned both without a storage back end and when the back end's erase yields 0.
  return access_ ? static_cast<std::uint8_t>(access_->erase(kind)) : 0;
}

bool E2PromMgrBaseE2Prom::init(std::uint32_t board, std::shared_ptr<IfE2PromAccess> access) {
  if (!access) return false;
  access_ = std::move(access);
  // Streams taken from an earlier storage must not be written to the new one.
  rawStreams_.clear();
  xmlStreams_.clear();
  access_->init(board, kE2PromDeviceAddress, kBaseE2PromBusWord, kBaseE2PromSize);
  return true;
}
