// The layout of one scan in a DMA ring of a board, as the board object
// holds it: the entry record, the descriptor interface and the descriptor
// families. The descriptors themselves are made by the scan layout code,
// which the board life cycle asks for the board's archetype.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi
class BoardIdentity;
class BoardRings;

// The parts of a board object a descriptor reads: the record and the board
// index through the identity, the channel configuration of the last update
// pass through the rings.
struct ScanDescriptorBoard {
  const BoardIdentity& identity;
  const BoardRings& rings;
};

// Where the simulator writes one entry's samples: the entry's place with
// the bits of its sample within the 32-bit word the offset falls into. The
// mask is 64 bits wide so that a sample crossing the word keeps its upper
// bits.
struct ScanSampleSlot {
  std::int32_t type = 0;
  std::int32_t index = 0;
  std::int32_t offset = 0;
  std::uint64_t mask = 0;
  std::int32_t size = 0;
  std::int32_t position = -1;
  bool operator==(const ScanSampleSlot&) const = default;
};

// One entry: a channel's sample in the scan, or one of its sub-values.
// Offsets count bits from the start of the scan (little-endian: bit n is
// bit n mod 8 of byte n div 8); a size of 0 marks an entry that only groups
// sub-entries.
class ScanDescriptorData {
 public:
  ScanDescriptorData() = default;
  ScanDescriptorData(std::string name, std::int32_t channelType, std::int32_t index, std::int32_t offset,
                     std::int32_t size, std::int32_t pos = 0);

  std::int32_t getChannelType() const { return channelType_; }
  const std::string& getName() const { return name_; }
  std::int32_t getIndex() const { return index_; }
  std::int32_t getOffset() const { return offset_; }
  std::int32_t getSize() const { return size_; }
  std::int32_t getPos() const { return pos_; }
  const std::vector<ScanDescriptorData>& getSubEntries() const { return subEntries_; }
  std::vector<ScanDescriptorData>& getSubEntries() { return subEntries_; }
  void setOffset(std::int32_t offset) { offset_ = offset; }
  void setSize(std::int32_t size) { size_ = size; }
  void setIndex(std::int32_t index) { index_ = index; }
  void addSubEntry(ScanDescriptorData entry) { subEntries_.push_back(std::move(entry)); }

  // A name, a type other than 10, and a size or sub-entries.
  bool isValid() const;
  // "Analog", "Counter", ... or "Unknown".
  static const char* getTypeName(std::int32_t channelType);

  // A document holding the entry's Channel element in version 1 or 2
  // (version 1 names the start of the 32-bit word whose upper three bytes
  // hold a 24-bit analog sample).
  std::shared_ptr<pugi::xml_document> toXML(int version) const;
  // The same element in compact form; empty when no element was made.
  std::string toXMLString(int version) const;
  // Appends the Channel element with the entry's type, index and name, the
  // part that every version writes alike.
  pugi::xml_node appendChannelElement(pugi::xml_node parent) const;
  // The entry's place for the simulator.
  ScanSampleSlot toSampleSlot() const;

 private:
  std::int32_t channelType_ = 0;
  std::string name_;
  std::int32_t index_ = 0;
  std::int32_t offset_ = 0;
  std::int32_t size_ = 0;
  std::int32_t pos_ = 0;
  std::vector<ScanDescriptorData> subEntries_;
};

// An element printed without declaration, indentation or line breaks.
std::string compactXML(const pugi::xml_node& element);

using ScanDescriptorEntries = std::vector<ScanDescriptorData>;
// Names in plain byte order: AI10 before AI2, every "AI" before "BoardCNT".
using ScanDescriptorMap = std::map<std::string, ScanDescriptorEntries>;

// The layout of one scan in a DMA ring of a board.
class IfScanDescriptor {
 public:
  virtual ~IfScanDescriptor() = default;
  // Removes all entries; the scan size stays.
  virtual void clear() = 0;
  // Rebuilds the entries and the scan size for the board's current channel
  // settings; 0 on success.
  virtual int update(const ScanDescriptorBoard& board) = 0;
  virtual bool hasChannel(const std::string& name) const = 0;
  // Throws std::out_of_range for a name the map does not hold.
  virtual const ScanDescriptorEntries& getChannelEntries(const std::string& name) const = 0;
  virtual const ScanDescriptorMap& getEntryMap() const = 0;
  // The size of one scan in bytes.
  virtual std::int32_t getScanSize() const = 0;
  // 0 Cyclone III, 1 Avalon (and analog-output buffer 0), 2 analog-output
  // buffer 1, 3 network node, 4 CAN FD.
  virtual int getDescriptorKind() const = 0;
  // 0 data from the board, 1 data to the board.
  virtual int getDirection() const = 0;
};

// The scan descriptor families, chosen by board archetype.
enum class ScanDescriptorKind {
  Cyclone3,
  Avalon,  // made with its default construction parameter 8
  AnalogOut0,
  AnalogOut1,
  Bresk,
  CanFd,
};
