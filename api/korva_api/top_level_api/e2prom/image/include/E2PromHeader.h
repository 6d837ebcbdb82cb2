// The header of a board EEPROM image. Every storage holds one image: a
// primary header at offset 0 ("VELMARIS-PXI", size of file 0, serial
// number), file 0 at offset 32 and, in version 2, file 1 with an extended
// header 56 bytes before the end of the storage. All numbers are unsigned
// 32-bit big-endian. Each file is a zip archive of one XML document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace uni {
class ManagedBuffer;
}

// One file-table entry: where file i lies in the storage.
struct fileinfo_t {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// One header stream to be written at an offset of the storage.
struct E2PromBinStream {
  std::uint32_t offset = 0;
  std::shared_ptr<uni::ManagedBuffer> stream;
};

inline constexpr char kE2PromTag[] = "VELMARIS-PXI";
inline constexpr std::size_t kE2PromTagLength = 12;
inline constexpr std::size_t kE2PromPrimaryHeaderSize = 32;
inline constexpr std::size_t kE2PromExtendedHeaderSize = 24;
// The extended header lies this many bytes before the end of the storage.
inline constexpr std::size_t kE2PromExtendedHeaderDistance = 56;
// File 1 begins this many bytes after the end of file 0.
inline constexpr std::size_t kE2PromFileGap = 32;

class IfE2PromHeaderParser {
 public:
  virtual ~IfE2PromHeaderParser() = default;
  virtual bool ParsePrimary(const uni::ManagedBuffer& stream, std::uint8_t& version, std::string& tag,
                            std::string& serial, std::vector<fileinfo_t>& files) = 0;
  virtual bool ParseExtended(const uni::ManagedBuffer& stream, std::vector<fileinfo_t>& files) = 0;
  // Fills in the file offsets and replaces the output list. Refuses files
  // that do not fit the storage: they would run into the extended header
  // (version 2) or beyond the storage's end.
  virtual bool CreateHeaderStreams(std::vector<E2PromBinStream>& streams, std::vector<fileinfo_t>& files,
                                   std::uint8_t version, std::string& tag, const std::string& serial,
                                   std::size_t storageSize) = 0;
  virtual bool HasExtendedHeaders() = 0;
  virtual std::size_t GetFileCount() = 0;
  virtual std::pair<std::uint32_t, std::uint32_t> GetExtendedHeaderLocation(std::size_t i) = 0;
  // Reads the length announced by the first 8 bytes of extended header i;
  // `changed` tells whether it differs from the one recorded.
  virtual bool UpdateExtendedHeaderLength(const uni::ManagedBuffer& stream, std::size_t i, bool& changed) = 0;
};

// What tells the header versions apart; the field offsets both versions
// read and write are described once, beside the code that uses them.
struct E2PromHeaderLayout {
  std::uint8_t version;
  std::size_t fileCount;
  // A shorter primary header is not read.
  std::size_t primaryBytes;
  // File 1 and its entry in an extended header near the storage's end.
  bool extended;
};

// Reads and builds the headers of one layout.
class E2PromLayoutParser : public IfE2PromHeaderParser {
 public:
  bool ParsePrimary(const uni::ManagedBuffer& stream, std::uint8_t& version, std::string& tag, std::string& serial,
                    std::vector<fileinfo_t>& files) override;
  bool ParseExtended(const uni::ManagedBuffer& stream, std::vector<fileinfo_t>& files) override;
  bool CreateHeaderStreams(std::vector<E2PromBinStream>& streams, std::vector<fileinfo_t>& files, std::uint8_t version,
                           std::string& tag, const std::string& serial, std::size_t storageSize) override;
  bool HasExtendedHeaders() override { return layout_.extended; }
  std::size_t GetFileCount() override { return layout_.fileCount; }
  std::pair<std::uint32_t, std::uint32_t> GetExtendedHeaderLocation(std::size_t i) override;
  bool UpdateExtendedHeaderLength(const uni::ManagedBuffer& stream, std::size_t i, bool& changed) override;

 protected:
  // `layout` lives as long as the program.
  explicit E2PromLayoutParser(const E2PromHeaderLayout& layout) : layout_(layout) {}

 private:
  const E2PromHeaderLayout& layout_;
  // (offset, length) of extended header i; an offset of 0 ends the list.
  // Always empty without extended headers.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> locations_;
};

class E2PromHeaderParser_V1 : public E2PromLayoutParser {
 public:
  E2PromHeaderParser_V1();
};

class E2PromHeaderParser_V2 : public E2PromLayoutParser {
 public:
  E2PromHeaderParser_V2();
};

class E2PromHeader {
 public:
  E2PromHeader() = default;
  virtual ~E2PromHeader() = default;
  E2PromHeader(const E2PromHeader&) = default;
  E2PromHeader& operator=(const E2PromHeader&) = default;

  // The first bytes of the storage (32 from the manager).
  bool ProcessPrimaryBinStream(std::shared_ptr<uni::ManagedBuffer> stream);
  // One extended header, its file entries appended to the file table.
  bool ProcessExtendedBinStream(std::shared_ptr<uni::ManagedBuffer> stream);

  std::size_t GetFileInfoCount() const { return files_.size(); }
  // Offset 0 and size 0 beyond the end of the table.
  fileinfo_t GetFileInfo(std::size_t i) const;
  // Entry i becomes offset 0 and `size`; the table grows with zero entries.
  void SetFileInfo(std::size_t i, std::uint32_t size);

  std::size_t GetFileCount() const { return fileCount_; }
  bool HasExtendedHeaders() const;
  std::pair<std::uint32_t, std::uint32_t> GetExtendedHeaderLocation(std::size_t i) const;
  bool UpdateExtendedHeaderLength(std::shared_ptr<uni::ManagedBuffer> stream, std::size_t i, bool& changed);

  void SetVersion(std::uint8_t version) { version_ = version; }
  std::uint8_t GetVersion() const { return version_; }
  void SetSerialNumber(const std::string& serial) { serial_ = serial; }
  const std::string& GetSerialNumber() const { return serial_; }
  const std::string& GetTag() const { return tag_; }

  // The header streams of the stored version for a storage of that size;
  // the parser kept from reading is not replaced.
  bool BuildBinStreams(std::vector<E2PromBinStream>& streams, std::size_t storageSize);
  bool CreateBinStreams(std::vector<E2PromBinStream>& streams, IfE2PromHeaderParser& parser, std::size_t storageSize);

 private:
  bool ParsePrimaryBinStream(const uni::ManagedBuffer& stream);

  std::shared_ptr<IfE2PromHeaderParser> parser_;
  std::uint8_t version_ = 0;
  std::string tag_;
  std::string serial_;
  std::vector<fileinfo_t> files_;
  std::size_t fileCount_ = 0;
};
