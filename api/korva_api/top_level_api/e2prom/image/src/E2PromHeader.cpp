// Reading and building the primary and extended headers of an EEPROM image.
#include "E2PromHeader.h"

#include <algorithm>
#include <cstring>

#include "ApiLog.h"
#include "uni/buffer.h"

namespace {

constexpr char kExtTag[] = "EXT";
constexpr std::uint8_t kExtFormat = 2;

// Where the fields lie, for the reader and the builder alike. The primary
// header: the tag, the size of file 0, the serial number and, in version
// 2, the "EXT" mark and the offset of the extended header.
namespace primary {
constexpr std::size_t kTag = 0;
constexpr std::size_t kFile0Size = 12;
constexpr std::size_t kSerial = 16;
constexpr std::size_t kSerialLength = 8;
constexpr std::size_t kExtMark = 24;
constexpr std::size_t kExtOffset = 28;
}  // namespace primary
// The extended header: a mark, its own length, the offset and size of file
// 1, a second mark and a last word of 0.
namespace extended {
constexpr std::size_t kMark = 0;
constexpr std::size_t kLength = 4;
constexpr std::size_t kFileOffset = 8;
constexpr std::size_t kFileSize = 12;
constexpr std::size_t kEndMark = 16;
constexpr std::size_t kLast = 20;
}  // namespace extended

// The length a location records for an extended header not read yet: as
// much as holds its mark and its length.
constexpr std::uint32_t kExtendedHeaderLead = 8;

constexpr E2PromHeaderLayout kVersion1{1, 1, 24, false};
constexpr E2PromHeaderLayout kVersion2{2, 2, kE2PromPrimaryHeaderSize, true};

std::uint32_t readWord(const uni::ManagedBuffer& stream, std::size_t at) {
  const std::uint8_t* b = stream.data() + at;
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

void writeWord(uni::ManagedBuffer& stream, std::size_t at, std::uint32_t value) {
  std::uint8_t* b = stream.data() + at;
  b[0] = static_cast<std::uint8_t>(value >> 24);
  b[1] = static_cast<std::uint8_t>(value >> 16);
  b[2] = static_cast<std::uint8_t>(value >> 8);
  b[3] = static_cast<std::uint8_t>(value);
}

bool hasTag(const uni::ManagedBuffer& stream) {
  return stream.size() >= primary::kTag + kE2PromTagLength &&
         std::memcmp(stream.data() + primary::kTag, kE2PromTag, kE2PromTagLength) == 0;
}

// "EXT" followed by format 2 at the offset.
bool hasExtMark(const uni::ManagedBuffer& stream, std::size_t at) {
  return stream.size() >= at + 4 && std::memcmp(stream.data() + at, kExtTag, 3) == 0 &&
         stream.data()[at + 3] == kExtFormat;
}

void putExtMark(uni::ManagedBuffer& stream, std::size_t at) {
  std::memcpy(stream.data() + at, kExtTag, 3);
  stream.data()[at + 3] = kExtFormat;
}

std::shared_ptr<uni::ManagedBuffer> zeroStream(std::size_t size) {
  auto stream = std::make_shared<uni::ManagedBuffer>();
  return stream->allocate(size) == size ? stream : nullptr;
}

}  // namespace

E2PromHeaderParser_V1::E2PromHeaderParser_V1() : E2PromLayoutParser(kVersion1) {}
E2PromHeaderParser_V2::E2PromHeaderParser_V2() : E2PromLayoutParser(kVersion2) {}

bool E2PromLayoutParser::ParsePrimary(const uni::ManagedBuffer& stream, std::uint8_t& version, std::string& tag,
                                      std::string& serial, std::vector<fileinfo_t>& files) {
  version = layout_.version;
  if (stream.size() < layout_.primaryBytes) return false;
  const char* text = stream.chars();
  tag.assign(text + primary::kTag, std::find(text + primary::kTag, text + primary::kTag + kE2PromTagLength, '\0'));
  const char* serialText = text + primary::kSerial;
  const bool hex = std::all_of(serialText, serialText + primary::kSerialLength, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  serial = hex ? std::string(serialText, primary::kSerialLength) : std::string();
  files.assign(1,
               fileinfo_t{static_cast<std::uint32_t>(kE2PromPrimaryHeaderSize), readWord(stream, primary::kFile0Size)});
  if (layout_.extended) locations_.assign(1, {readWord(stream, primary::kExtOffset), kExtendedHeaderLead});
  return true;
}

bool E2PromLayoutParser::ParseExtended(const uni::ManagedBuffer& stream, std::vector<fileinfo_t>& files) {
  if (!layout_.extended || stream.size() != kE2PromExtendedHeaderSize || !hasExtMark(stream, extended::kMark) ||
      !hasExtMark(stream, extended::kEndMark) || readWord(stream, extended::kLength) != kE2PromExtendedHeaderSize)
    return false;
  // The last word must be 0: no entry of a refused header stays.
  if (readWord(stream, extended::kLast) != 0) return false;
  files.push_back({readWord(stream, extended::kFileOffset), readWord(stream, extended::kFileSize)});
  locations_.emplace_back(0, 0);
  return true;
}

bool E2PromLayoutParser::CreateHeaderStreams(std::vector<E2PromBinStream>& streams, std::vector<fileinfo_t>& files,
                                             std::uint8_t, std::string& tag, const std::string& serial,
                                             std::size_t storageSize) {
  tag = kE2PromTag;
  if (files.size() != layout_.fileCount) return false;
  const std::uint32_t extendedAt = storageSize == 0 || !layout_.extended
                                       ? 0u
                                       : static_cast<std::uint32_t>(storageSize - kE2PromExtendedHeaderDistance);
  // With an extended header the storage must hold both headers.
  if (layout_.extended && storageSize != 0 && storageSize < kE2PromPrimaryHeaderSize + kE2PromExtendedHeaderDistance)
    return false;
  files[0].offset = kE2PromPrimaryHeaderSize;
  if (layout_.extended) {
    files[1].offset = files[0].offset + files[0].size + static_cast<std::uint32_t>(kE2PromFileGap);
    // File 1 must end at or before the extended header, which would
    // otherwise overwrite it.
    if (storageSize != 0 &&
        std::uint64_t{kE2PromPrimaryHeaderSize} + kE2PromFileGap + files[0].size + files[1].size > extendedAt)
      return false;
  } else if (storageSize != 0 && std::uint64_t{files[0].offset} + files[0].size > storageSize) {
    return false;  // file 0 must end within the storage
  }
  // 32 bytes of tag, size of file 0, at most eight characters of the serial
  // number and the rest zero: in version 1, bytes a version 2 image left at
  // 24 to 31 ("EXT", 2 and an extended header offset) must not bring its
  // old file 1 back.
  auto head = zeroStream(kE2PromPrimaryHeaderSize);
  if (!head) return false;
  std::memcpy(head->data() + primary::kTag, kE2PromTag, kE2PromTagLength);
  writeWord(*head, primary::kFile0Size, files[0].size);
  std::memcpy(head->data() + primary::kSerial, serial.data(), std::min(serial.size(), primary::kSerialLength));
  std::shared_ptr<uni::ManagedBuffer> tail;
  if (layout_.extended) {
    tail = zeroStream(kE2PromExtendedHeaderSize);
    if (!tail) return false;
    putExtMark(*head, primary::kExtMark);
    writeWord(*head, primary::kExtOffset, extendedAt);
    putExtMark(*tail, extended::kMark);
    writeWord(*tail, extended::kLength, kE2PromExtendedHeaderSize);
    writeWord(*tail, extended::kFileOffset, files[1].offset);
    writeWord(*tail, extended::kFileSize, files[1].size);
    putExtMark(*tail, extended::kEndMark);
  }
  streams.clear();
  streams.push_back({0, std::move(head)});
  if (tail) streams.push_back({extendedAt, std::move(tail)});
  return true;
}

std::pair<std::uint32_t, std::uint32_t> E2PromLayoutParser::GetExtendedHeaderLocation(std::size_t i) {
  return i < locations_.size() ? locations_[i] : std::pair<std::uint32_t, std::uint32_t>{0, 0};
}

bool E2PromLayoutParser::UpdateExtendedHeaderLength(const uni::ManagedBuffer& stream, std::size_t i, bool& changed) {
  changed = false;
  if (i >= locations_.size() || stream.size() < kExtendedHeaderLead || !hasExtMark(stream, extended::kMark))
    return false;
  const std::uint32_t length = readWord(stream, extended::kLength);
  // An extended header is 24 bytes long: a longer one is refused before
  // the manager reads (and makes room for) what it claims.
  if (length == 0 || length > kE2PromExtendedHeaderSize) return false;
  changed = length != locations_[i].second;
  locations_[i].second = length;
  return true;
}

bool E2PromHeader::ProcessPrimaryBinStream(std::shared_ptr<uni::ManagedBuffer> stream) {
  if (!stream || stream->size() < kVersion1.primaryBytes) {
    KORVA_LOG(LogDeveloperDebug, "Headersize to small");
    return false;
  }
  std::shared_ptr<IfE2PromHeaderParser> parser;
  if (stream->size() >= kE2PromPrimaryHeaderSize && hasTag(*stream) && hasExtMark(*stream, primary::kExtMark))
    parser = std::make_shared<E2PromHeaderParser_V2>();
  else if (hasTag(*stream))
    parser = std::make_shared<E2PromHeaderParser_V1>();
  if (!parser) {
    KORVA_LOG(LogDeveloperDebug, "Headerversion could not be determined");
    return false;
  }
  parser_ = std::move(parser);
  fileCount_ = parser_->GetFileCount();
  if (!ParsePrimaryBinStream(*stream)) {
    KORVA_LOG(LogDeveloperDebug, "Unable to parse Header");
    return false;
  }
  return true;
}

bool E2PromHeader::ParsePrimaryBinStream(const uni::ManagedBuffer& stream) {
  std::uint8_t version = 0;
  std::string tag;
  std::string serial;
  std::vector<fileinfo_t> files;
  if (!parser_->ParsePrimary(stream, version, tag, serial, files)) {
    KORVA_LOG(LogDeveloperDebug, "Error Parsing E2Prom Haeder");
    return false;
  }
  version_ = version;
  tag_ = std::move(tag);
  serial_ = std::move(serial);
  files_ = std::move(files);
  return true;
}

bool E2PromHeader::ProcessExtendedBinStream(std::shared_ptr<uni::ManagedBuffer> stream) {
  if (!parser_ || !stream || !parser_->ParseExtended(*stream, files_)) {
    KORVA_LOG(LogDeveloperDebug, "Error Parsing E2Prom Haeder");
    return false;
  }
  return true;
}

fileinfo_t E2PromHeader::GetFileInfo(std::size_t i) const { return i < files_.size() ? files_[i] : fileinfo_t{}; }

void E2PromHeader::SetFileInfo(std::size_t i, std::uint32_t size) {
  if (i >= files_.size()) files_.resize(i + 1);
  files_[i] = {0, size};
}

bool E2PromHeader::HasExtendedHeaders() const { return parser_ && parser_->HasExtendedHeaders(); }

std::pair<std::uint32_t, std::uint32_t> E2PromHeader::GetExtendedHeaderLocation(std::size_t i) const {
  return parser_ ? parser_->GetExtendedHeaderLocation(i) : std::pair<std::uint32_t, std::uint32_t>{0, 0};
}

bool E2PromHeader::UpdateExtendedHeaderLength(std::shared_ptr<uni::ManagedBuffer> stream, std::size_t i,
                                              bool& changed) {
  changed = false;
  return parser_ && stream && parser_->UpdateExtendedHeaderLength(*stream, i, changed);
}

bool E2PromHeader::BuildBinStreams(std::vector<E2PromBinStream>& streams, std::size_t storageSize) {
  std::shared_ptr<IfE2PromHeaderParser> parser;
  if (version_ == 1)
    parser = std::make_shared<E2PromHeaderParser_V1>();
  else if (version_ == 2)
    parser = std::make_shared<E2PromHeaderParser_V2>();
  if (!parser) {
    KORVA_LOG(LogDeveloperDebug, "Error Creating E2Prom Haeder");
    return false;
  }
  fileCount_ = parser->GetFileCount();
  return CreateBinStreams(streams, *parser, storageSize);
}

bool E2PromHeader::CreateBinStreams(std::vector<E2PromBinStream>& streams, IfE2PromHeaderParser& parser,
                                    std::size_t storageSize) {
  if (!parser.CreateHeaderStreams(streams, files_, version_, tag_, serial_, storageSize)) {
    KORVA_LOG(LogDeveloperDebug, "Error Creating E2Prom Haeder");
    return false;
  }
  return true;
}
