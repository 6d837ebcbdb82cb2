// Whole images over the header codec and the zip archives of the files.
#include "E2PromImage.h"

#include <cstring>
#include <memory>

#include "E2PromHeader.h"
#include "E2PromZip.h"
#include "uni/buffer.h"

namespace e2prom_image {
namespace {

std::shared_ptr<uni::ManagedBuffer> copyOf(const std::vector<std::uint8_t>& storage, std::size_t offset,
                                           std::size_t length) {
  if (length == 0 || offset > storage.size() || length > storage.size() - offset) return nullptr;
  auto buffer = std::make_shared<uni::ManagedBuffer>();
  if (buffer->allocate(length) != length) return nullptr;
  std::memcpy(buffer->data(), storage.data() + offset, length);
  return buffer;
}

}  // namespace

bool encode(const std::vector<std::string>& documents, std::uint8_t version, const std::string& serial,
            std::size_t storageSize, std::vector<std::uint8_t>& storage, std::string& error) {
  if ((version != 1 && version != 2) || documents.size() != version) {
    error = "an image of version " + std::to_string(version) + " cannot hold " + std::to_string(documents.size()) +
            " documents";
    return false;
  }
  E2PromHeader header;
  header.SetVersion(version);
  header.SetSerialNumber(serial);
  std::vector<std::shared_ptr<uni::ManagedBuffer>> files;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    auto zipped = e2prom_zip::zipSingleEntry(documents[i].data(), documents[i].size());
    if (!zipped) {
      error = "document " + std::to_string(i) + " does not zip";
      return false;
    }
    header.SetFileInfo(i, static_cast<std::uint32_t>(zipped->size()));
    files.push_back(std::move(zipped));
  }
  std::vector<E2PromBinStream> streams;
  if (!header.BuildBinStreams(streams, storageSize)) {
    error = "the image does not fit a storage of " + std::to_string(storageSize) + " bytes";
    return false;
  }
  std::vector<std::uint8_t> bytes(storageSize, 0xFF);
  auto place = [&](std::size_t offset, const uni::ManagedBuffer& buffer) {
    if (offset > bytes.size() || buffer.size() > bytes.size() - offset) return false;
    std::memcpy(bytes.data() + offset, buffer.data(), buffer.size());
    return true;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!place(header.GetFileInfo(i).offset, *files[i])) {
      error = "file " + std::to_string(i) + " lies outside the storage";
      return false;
    }
  }
  for (const E2PromBinStream& stream : streams) {
    if (!stream.stream || !place(stream.offset, *stream.stream)) {
      error = "a header lies outside the storage";
      return false;
    }
  }
  storage = std::move(bytes);
  return true;
}

bool decode(const std::vector<std::uint8_t>& storage, std::vector<std::string>& documents, std::string& error) {
  documents.clear();
  E2PromHeader header;
  if (!header.ProcessPrimaryBinStream(copyOf(storage, 0, kE2PromPrimaryHeaderSize))) {
    error = "the primary header does not read";
    return false;
  }
  for (std::size_t i = 0; header.HasExtendedHeaders(); ++i) {
    const auto [offset, length] = header.GetExtendedHeaderLocation(i);
    if (offset == 0) break;
    auto stream = copyOf(storage, offset, length);
    bool changed = false;
    if (!stream || !header.UpdateExtendedHeaderLength(stream, i, changed)) {
      error = "extended header " + std::to_string(i) + " does not read";
      return false;
    }
    if (changed) {
      const auto [newOffset, newLength] = header.GetExtendedHeaderLocation(i);
      stream = copyOf(storage, newOffset, newLength);
    }
    if (!stream || !header.ProcessExtendedBinStream(stream)) {
      error = "extended header " + std::to_string(i) + " does not read";
      return false;
    }
  }
  std::vector<std::string> found;
  for (std::size_t i = 0; i < header.GetFileInfoCount(); ++i) {
    const fileinfo_t info = header.GetFileInfo(i);
    auto raw = copyOf(storage, info.offset, info.size);
    std::string text;
    if (!raw || !e2prom_zip::unzipSingleEntry(*raw, text)) {
      error = "file " + std::to_string(i) + " does not unzip";
      return false;
    }
    found.push_back(std::move(text));
  }
  documents = std::move(found);
  return true;
}

}  // namespace e2prom_image
