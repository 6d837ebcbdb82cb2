// Reading and writing TEDS memories on a recorded 1-Wire line over the
// simulated slaves: page checks and the read check, the DS2430A register,
// the DS2406 ports, the channel cache, the scratchpad writes with their
// checks, and the write's choice of chip.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "ApiErrorCodes.h"
#include "ManualWaitClock.h"
#include "TEDSHWAccess.h"
#include "TEDSHWCache.h"
#include "sim_chips/OneWireSlaves.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace sim = korva_api_sim;

// A line over simulated slaves that logs what the access sends and reads:
// "reset", "wXX" for a byte written, "rXX" for a byte read, "config".
// `corrupt` may change a byte read (its argument counts the bytes read).
class RecordedLine : public teds::IfTEDSHWConnection {
 public:
  std::vector<std::shared_ptr<IfOWDevice>> chain;
  std::vector<std::string> log;
  // Applied after the slaves have answered and before the byte is logged, so the slaves move on as
  // usual while the log and the caller both see the changed value. During the call the log does
  // not yet hold the current byte.
  std::function<std::uint8_t(std::uint8_t, int)> corrupt;

  int resetBus() override {
    log.push_back("reset");
    // The presence is only remembered here. The reset answers 0 on an empty line too, so a missing
    // chip shows through detect1WNodeDevice alone, and a change of `chain` is not noticed there
    // until the next reset.
    present_ = sim::onewire::resetPulseOn(chain);
    return 0;
  }
  int readByte(std::uint8_t& value) override {
    std::uint8_t byte = 0xFF;
    sim::onewire::readByteOn(chain, &byte);
    if (corrupt) byte = corrupt(byte, reads_);
    ++reads_;
    log.push_back(fmt::format("r{:02X}", byte));
    value = byte;
    return 0;
  }
  int writeByte(std::uint8_t value) override {
    log.push_back(fmt::format("w{:02X}", value));
    sim::onewire::writeByteOn(chain, value);
    return 0;
  }
  // Single bits move the slaves but leave no entry in the log, so the expected logs in the tests
  // hold only resets, whole bytes and configuration writes.
  int readBit(std::uint8_t& bit) override {
    bit = 1;
    sim::onewire::readBitOn(chain, &bit);
    return 0;
  }
  int writeBit(std::uint8_t bit) override {
    sim::onewire::writeBitOn(chain, bit);
    return 0;
  }
  // Without the triplet, a search over the chain has only readBit and writeBit to work with.
  bool supportsTriplet() override { return false; }
  int triplet(std::uint8_t, std::uint8_t&) override { return ERROR_TEDS_COMMUNICATION; }
  int writeConfig(std::uint8_t) override { return log.push_back("config"), 0; }
  int detect1WNodeDevice() override { return present_ ? 2 : 1; }
  int checkLine() override { return 0; }

  // The log from the first entry equal to `from` (or from the start).
  std::string joined(std::size_t first = 0) const {
    // `first` is an index into the log. The entries are joined by single spaces with none at the
    // ends, which lets the tests look for a run of bytes as one piece of text.
    std::string text;
    for (std::size_t i = first; i < log.size(); ++i) text += (text.empty() ? "" : " ") + log[i];
    return text;
  }

 private:
  bool present_ = false;
  int reads_ = 0;
};

class LineAccess : public teds::TEDSHWAccessCommon {
 public:
  // One line and one cache serve whatever board and channel a test names. A test changes the chips
  // through `line->chain` between calls and inspects the cache directly.
  std::shared_ptr<RecordedLine> line = std::make_shared<RecordedLine>();
  std::shared_ptr<teds::TEDSHWCache> cache = std::make_shared<teds::TEDSHWCache>();
  bool supported = true;
  int prepared = 0, restored = 0;

  int prepareHardware(std::uint32_t, std::uint32_t) override { return ++prepared, 0; }
  int restoreHardware(std::uint32_t, std::uint32_t) override { return ++restored, 0; }
  std::shared_ptr<teds::IfTEDSHWConnection> getConnection(std::uint32_t, std::uint32_t) override { return line; }
  std::int32_t getI2CBusMask(std::uint32_t, std::uint32_t) override { return 0x10000; }

