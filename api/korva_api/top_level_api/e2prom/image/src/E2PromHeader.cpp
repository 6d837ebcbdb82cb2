// Reading and building the primary and extended headers of an EEPROM image.
#include "E2PromHeader.h"

#include <algorithm>
#include <cstring>

#include "ApiLog.h"
#include "uni/buffer.h"

namespace {

constexpr char kExtTag[] = "EXT";
constexpr std::uint8_t kExtFormat = 2;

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
  return stream.size() >= kE2PromTagLength && std::memcmp(stream.data(), kE2PromTag, kE2PromTagLength) == 0;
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

// Tag, size of file 0 and serial number: what both versions share.
void parseCommonPrimary(const uni::ManagedBuffer& stream, std::string& tag, std::string& serial,
                        std::vector<fileinfo_t>& files) {
  const char* text = stream.chars();
  tag.assign(text, std::find(text, text + kE2PromTagLength, '\0'));
  const char* serialText = text + 16;
  const bool hex = std::all_of(serialText, serialText + 8, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  serial = hex ? std::string(serialText, 8) : std::string();
  files.assign(1, fileinfo_t{static_cast<std::uint32_t>(kE2PromPrimaryHeaderSize), readWord(stream, 12)});
}

// The primary header stream of `size` bytes: tag, size of file 0 and at
// most eight characters of the serial number; the rest zero.
std::shared_ptr<uni::ManagedBuffer> commonPrimary(std::size_t size, std::uint32_t file0Size,
                                                  const std::string& serial) {
  auto stream = zeroStream(size);
  if (!stream) return nullptr;
  std::memcpy(stream->data(), kE2PromTag, kE2PromTagLength);
  writeWord(*stream, 12, file0Size);
  std::memcpy(stream->data() + 16, serial.data(), std::min<std::size_t>(serial.size(), 8));
  return stream;
}

}  // namespace

bool E2PromHeaderParser_V1::ParsePrimary(const uni::ManagedBuffer& stream, std::uint8_t& version, std::string& tag,
                                         std::string& serial, std::vector<fileinfo_t>& files) {
  version = 1;
  if (stream.size() < 24) return false;
  parseCommonPrimary(stream, tag, serial, files);
  return true;
}

bool E2PromHeaderParser_V1::ParseExtended(const uni::ManagedBuffer&, std::vector<fileinfo_t>&) { return false; }

bool E2PromHeaderParser_V1::CreateHeaderStreams(std::vector<E2PromBinStream>& streams, std::vector<fileinfo_t>& files,
                                                std::uint8_t, std::string& tag, const std::string& serial,
                                                std::size_t storageSize) {
  tag = kE2PromTag;
  if (files.size() != GetFileCount()) return false;
  files[0].offset = kE2PromPrimaryHeaderSize;
  // File 0 must end within the storage.
  if (storageSize != 0 && std::uint64_t{files[0].offset} + files[0].size > storageSize) return false;
  // 32 bytes, 24 to 31 zero: bytes a version 2 image left there ("EXT", 2
  // and an extended header offset) must not bring its old file 1 back.
  auto primary = commonPrimary(kE2PromPrimaryHeaderSize, files[0].size, serial);
  if (!primary) return false;
  streams.clear();
  streams.push_back({0, std::move(primary)});
  return true;
}

bool E2PromHeaderParser_V2::ParsePrimary(const uni::ManagedBuffer& stream, std::uint8_t& version, std::string& tag,
                                         std::string& serial, std::vector<fileinfo_t>& files) {
  version = 2;
  if (stream.size() < kE2PromPrimaryHeaderSize) return false;
  parseCommonPrimary(stream, tag, serial, files);
  locations_.assign(1, {readWord(stream, 28), 8});
  return true;
}

bool E2PromHeaderParser_V2::ParseExtended(const uni::ManagedBuffer& stream, std::vector<fileinfo_t>& files) {
  if (stream.size() != kE2PromExtendedHeaderSize || !hasExtMark(stream, 0) || !hasExtMark(stream, 16) ||
      readWord(stream, 4) != kE2PromExtendedHeaderSize)
    return false;
  // The last word must be 0: no entry of a refused header stays.
  if (readWord(stream, 20) != 0) return false;
  files.push_back({readWord(stream, 8), readWord(stream, 12)});
  locations_.emplace_back(0, 0);
  return true;
}

bool E2PromHeaderParser_V2::CreateHeaderStreams(std::vector<E2PromBinStream>& streams, std::vector<fileinfo_t>& files,
                                                std::uint8_t, std::string& tag, const std::string& serial,
                                                std::size_t storageSize) {
  tag = kE2PromTag;
  if (files.size() != GetFileCount()) return false;
  const std::uint32_t extendedAt =
      storageSize == 0 ? 0u : static_cast<std::uint32_t>(storageSize - kE2PromExtendedHeaderDistance);
  // The storage must hold both headers, and file 1 end at or before the
  // extended header, which would otherwise overwrite it.
  if (storageSize != 0 && storageSize < kE2PromPrimaryHeaderSize + kE2PromExtendedHeaderDistance) return false;
  files[0].offset = kE2PromPrimaryHeaderSize;
  files[1].offset = files[0].offset + files[0].size + static_cast<std::uint32_t>(kE2PromFileGap);
  if (storageSize != 0 &&
      std::uint64_t{kE2PromPrimaryHeaderSize} + kE2PromFileGap + files[0].size + files[1].size > extendedAt)
    return false;
  auto primary = commonPrimary(kE2PromPrimaryHeaderSize, files[0].size, serial);
  auto extended = zeroStream(kE2PromExtendedHeaderSize);
  if (!primary || !extended) return false;
  putExtMark(*primary, 24);
  writeWord(*primary, 28, extendedAt);
  putExtMark(*extended, 0);
  writeWord(*extended, 4, kE2PromExtendedHeaderSize);
  writeWord(*extended, 8, files[1].offset);
  writeWord(*extended, 12, files[1].size);
  putExtMark(*extended, 16);
  streams.clear();
  streams.push_back({0, std::move(primary)});
  streams.push_back({extendedAt, std::move(extended)});
  return true;
}

std::pair<std::uint32_t, std::uint32_t> E2PromHeaderParser_V2::GetExtendedHeaderLocation(std::size_t i) {
  return i < locations_.size() ? locations_[i] : std::pair<std::uint32_t, std::uint32_t>{0, 0};
}

bool E2PromHeaderParser_V2::UpdateExtendedHeaderLength(const uni::ManagedBuffer& stream, std::size_t i, bool& changed) {
  changed = false;
  if (i >= locations_.size() || stream.size() < 8 || !hasExtMark(stream, 0)) return false;
  const std::uint32_t length = readWord(stream, 4);
  // An extended header is 24 bytes long: a longer one is refused before
  // the manager reads (and makes room for) what it claims.
  if (length == 0 || length > kE2PromExtendedHeaderSize) return false;
  changed = length != locations_[i].second;
  locations_[i].second = length;
  return true;
}

bool E2PromHeader::ProcessPrimaryBinStream(std::shared_ptr<uni::ManagedBuffer> stream) {
  if (!stream || stream->size() < 24) {
    KORVA_LOG(LogDeveloperDebug, "Headersize to small");
    return false;
  }
  std::shared_ptr<IfE2PromHeaderParser> parser;
  if (stream->size() >= kE2PromPrimaryHeaderSize && hasTag(*stream) && hasExtMark(*stream, 24))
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
