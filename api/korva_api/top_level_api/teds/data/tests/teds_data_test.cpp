// The TEDS record: the layouts of the chip table, the set-once type and
// serial number, and what assign copies.
#include <gtest/gtest.h>

#include "TEDSData.h"

namespace {

TEST(TedsData, ANewRecordIsUntyped) {
  TEDSData record;
  EXPECT_EQ(record.getTEDSType(), TEDSTYPE_NONE);
  EXPECT_EQ(record.getMemRegionCount(), 0u);
  EXPECT_EQ(record.getSerialNumber(), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_TRUE(record.getROMCodeRaw().empty());
  EXPECT_FALSE(record.hasTEDSMemory());
  EXPECT_FALSE(record.getIOPorts().valid);
  EXPECT_FALSE(record.hasMemRegionData(0));
}

// One row per region: name, bytes, pages, page bytes, address bytes,
// scratchpad, writeable, scratchpad CRC.
struct RegionCase {
  int type;
  unsigned index;
  const char* name;
  std::uint32_t bytes;
  std::uint8_t pages;
  std::uint32_t pageBytes;
  std::uint8_t addressBytes;
  std::uint8_t scratchpad;
  bool writeable;
  bool crc;
};

TEST(TedsData, TheChipTableLaysOutEveryChip) {
  const RegionCase cases[] = {
      {TEDSTYPE_DS2431, 0, "EEPROM", 128, 4, 32, 2, 8, true, true},
      {TEDSTYPE_DS2433, 0, "EEPROM", 512, 16, 32, 2, 32, true, true},
      {TEDSTYPE_DS2430A, 0, "APPLICATIONREGISTER", 8, 1, 8, 1, 8, true, false},
      {TEDSTYPE_DS2430A, 1, "EEPROM", 32, 1, 32, 1, 32, true, false},
      {TEDSTYPE_DS28EC20, 0, "EEPROM", 2560, 80, 32, 2, 32, true, true},
      {TEDSTYPE_DS2432, 0, "EEPROM", 128, 4, 32, 2, 0, false, false},
      {TEDSTYPE_DS2406, 0, "EEPROM", 128, 4, 32, 2, 1, true, true},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.index);
    TEDSData record;
    ASSERT_TRUE(record.setTEDSType(c.type));
    ASSERT_LT(c.index, record.getMemRegionCount());
    EXPECT_EQ(record.getMemRegionCount(), c.type == TEDSTYPE_DS2430A ? 2u : 1u);
    EXPECT_EQ(record.getMemRegionName(c.index), c.name);
    EXPECT_EQ(record.getMemRegionSize(c.index), c.bytes);
    EXPECT_EQ(record.getMemRegionBits(c.index), c.bytes * 8);
    EXPECT_EQ(record.getFirstPage(c.index), 0);
    EXPECT_EQ(record.getPageCount(c.index), c.pages);
    EXPECT_EQ(record.getEndPage(c.index), c.pages);
    EXPECT_EQ(record.getPageSize(c.index), c.pageBytes);
    EXPECT_EQ(record.getPageBits(c.index), c.pageBytes * 8);
    EXPECT_EQ(std::uint32_t{c.pages} * c.pageBytes, c.bytes);
    EXPECT_EQ(record.getAddressBytes(c.index), c.addressBytes);
    EXPECT_EQ(record.getScratchpadSize(c.index), c.scratchpad);
    EXPECT_EQ(record.isWriteable(c.index), c.writeable);
    EXPECT_EQ(record.hasScratchpadCRC(c.index), c.crc);
    EXPECT_TRUE(record.hasMemRegionData(c.index));
    EXPECT_TRUE(record.getMemRegionData(c.index).empty());
    EXPECT_EQ(record.hasTEDSMemory(), c.type != TEDSTYPE_DS2406);
    EXPECT_EQ(record.hasIOPorts(), c.type == TEDSTYPE_DS2406);
  }
}

TEST(TedsData, TheTypeIsSetOnce) {
  TEDSData record;
  EXPECT_FALSE(record.setTEDSType(0));
  EXPECT_FALSE(record.setTEDSType(8));
  EXPECT_EQ(record.getTEDSType(), TEDSTYPE_NONE);
  EXPECT_TRUE(record.setTEDSType(TEDSTYPE_DS2433));
  EXPECT_FALSE(record.setTEDSType(TEDSTYPE_DS2431));
  EXPECT_EQ(record.getTEDSType(), TEDSTYPE_DS2433);
  EXPECT_EQ(record.getPageCount(0), 16);
  EXPECT_EQ(record.getMemRegionSize(0), 512u);

  TEDSData unsupported;
  EXPECT_TRUE(unsupported.setTEDSType(TEDSTYPE_UNSUPPORTED));
  EXPECT_EQ(unsupported.getMemRegionCount(), 0u);
  EXPECT_FALSE(unsupported.hasMemRegionData(0));
  EXPECT_FALSE(unsupported.hasTEDSMemory());
}

TEST(TedsData, TheSerialNumberIsSetOnceWithin48Bits) {
  TEDSData record;
  EXPECT_FALSE(record.setSerialNumber(0x1000000000000));
  EXPECT_EQ(record.getSerialNumber(), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_TRUE(record.setSerialNumber(0xFFFFFFFFFFFF));
  EXPECT_FALSE(record.setSerialNumber(5));
  EXPECT_EQ(record.getSerialNumber(), 0xFFFFFFFFFFFFu);
}

TEST(TedsData, AssignCopiesAllButThePortState) {
  TEDSData source;
  source.setTEDSType(TEDSTYPE_DS2431);
  source.setSerialNumber(0x1A2B3C);
  source.setROMCodeRaw({0x2D, 1, 2, 3, 4, 5, 6, 7});
  source.setMemRegionData(0, {9, 8, 7});
  source.setWriteable(0, false);
  source.setIOPorts({true, true, true});

  TEDSData target;
  target.setIOPorts({false, true, true});
  target.assign(source);
  EXPECT_EQ(target.getTEDSType(), TEDSTYPE_DS2431);
  EXPECT_EQ(target.getSerialNumber(), 0x1A2B3Cu);
  EXPECT_EQ(target.getROMCodeRaw(), source.getROMCodeRaw());
  EXPECT_EQ(target.getMemRegionData(0), (rompagedata_t{9, 8, 7}));
  EXPECT_FALSE(target.isWriteable(0));
  EXPECT_FALSE(target.getIOPorts().channelA);
  EXPECT_TRUE(target.getIOPorts().channelB);

  target.assign(target);  // a self-assignment keeps everything
  EXPECT_EQ(target.getMemRegionData(0), (rompagedata_t{9, 8, 7}));
}

TEST(TedsData, AnInconsistentRegionIsStoredEmpty) {
  const MemRegionDesc bad(0, 4, 256, 1000, 2, 8, true, true, "EEPROM");
  EXPECT_EQ(bad.pageCount, 0);
  EXPECT_EQ(bad.regionBits, 0u);
  EXPECT_FALSE(bad.writeable);
  EXPECT_TRUE(bad.name.empty());
}

}  // namespace