 protected:
  bool channelSupportsTeds(std::uint32_t, std::uint32_t) override { return supported; }
  std::shared_ptr<teds::TEDSHWCache> channelCache(std::uint32_t, std::uint32_t) override { return cache; }
};

// A TEDS page: the checksum byte, then 31 bytes from `first` on.
Bytes page(std::uint8_t first) {
  Bytes user(31);
  std::iota(user.begin(), user.end(), first);
  const std::uint32_t sum = std::accumulate(user.begin(), user.end(), 0u);
  // The byte makes the sum of all 32 bytes a multiple of 256. For page(0x10) the user bytes add up
  // to 961, 961 % 256 = 193, and the checksum is 256 - 193 = 63 (0x3F). The outer remainder turns
  // 256 into 0 when the user bytes already add up to a multiple of 256.
  Bytes bytes{static_cast<std::uint8_t>((0x100 - sum % 256) % 256)};
  bytes.insert(bytes.end(), user.begin(), user.end());
  return bytes;
}

std::shared_ptr<sim::ds2431::Device> ds2431(std::uint64_t serial, const std::vector<Bytes>& pages) {
  auto chip = std::make_shared<sim::ds2431::Device>(serial);
  // Each page starts at a multiple of 32 whatever its length; pages not given keep the content the
  // simulated chip starts with.
  for (std::size_t p = 0; p < pages.size(); ++p) chip->loadMemory(pages[p].data(), pages[p].size(), 32 * p);
  return chip;
}

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The user bytes of the four pages do not overlap (0x10 to 0x2E, 0x30 to 0x4E and so on), so a
// page stored in the wrong place would show in a comparison.
const std::vector<Bytes> kFourPages = {page(0x10), page(0x30), page(0x50), page(0x70)};

// The read check's pauses and the programming waits on a manual clock.
class TedsMemoryTest : public testing::Test {
 protected:
  // Waits are recorded in `sleeps` in the order they are asked for, which makes the number of
  // retries and of programmed blocks countable.
  korva_test::ManualWaitClock clock;
};
using TedsMemoryRead = TedsMemoryTest;
using TedsMemoryWrite = TedsMemoryTest;

// --- reading ---------------------------------------------------------------

