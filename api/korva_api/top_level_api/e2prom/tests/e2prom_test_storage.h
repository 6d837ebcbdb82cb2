// A storage in memory behind the EEPROM manager, and the reference images
// of reference/make_images.py.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2PromManager.h"
#include "uni/buffer.h"

namespace korva_test {

// Checks each request against the fixed size of `bytes` and copies to or from the start of the
// caller's buffer, so the offset applies to the storage alone. Tests can inspect or alter `bytes`
// and the counters directly.
class MemoryAccess : public IfE2PromAccess {
 public:
  explicit MemoryAccess(std::size_t size) : bytes(size, 0) {}
  bool init(std::uint32_t, std::uint8_t, std::uint32_t, int) override { return true; }
  bool read(std::shared_ptr<uni::ManagedBuffer> to, std::size_t offset, std::size_t length,
            std::size_t* count) override {
    // Recorded before the range check so that an oversized request shows up even though it is
    // refused.
    largestRead = std::max(largestRead, length);
    // A range that ends exactly at the size is accepted. A refused call leaves the count and the
    // buffer untouched and is not counted in reads.
    if (offset + length > bytes.size()) return false;
    ++reads;
    // For a zero length the buffer is not dereferenced, yet the call succeeds and counts as a
    // read.
    if (length) std::memcpy(to->data(), bytes.data() + offset, length);
    *count = length;
    return true;
  }
  bool write(std::shared_ptr<uni::ManagedBuffer> from, std::size_t offset, std::size_t length,
             std::size_t* count) override {
    // The storage does not grow: a write past the end is refused whole, with no partial copy.
    if (offset + length > bytes.size()) return false;
    ++writes;
    if (length) std::memcpy(bytes.data() + offset, from->data(), length);
    *count = length;
    return true;
  }
  bool isSizeKnown() override { return true; }
  std::size_t getSize() override { return bytes.size(); }
  std::uint32_t getRetryCount() override { return 0; }
  bool erase(E2PromKind) override { return false; }
  E2PromAccessKind kind() const override { return E2PromAccessKind::Sim; }
  std::vector<std::uint8_t> bytes;
  int reads = 0;
  int writes = 0;
  // The longest read asked for, refused or not: the buffer made for it.
  std::size_t largestRead = 0;
};

// Binary mode and stream-buffer iterators keep each byte, whitespace and line ends included. The
// expectation is non-fatal: a missing file marks the test failed and yields an empty vector, so
// the caller continues.
inline std::vector<std::uint8_t> referenceImage(const char* name) {
  std::ifstream in(std::filesystem::path(KORVA_E2PROM_REFERENCE_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file sizes the script lists for v2_16k.bin.
inline constexpr std::uint32_t kReferenceSize0 = 257;
inline constexpr std::uint32_t kReferenceSize1 = 219;

inline std::shared_ptr<uni::ManagedBuffer> bufferOf(const std::vector<std::uint8_t>& bytes) {
  auto buffer = std::make_shared<uni::ManagedBuffer>();
  buffer->allocate(bytes.size());
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return buffer;
}

inline std::shared_ptr<pugi::xml_document> xmlOf(const char* text) {
  auto document = std::make_shared<pugi::xml_document>();
  // Non-fatal too: after a parse error the test is marked failed and the document is still
  // returned, never a null pointer.
  EXPECT_TRUE(document->load_string(text)) << text;
  return document;
}

inline std::vector<std::uint8_t> bytesOf(const uni::ManagedBuffer& buffer) {
  // The two pointers select the vector's iterator-range constructor, so the result is an
  // independent copy of the buffer.
  return {buffer.data(), buffer.data() + buffer.size()};
}

}  // namespace korva_test
