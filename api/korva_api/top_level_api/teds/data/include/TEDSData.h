// The in-memory record of one TEDS chip: its chip type, 48-bit serial
// number, raw 1-Wire ROM code, the layout of its memory regions with the
// bytes read from or to be written to them, and the IO port state of a
// DS2406 switch. The layout table of setTEDSType is the one place that
// knows page sizes, page counts, address widths and scratchpad sizes of the
// supported chips; the hardware access takes them from the record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using TEDSType = std::int32_t;
inline constexpr TEDSType TEDSTYPE_NONE = 0;
inline constexpr TEDSType TEDSTYPE_UNSUPPORTED = 1;
inline constexpr TEDSType TEDSTYPE_DS2431 = 2;
inline constexpr TEDSType TEDSTYPE_DS2433 = 3;
inline constexpr TEDSType TEDSTYPE_DS2430A = 4;
inline constexpr TEDSType TEDSTYPE_DS28EC20 = 5;
inline constexpr TEDSType TEDSTYPE_DS2432 = 6;
inline constexpr TEDSType TEDSTYPE_DS2406 = 7;

// A ROM code, one page or the data of one memory region.
using rompagedata_t = std::vector<std::uint8_t>;

// The PIO state of a DS2406; the channel states mean nothing while `valid`
// is false.
struct IOPortsData {
  bool channelA = false;
  bool channelB = false;
  bool valid = false;
};

// One memory region of a chip. A region whose size is not page count x page
// size is stored empty (every number 0, both flags false, no name).
class MemRegionDesc {
 public:
  MemRegionDesc(std::uint8_t firstPage, std::uint8_t pageCount, std::uint32_t pageBits, std::uint32_t regionBits,
                std::uint8_t addressBytes, std::uint8_t scratchpadSize, bool writeable, bool scratchpadCRC,
                std::string name);

  std::uint8_t firstPage = 0;
  std::uint8_t pageCount = 0;
  std::uint32_t pageBits = 0;
  std::uint32_t regionBits = 0;
  std::uint8_t addressBytes = 0;
  std::uint8_t scratchpadSize = 0;
  bool writeable = false;
  bool scratchpadCRC = false;
  std::string name;
};

// The record as its users hold it. Region accessors take an index below
// getMemRegionCount() (data accessors one that hasMemRegionData accepts);
// an index beyond answers a neutral value (0, false, empty).
class IfTEDSData {
 public:
  virtual ~IfTEDSData() = default;
  // Copies type and serial number and, unless other is this record, the
  // ROM code, the region data and the layout; not the IO port state. A
  // source of another class is ignored.
  virtual IfTEDSData& assign(const IfTEDSData& other) = 0;
  // Sets the type once: false when a type is already set or type is not
  // 1..7. Lays out the chip's regions with empty data entries.
  virtual bool setTEDSType(int type) = 0;
  virtual int getTEDSType() const = 0;
  // Sets the serial number once: false above 48 bits or when already set.
  virtual bool setSerialNumber(std::uint64_t serial) = 0;
  // All ones while not set.
  virtual std::uint64_t getSerialNumber() const = 0;
  virtual unsigned getMemRegionCount() const = 0;
  virtual std::string getMemRegionName(unsigned i) const = 0;
  virtual std::uint32_t getMemRegionSize(unsigned i) const = 0;
  virtual std::uint32_t getMemRegionBits(unsigned i) const = 0;
  virtual std::uint8_t getFirstPage(unsigned i) const = 0;
  // First page + page count, in 8 bits.
  virtual std::uint8_t getEndPage(unsigned i) const = 0;
  virtual std::uint8_t getPageCount(unsigned i) const = 0;
  virtual std::uint32_t getPageBits(unsigned i) const = 0;
  virtual std::uint32_t getPageSize(unsigned i) const = 0;
  virtual bool isWriteable(unsigned i) const = 0;
  virtual void setWriteable(unsigned i, bool writeable) = 0;
  virtual std::uint8_t getAddressBytes(unsigned i) const = 0;
  virtual std::uint8_t getScratchpadSize(unsigned i) const = 0;
  virtual void setROMCodeRaw(const rompagedata_t& code) = 0;
  virtual rompagedata_t getROMCodeRaw() const = 0;
  virtual void setMemRegionData(unsigned i, const rompagedata_t& data) = 0;
  virtual rompagedata_t getMemRegionData(unsigned i) const = 0;
  virtual bool hasMemRegionData(unsigned i) const = 0;
  virtual bool hasScratchpadCRC(unsigned i) const = 0;
  // At least one region and not a DS2406.
  virtual bool hasTEDSMemory() const = 0;
  // A DS2406.
  virtual bool hasIOPorts() const = 0;
  virtual void setIOPorts(const IOPortsData& ports) = 0;
  virtual IOPortsData getIOPorts() const = 0;
};

class TEDSData final : public IfTEDSData {
 public:
  TEDSData() = default;

  IfTEDSData& assign(const IfTEDSData& other) override;
  bool setTEDSType(int type) override;
  int getTEDSType() const override { return type_; }
  bool setSerialNumber(std::uint64_t serial) override;
  std::uint64_t getSerialNumber() const override { return serial_; }
  unsigned getMemRegionCount() const override { return static_cast<unsigned>(regions_.size()); }
  std::string getMemRegionName(unsigned i) const override;
  std::uint32_t getMemRegionSize(unsigned i) const override { return getMemRegionBits(i) / 8; }
  std::uint32_t getMemRegionBits(unsigned i) const override;
  std::uint8_t getFirstPage(unsigned i) const override;
  std::uint8_t getEndPage(unsigned i) const override;
  std::uint8_t getPageCount(unsigned i) const override;
  std::uint32_t getPageBits(unsigned i) const override;
  std::uint32_t getPageSize(unsigned i) const override { return getPageBits(i) / 8; }
  bool isWriteable(unsigned i) const override;
  void setWriteable(unsigned i, bool writeable) override;
  std::uint8_t getAddressBytes(unsigned i) const override;
  std::uint8_t getScratchpadSize(unsigned i) const override;
  void setROMCodeRaw(const rompagedata_t& code) override { romCode_ = code; }
  rompagedata_t getROMCodeRaw() const override { return romCode_; }
  void setMemRegionData(unsigned i, const rompagedata_t& data) override;
  rompagedata_t getMemRegionData(unsigned i) const override;
  bool hasMemRegionData(unsigned i) const override { return i < data_.size(); }
  bool hasScratchpadCRC(unsigned i) const override;
  bool hasTEDSMemory() const override { return !regions_.empty() && type_ != TEDSTYPE_DS2406; }
  bool hasIOPorts() const override { return type_ == TEDSTYPE_DS2406; }
  void setIOPorts(const IOPortsData& ports) override { ports_ = ports; }
  IOPortsData getIOPorts() const override { return ports_; }

 private:
  const MemRegionDesc* region(unsigned i) const { return i < regions_.size() ? &regions_[i] : nullptr; }

  TEDSType type_ = TEDSTYPE_NONE;
  std::uint64_t serial_ = ~std::uint64_t{0};
  rompagedata_t romCode_;
  std::vector<rompagedata_t> data_;
  std::vector<MemRegionDesc> regions_;
  IOPortsData ports_;
};