TEST_F(TedsMemoryRead, ChecksumBytesAreDroppedAndBadPagesWarned) {
  Bytes bad = page(0x30);
  // Byte 5 goes from 0x34 to 0x35, so the page adds up to 1 modulo 256 and its checksum fails.
  bad[5] ^= 0x01;
  struct Case {
    const char* name;
    std::vector<Bytes> pages;
    std::int32_t flags;
    int result;
    std::size_t stored;
  };
  // Flag 1 tests the checksums and flag 2 drops them from the stored data, 31 bytes a page in
  // place of 32. The third case still answers 0 with all 128 bytes stored: readTEDS does not pass
  // the page warning on to its caller.
  const Case cases[] = {
      {"good pages, flags 1|2", kFourPages, 1 | 2, 0, 4 * 31},
      {"good pages, flags 0", kFourPages, 0, 0, 4 * 32},
      {"a bad page, flag 1", {page(0x10), bad, page(0x50), page(0x70)}, 1, 0, 4 * 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineAccess access;
    access.line->chain = {ds2431(0x1A2B3C, c.pages)};
    auto record = std::make_shared<TEDSData>();
    EXPECT_EQ(access.readTEDS(record, 0, 2, c.flags), c.result);
    ASSERT_EQ(record->getTEDSType(), TEDSTYPE_DS2431);
    const Bytes data = record->getMemRegionData(0);
    EXPECT_EQ(data.size(), c.stored);
    if (c.flags & 2) {
      const Bytes first = page(0x10);
      // The expected bytes start at index 1, behind the checksum.
      EXPECT_EQ(Bytes(data.begin(), data.begin() + 31), Bytes(first.begin() + 1, first.end()));
    }
    EXPECT_EQ(access.prepared, 1);
    EXPECT_EQ(access.restored, 1);
  }
  // The warning of copyEEPromData itself.
  LineAccess access;
  TEDSData record;
  // No ROM code is decoded here, so the chip type, which tells the memory layout, is set by hand.
  record.setTEDSType(TEDSTYPE_DS2431);
  EXPECT_EQ(access.copyEEPromData(record, {{page(0x10), bad, page(0x50), page(0x70)}}, 1), WARNING_TEDS_READ_CHECK);
  EXPECT_EQ(access.copyEEPromData(record, {kFourPages}, 1), 0);
}

TEST_F(TedsMemoryRead, UnderTheReadCheckABadPageMustRepeat) {
  Bytes bad = page(0x30);
  bad[5] ^= 0x01;
  const std::vector<Bytes> pages = {page(0x10), bad, page(0x50), page(0x70)};
  {
    SCOPED_TRACE("the same bad content twice");
    clock.sleeps.clear();
    LineAccess access;
    access.line->chain = {ds2431(7, pages)};
    auto record = std::make_shared<TEDSData>();
    // Flag 8 alone makes a page with a failing checksum be read again. The second read gives the
    // same content, which is then accepted as what the chip really holds.
    EXPECT_EQ(access.readTEDS(record, 0, 2, 8), 0);
    const Bytes data = record->getMemRegionData(0);
    EXPECT_EQ(Bytes(data.begin() + 32, data.begin() + 64), bad);
    // One pause for one repeat: the three good pages are taken at their first read.
    EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{100}));
    // Both reads have the same content and leave a single entry in the list; the three different
    // contents below leave three.
    EXPECT_EQ(access.pageCRCs().size(), 1u);
  }
  {
    SCOPED_TRACE("three different contents");
    clock.sleeps.clear();
    LineAccess access;
    access.line->chain = {ds2431(7, pages)};
    // Every read of byte 5 of page 1 (address 0x20) comes back different.
    int pass = 0;
    // The line is captured as a plain pointer because the line itself owns this function; a shared
    // pointer would keep both alive for ever.
    access.line->corrupt = [line = access.line.get(), &pass](std::uint8_t byte, int) {
      const auto& log = line->log;
      // Walks back to the entry after the last 0xF0 command, which is the low address byte, with
      // the high byte behind it. This relies on each page being read with a command and address of
      // its own.
      std::size_t address = log.size();
      while (address > 0 && log[address - 1] != "wF0") --address;
      // Leaves the byte alone unless the command was for address 0x20 and both address bytes are
      // logged. The size test also keeps the unsigned subtraction in the next step from wrapping.
      if (address == 0 || address + 2 > log.size() || log[address] != "w20") return byte;
      // What remains after the two address bytes is the number of data bytes already logged, so 5
      // means byte 5 is being read now. It comes back as 0x36, 0x37 and 0x38 in the three passes,
      // and none of these makes the checksum right.
      return log.size() - address - 2 == 5 ? static_cast<std::uint8_t>(byte + ++pass) : byte;
    };
    auto record = std::make_shared<TEDSData>();
    EXPECT_EQ(access.readTEDS(record, 0, 2, 8), ERROR_TEDS_READ_CHECK);
    EXPECT_EQ(pass, 3);
    // Three reads have two pauses between them; there is none after the last one, and nothing is
    // stored in the record.
    EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{100, 100}));
    EXPECT_TRUE(record->getMemRegionData(0).empty());
    EXPECT_EQ(access.pageCRCs().size(), 3u);
  }
}

TEST_F(TedsMemoryRead, TheDs2430aRegisterIsReadOnceLockedAndCoveredByTheChecksum) {
  const Bytes reg = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37};
  Bytes user(31);
  std::iota(user.begin(), user.end(), 1);
  // The register adds 412 and the user bytes 496, 908 together, so the checksum is 256 - 908 % 256
  // = 116. The EEPROM alone then gives 116 + 496 = 612, which is 100 modulo 256 and fails.
  const std::uint32_t sum = std::accumulate(reg.begin(), reg.end(), 0u) + std::accumulate(user.begin(), user.end(), 0u);
  Bytes eeprom{static_cast<std::uint8_t>((0x100 - sum % 256) % 256)};
  eeprom.insert(eeprom.end(), user.begin(), user.end());
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "writable");
    auto chip = std::make_shared<sim::ds2430a::Device>(0x55);
    chip->loadMemory(eeprom.data(), eeprom.size(), 0);
    chip->loadApplicationRegister(reg.data(), reg.size(), 0);
    if (locked) chip->lockApplicationRegister();
    LineAccess access;
    access.line->chain = {chip};
    auto record = std::make_shared<TEDSData>();
    EXPECT_EQ(access.readTEDS(record, 0, 1, 1), 0);
    // Region 0 is the application register and region 1 the EEPROM. A register that is still
    // writable is left empty in the record.
    EXPECT_EQ(record->getMemRegionData(0), locked ? reg : Bytes());
    EXPECT_EQ(record->getMemRegionData(1), eeprom);
    // The checksum holds only over both regions together: the record read
    // without the register warned and is not kept.
    EXPECT_EQ(access.cache->size(), locked ? 1u : 0u);
  }
}

