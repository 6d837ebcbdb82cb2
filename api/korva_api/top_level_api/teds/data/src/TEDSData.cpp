// The TEDS record and the memory layouts of the supported chips.
#include "TEDSData.h"

#include <utility>

namespace {

constexpr std::uint64_t kSerialUnset = ~std::uint64_t{0};
constexpr std::uint64_t kSerialMax = 0xFFFFFFFFFFFF;
constexpr char kEeprom[] = "EEPROM";
constexpr char kApplicationRegister[] = "APPLICATIONREGISTER";

struct RegionRow {
  TEDSType type;
  std::uint8_t pageCount;
  std::uint32_t pageBits;
  std::uint8_t addressBytes;
  std::uint8_t scratchpadSize;
  bool writeable;
  bool scratchpadCRC;
  const char* name;
};

// The regions of every chip, in region order; every region starts at page 0.
constexpr RegionRow kChipTable[] = {
    {TEDSTYPE_DS2431, 4, 256, 2, 8, true, true, kEeprom},
    {TEDSTYPE_DS2433, 16, 256, 2, 32, true, true, kEeprom},
    {TEDSTYPE_DS2430A, 1, 64, 1, 8, true, false, kApplicationRegister},
    {TEDSTYPE_DS2430A, 1, 256, 1, 32, true, false, kEeprom},
    {TEDSTYPE_DS28EC20, 80, 256, 2, 32, true, true, kEeprom},
    {TEDSTYPE_DS2432, 4, 256, 2, 0, false, false, kEeprom},
    {TEDSTYPE_DS2406, 4, 256, 2, 1, true, true, kEeprom},
};

}  // namespace

MemRegionDesc::MemRegionDesc(std::uint8_t firstPage, std::uint8_t pageCount, std::uint32_t pageBits,
                             std::uint32_t regionBits, std::uint8_t addressBytes, std::uint8_t scratchpadSize,
                             bool writeable, bool scratchpadCRC, std::string name) {
  if (regionBits != std::uint64_t{pageCount} * pageBits) return;
  this->firstPage = firstPage;
  this->pageCount = pageCount;
  this->pageBits = pageBits;
  this->regionBits = regionBits;
  this->addressBytes = addressBytes;
  this->scratchpadSize = scratchpadSize;
  this->writeable = writeable;
  this->scratchpadCRC = scratchpadCRC;
  this->name = std::move(name);
}

IfTEDSData& TEDSData::assign(const IfTEDSData& other) {
  const auto* source = dynamic_cast<const TEDSData*>(&other);
  if (source == nullptr) return *this;
  type_ = source->type_;
  serial_ = source->serial_;
  if (source != this) {
    romCode_ = source->romCode_;
    data_ = source->data_;
    regions_ = source->regions_;
  }
  return *this;
}

bool TEDSData::setTEDSType(int type) {
  if (type_ != TEDSTYPE_NONE) return false;
  if (type <= TEDSTYPE_NONE || type > TEDSTYPE_DS2406) return false;
  type_ = type;
  regions_.clear();
  for (const RegionRow& row : kChipTable) {
    if (row.type != type) continue;
    regions_.emplace_back(0, row.pageCount, row.pageBits, row.pageCount * row.pageBits, row.addressBytes,
                          row.scratchpadSize, row.writeable, row.scratchpadCRC, row.name);
  }
  data_.resize(regions_.size());
  return true;
}

bool TEDSData::setSerialNumber(std::uint64_t serial) {
  if (serial > kSerialMax || serial_ != kSerialUnset) return false;
  serial_ = serial;
  return true;
}

std::string TEDSData::getMemRegionName(unsigned i) const { return region(i) ? region(i)->name : std::string(); }
std::uint32_t TEDSData::getMemRegionBits(unsigned i) const { return region(i) ? region(i)->regionBits : 0; }
std::uint8_t TEDSData::getFirstPage(unsigned i) const { return region(i) ? region(i)->firstPage : 0; }
std::uint8_t TEDSData::getEndPage(unsigned i) const {
  return region(i) ? static_cast<std::uint8_t>(region(i)->firstPage + region(i)->pageCount) : 0;
}
std::uint8_t TEDSData::getPageCount(unsigned i) const { return region(i) ? region(i)->pageCount : 0; }
std::uint32_t TEDSData::getPageBits(unsigned i) const { return region(i) ? region(i)->pageBits : 0; }
bool TEDSData::isWriteable(unsigned i) const { return region(i) && region(i)->writeable; }
void TEDSData::setWriteable(unsigned i, bool writeable) {
  if (i < regions_.size()) regions_[i].writeable = writeable;
}
std::uint8_t TEDSData::getAddressBytes(unsigned i) const { return region(i) ? region(i)->addressBytes : 0; }
std::uint8_t TEDSData::getScratchpadSize(unsigned i) const { return region(i) ? region(i)->scratchpadSize : 0; }
bool TEDSData::hasScratchpadCRC(unsigned i) const { return region(i) && region(i)->scratchpadCRC; }

void TEDSData::setMemRegionData(unsigned i, const rompagedata_t& data) {
  if (i < data_.size()) data_[i] = data;
}

rompagedata_t TEDSData::getMemRegionData(unsigned i) const { return i < data_.size() ? data_[i] : rompagedata_t(); }