TEST_F(TedsMemoryRead, PortsOfAnotherChipAreNotAskedFor) {
  LineAccess access;
  TEDSData record;
  // The type in the record decides, not the line: the refusal comes before a reset or a byte is
  // sent.
  record.setTEDSType(TEDSTYPE_DS2431);
  bool a = true, b = true;
  EXPECT_EQ(access.readIOPorts(*access.line, record, teds::kSkipRom, a, b), ERROR_TEDS_NOT_SUPPORTED);
  EXPECT_TRUE(access.line->log.empty());
}

TEST_F(TedsMemoryRead, MatchRomSendsTheRecordsRomCode) {
  LineAccess access;
  TEDSData record;
  const Bytes rom = {0x2D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x00, 0xEC};
  record.setROMCodeRaw(rom);
  EXPECT_EQ(access.selectDevice(*access.line, record, teds::kMatchRom), 0);
  // The eight bytes follow the 0x55 command in stored order, family code first and CRC last.
  EXPECT_EQ(access.line->joined(), "reset w55 w2D w3C w2B w1A w00 w00 w00 wEC");
  EXPECT_EQ(access.selectDevice(*access.line, record, 2), ERR_INTERNAL_ERROR);
}

TEST_F(TedsMemoryRead, AChainReadServesUnchangedChipsFromTheCache) {
  LineAccess access;
  Bytes bad = page(0x30);
  bad[5] ^= 0x01;
  access.line->chain = {ds2431(0x1A2B3C, kFourPages), ds2431(1, kFourPages),
                        ds2431(2, {page(0x10), bad, page(0x50), page(0x70)})};
  std::vector<std::shared_ptr<TEDSData>> first, second, third;
  ASSERT_EQ(access.readTEDSChain(first, 0, 4, 1), 0);
  ASSERT_EQ(first.size(), 3u);
  // The chip whose page failed its checksum is not kept.
  EXPECT_EQ(access.cache->size(), 2u);
  ASSERT_EQ(access.readTEDSChain(second, 0, 4, 1), 0);
  ASSERT_EQ(second.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The chips come back in the order of the search, not of `chain`, so the one with the bad page
    // is found by its serial number.
    const bool warned = first[i]->getSerialNumber() == 2;
    // Pointers are compared on purpose: the same object means that the record came from the cache,
    // a new one that the memory was read again.
    EXPECT_EQ(first[i] == second[i], !warned) << i;
  }
  // The cached records were read with flag 1. A read with other flags does not take them and
  // builds new records for all three chips.
  ASSERT_EQ(access.readTEDSChain(third, 0, 4, 0), 0);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(third[i], second[i]) << i;

  access.line->chain.clear();
  // An empty line drops the cached records of the channel but leaves the caller's list as it was,
  // unlike identifyTEDSChain, which empties it.
  EXPECT_EQ(access.readTEDSChain(third, 0, 4, 0), WARNING_TEDS_NOT_FOUND);
  EXPECT_EQ(third.size(), 3u) << "the list is not touched";
  EXPECT_EQ(access.cache->size(), 0u);

  access.supported = false;
  EXPECT_EQ(access.readTEDSChain(third, 0, 4, 0), ERROR_TEDS_NOT_SUPPORTED);
  // Three full reads and the one on the empty line. The unsupported channel is refused before its
  // hardware is prepared.
  EXPECT_EQ(access.prepared, 4);
}

// --- writing ---------------------------------------------------------------

// The scratchpad writes in the log: the address of each Write Scratchpad
// (0x0F) with the number of data bytes before the next read.
std::vector<unsigned> blockAddresses(const RecordedLine& line, unsigned addressBytes) {
  std::vector<unsigned> addresses;
  // The bound keeps the address bytes behind a command inside the log.
  for (std::size_t i = 0; i + addressBytes < line.log.size(); ++i) {
    // A data byte of 0x0F looks the same in the log as the command, so memory contents used with
    // this helper must not contain it.
    if (line.log[i] != "w0F") continue;
    unsigned address = 0;
    // The low byte comes first: "w20 w00" gives 0x20 | 0x00 << 8 = 32. substr(1) takes off the
    // leading "w".
    for (unsigned b = 0; b < addressBytes; ++b)
      address |= std::stoul(line.log[i + 1 + b].substr(1), nullptr, 16) << (8 * b);
    addresses.push_back(address);
  }
  return addresses;
}

std::shared_ptr<TEDSData> readBack(LineAccess& access, std::int32_t flags = 0) {
  auto record = std::make_shared<TEDSData>();
  // An EXPECT, since the ASSERT macros of GoogleTest return without a value and cannot be used in
  // a function that has a result.
  EXPECT_EQ(access.readTEDS(record, 0, 2, flags), 0);
  return record;
}

TEST_F(TedsMemoryWrite, ADs2431PageGoesOutInFourCheckedBlocks) {
  LineAccess access;
  access.line->chain = {ds2431(0x1A2B3C, kFourPages)};
  auto record = readBack(access);
  Bytes data = record->getMemRegionData(0);
  const Bytes fresh = page(0xA0);
  std::copy(fresh.begin(), fresh.end(), data.begin() + 32);
  record->setMemRegionData(0, data);
  // Puts the record into the cache so that the check after the write can show that writing drops
  // it.
  access.cache->store(0, record->getROMCodeRaw(), record);
  access.line->log.clear();
  ASSERT_EQ(access.writeTEDS(record, 0, 2, 0), 0);
  EXPECT_EQ(access.cache->size(), 0u);
  // All 128 bytes go out in sixteen blocks of 8, although only the second page has changed.
  EXPECT_EQ(blockAddresses(*access.line, 2),
            (std::vector<unsigned>{0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120}));
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>(16, 20));
  // One block: write with its CRC read, read back with TA1 TA2 E/S, copy
  // with them, the confirmation.
  const std::string log = access.line->joined();
  const std::size_t at = log.find("w0F w20 w00");
  ASSERT_NE(at, std::string::npos);
  // The cut ends at the next write command. That one exists because page 1 is followed by further
  // blocks.
  std::string block = log.substr(at, log.find("w0F", at + 1) - at);
  std::string written = "w0F w20 w00";
  for (int i = 0; i < 8; ++i) written += fmt::format(" w{:02X}", fresh[i]);
  EXPECT_EQ(block.rfind(written, 0), 0u) << block;
  // The chip returns the address 0x0020 and 0x07, the offset of the last byte in a full block of
  // eight. The copy command has to repeat these three bytes exactly.
  EXPECT_NE(block.find("wAA r20 r00 r07"), std::string::npos) << block;
  EXPECT_NE(block.find("w55 w20 w00 w07 rAA"), std::string::npos) << block;
  EXPECT_EQ(readBack(access)->getMemRegionData(0), data);

  access.line->log.clear();
  // A page one byte short is refused before anything is sent.
  EXPECT_EQ(access.writeEEPRomPage(*access.line, *record, teds::kSkipRom, 0, 1, Bytes(31, 0)), ERROR_TEDS_WRITE_CHECK);
  EXPECT_TRUE(access.line->log.empty());
}

TEST_F(TedsMemoryWrite, UserBytesGetTheirChecksumsAndMustFit) {
  LineAccess access;
  access.line->chain = {std::make_shared<sim::ds2433::Device>(0x4242)};
  auto record = readBack(access);
  ASSERT_EQ(record->getTEDSType(), TEDSTYPE_DS2433);
  // The chip has 16 pages with 31 user bytes each, 496 in all, so 497 is the first length that
  // does not fit. No scratchpad write may have gone out by then.
  record->setMemRegionData(0, Bytes(497, 1));
  access.line->log.clear();
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 2), ERROR_TEDS_DATA_INVALID);
  EXPECT_EQ(std::count(access.line->log.begin(), access.line->log.end(), "w0F"), 0);

  record->setMemRegionData(0, Bytes(496, 1));
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 2 | 1), 0);
  const Bytes ones = readBack(access)->getMemRegionData(0);
  // 31 ones add up to 31, which makes each checksum 256 - 31 = 225.
  for (std::size_t p = 0; p < 16; ++p) EXPECT_EQ(ones[32 * p], static_cast<std::uint8_t>(0x100 - 31)) << p;

  record->setMemRegionData(0, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 2), 0);
  // Ten bytes were given and the rest is filled with zeros, up to the end of the chip. Reading
  // with flag 1 | 2 returns the user bytes without checksums.
  const Bytes padded = readBack(access, 1 | 2)->getMemRegionData(0);
  ASSERT_EQ(padded.size(), 496u);
  EXPECT_EQ(Bytes(padded.begin(), padded.begin() + 11), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  const Bytes raw = readBack(access)->getMemRegionData(0);
  // The first page adds up to 55, so its checksum is 201. The pages of zeros have the checksum 0.
  EXPECT_EQ(raw[0], static_cast<std::uint8_t>(0x100 - 55));
  for (std::size_t p = 1; p < 16; ++p) EXPECT_EQ(raw[32 * p], 0x00) << p;
}

TEST_F(TedsMemoryWrite, TheDs2430aTakesOneBlockAndItsLockedRegisterIsKept) {
  const Bytes reg = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37};
  auto chip = std::make_shared<sim::ds2430a::Device>(0x77);
  chip->loadApplicationRegister(reg.data(), reg.size(), 0);
  chip->lockApplicationRegister();
  LineAccess access;
  access.line->chain = {chip};
  auto record = readBack(access);
  ASSERT_EQ(record->getMemRegionData(0), reg);
  Bytes eeprom(32);
  std::iota(eeprom.begin(), eeprom.end(), 0x40);
  record->setMemRegionData(1, eeprom);
  access.line->log.clear();
  ASSERT_EQ(access.writeTEDS(record, 0, 2, 0), 0);
  // This chip takes a single address byte and all 32 bytes in one block, unlike the blocks of
  // eight above.
  EXPECT_EQ(blockAddresses(*access.line, 1), (std::vector<unsigned>{0}));
  const std::string log = access.line->joined();
  // The copy with the validation key ends the write: no confirmation read.
  EXPECT_EQ(log.size() - log.rfind("w55 wA5"), std::string("w55 wA5").size()) << log;
  EXPECT_EQ(log.find("w99"), std::string::npos) << "the locked register is not written";
  EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{20}));
  EXPECT_EQ(readBack(access)->getMemRegionData(1), eeprom);

  // A record that would change the locked register: the EEPROM is still
  // written, the answer says the register was not.
  std::iota(eeprom.begin(), eeprom.end(), 0x60);
  record->setMemRegionData(1, eeprom);
  // The new content differs from what the chip holds. In the step before, the record had the
  // register's own bytes, and leaving them unwritten counted as success.
  record->setMemRegionData(0, Bytes(8, 0x11));
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), ERROR_TEDS_WRITE_LOCKED);
  const auto after = readBack(access);
  EXPECT_EQ(after->getMemRegionData(1), eeprom);
  EXPECT_EQ(after->getMemRegionData(0), reg);
}

TEST_F(TedsMemoryWrite, AnUnlockedDs2430aRegisterWithoutDataStaysUnlocked) {
  auto chip = std::make_shared<sim::ds2430a::Device>(0x78);
  LineAccess access;
  access.line->chain = {chip};
  auto record = readBack(access);
  ASSERT_TRUE(record->getMemRegionData(0).empty());
  record->setMemRegionData(1, Bytes(32, 0x12));
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), 0);
  // The log still covers both the read and the write, and the 0x5A command that locks the register
  // appears in neither.
  EXPECT_EQ(access.line->joined().find("w5A"), std::string::npos);
  EXPECT_TRUE(access.isAppliationRegisterWritable(*access.line, *record, teds::kSkipRom));

  // With data it is written and locked.
  const Bytes reg = {1, 2, 3, 4, 5, 6, 7, 8};
  record->setMemRegionData(0, reg);
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), 0);
  // The chip itself is asked. Locking also changes later reads: the register is now part of the
  // record, as the next check shows.
  EXPECT_FALSE(access.isAppliationRegisterWritable(*access.line, *record, teds::kSkipRom));
  EXPECT_EQ(readBack(access)->getMemRegionData(0), reg);
}

TEST_F(TedsMemoryWrite, ADs2406GetsItsPortsAndAWarning) {
  auto chip = std::make_shared<sim::ds2406::Device>(0x99);
  LineAccess access;
  access.line->chain = {chip};
  auto record = readBack(access);
  ASSERT_TRUE(record->hasIOPorts());
  ASSERT_TRUE(record->getIOPorts().valid);
  record->setIOPorts({true, false, true});
  access.line->log.clear();
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), WARNING_TEDS_WRITE_SUPPORT);
  // The status write carries the address 0x0007, low byte first, and then the new port value. The
  // warning is the answer even though the ports were set, because the chip's memory is not
  // written.
  EXPECT_NE(access.line->joined().find("w55 w07 w00 w3F"), std::string::npos) << access.line->joined();

  // The last member is now false: ports that are not valid are not written, whatever the first two
  // say.
  record->setIOPorts({true, true, false});
  access.line->log.clear();
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), WARNING_TEDS_WRITE_SUPPORT);
  EXPECT_EQ(access.line->joined().find("w07 w00"), std::string::npos);
}

TEST_F(TedsMemoryWrite, TheMatchingChipOfAChainIsSelected) {
  LineAccess access;
  auto other = ds2431(1, kFourPages);
  auto target = ds2431(0x1A2B3C, kFourPages);
  // The record is read while the target is alone on the line, which gives it the ROM code used
  // later to pick the chip out of two.
  access.line->chain = {target};
  auto record = readBack(access);
  access.line->chain = {other, target};
  Bytes data = record->getMemRegionData(0);
  data[40] ^= 0xFF;
  record->setMemRegionData(0, data);
  access.line->log.clear();
  ASSERT_EQ(access.writeTEDS(record, 0, 2, 0), 0);
  const std::string log = access.line->joined();
  EXPECT_NE(log.find("w55 w2D w3C w2B w1A w00 w00 w00 wEC w0F"), std::string::npos);
  // Skip ROM would address both chips at once and write the data into the other one as well.
  EXPECT_EQ(log.find("wCC"), std::string::npos);
  // A single read needs one chip on the line, so the two are put on it in turn to show that one
  // changed and the other did not.
  access.line->chain = {target};
  EXPECT_EQ(readBack(access)->getMemRegionData(0), data);
  access.line->chain = {other};
  EXPECT_EQ(readBack(access)->getMemRegionData(0), concat(kFourPages));

  // No chip of the record's type and serial number.
  access.line->chain = {other};
  // The remaining chip has the right type but another serial number, and that is enough to refuse
  // the write.
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), ERROR_TEDS_WRITE_CHECK);
  access.line->chain.clear();
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), WARNING_TEDS_NOT_FOUND);

  access.supported = false;
  const int before = access.prepared;
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 0), ERROR_TEDS_NOT_SUPPORTED);
  EXPECT_EQ(access.prepared, before);
  access.line->chain = {target};
  // The channel is still marked as unsupported here: flag 4 lets the write pass that check.
  EXPECT_EQ(access.writeTEDS(record, 0, 2, 4), 0);
}

TEST_F(TedsMemoryWrite, AWriteableRegionWithoutScratchpadIsRefused) {
  LineAccess access;
  TEDSData record;
  record.setTEDSType(TEDSTYPE_DS2432);
  // Marking the region writeable and passing a full page of 32 bytes rules out other grounds for a
  // refusal, which leaves the missing scratchpad support of this chip type.
  record.setWriteable(0, true);
  EXPECT_EQ(access.writeEEPRomPage(*access.line, record, teds::kSkipRom, 0, 0, Bytes(32, 0)), ERROR_TEDS_WRITE_SUPPORT);
  EXPECT_TRUE(access.line->log.empty());
}

}  // namespace
