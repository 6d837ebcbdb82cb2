// Reading the memories of the TEDS chips on a channel's line: device
// selection, the pages of every region with their read check, the DS2430A
// application register, the DS2406 ports, the scratchpad read the writer
// uses, and the channel's cache of chain reads.
#include <functional>
#include <numeric>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "KorvaBoardMgr.h"
#include "OneWireSearch.h"
#include "StringUtils.h"
#include "TEDSHWAccess.h"
#include "TEDSHWAccessSteps.h"
#include "TEDSHWCache.h"
#include "TedsFacet.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"
#include "signatures/TedsAccessSignatures.h"
#include "signatures/UpdaterSignatures.h"
#include "uni/crc.h"

namespace teds {
namespace {

// The first two are ROM commands, which pick the chip right after a bus reset. The others are
// function commands that a chip takes only once it has been picked, so selectDevice has to run
// before each of them.
constexpr std::uint8_t kSkipRomCommand = 0xCC;
constexpr std::uint8_t kMatchRomCommand = 0x55;
constexpr std::uint8_t kReadMemory = 0xF0;
constexpr std::uint8_t kReadApplicationRegister = 0xC3;
constexpr std::uint8_t kReadStatusRegister = 0x66;
constexpr std::uint8_t kReadScratchpad = 0xAA;
constexpr std::uint8_t kChannelAccess = 0xF5;
// Reset the activity latches, interleaved, both channels, no CRC.
constexpr std::uint8_t kChannelControl1 = 0xDC;
constexpr std::uint8_t kChannelControl2 = 0xFF;
constexpr std::uint8_t kDs2430aScratchpadKey = 0xA5;
// Counts the repeats after the first read: readMemRegion reads a page at most three times and
// pauses after the first and the second read.
constexpr int kReadCheckRetries = 2;
constexpr std::uint32_t kReadCheckPauseMs = 100;

// Fingerprint of a page's content for the read check. The register starts with all bits set and
// the result is inverted, so zero bytes at the start of a page also change the value.
std::uint32_t crc32Of(const rompagedata_t& page) {
  std::uint32_t crc = 0xFFFFFFFF;
  uni::crc32Update(crc, page.data(), page.size());
  return ~crc;
}

}  // namespace

// Adds up in 32 bits, so nothing is lost before the caller takes the sum modulo 256: {0xFF, 0x01}
// gives 256, which counts as 0. An empty page gives 0 and so passes a checksum test.
std::uint32_t byteSum(const rompagedata_t& bytes) {
  return std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0});
}

// search() starts the enumeration and next() continues it until no further chip is found. The
// result is empty when nothing answers, and callers must be ready for that.
std::vector<rompagedata_t> searchRomCodes(IfTEDSHWConnection& link) {
  std::vector<rompagedata_t> codes;
  i2c_generic::OWSearch search(link);
  for (bool found = search.search(); found; found = search.next()) codes.push_back(search.getRomCodes());
  return codes;
}

// The chain read looks its records up in this cache, while readTEDSPrepared and writeTEDSPrepared
// clear it before they work on the chip.
std::shared_ptr<TEDSHWCache> TEDSHWAccessCommon::channelCache(std::uint32_t board, std::uint32_t channel) {
  return getBoardMgr()
      .part<BoardFacetAccess>(static_cast<int>(board))
      ->facet<TedsFacet>()
      .tedsHWCache(static_cast<int>(channel));
}

// Every command to a chip starts here: a bus reset ends whatever was under way, then the ROM
// command picks the chip. kSkipRom addresses whatever is on the line and so suits a single chip
// only; kMatchRom needs the record to hold the chip's ROM code. A negative result is a warning
// with the selection sent, so callers that tolerate warnings test for rc > 0.
int TEDSHWAccessCommon::selectDevice(IfTEDSHWConnection& link, const IfTEDSData& record, int mode) {
  if (int rc = link.resetBus(); rc > 0) return rc;
  int rc = 0;
  if (mode == kSkipRom) {
    rc = link.writeByte(kSkipRomCommand);
  } else if (mode == kMatchRom) {
    rc = link.writeByte(kMatchRomCommand);
    // The chip compares the ROM code byte by byte, so one byte that was not sent spoils the
    // selection; the loop stops at the first error.
    for (std::uint8_t byte : record.getROMCodeRaw()) {
      if (rc > 0) break;
      rc = link.writeByte(byte);
    }
  } else {
    return ERR_INTERNAL_ERROR;
  }
  // An error of the reset itself is returned as it is, but a failed ROM command becomes
  // ERROR_TEDS_COMMUNICATION, after a reset that takes the chips out of the half-sent selection.
  if (rc > 0) {
    link.resetBus();
    return ERROR_TEDS_COMMUNICATION;
  }
  return rc;
}

// Reads one page as select, command, address, data, reset. Warnings are traced and dropped, so the
// result is either 0 or an error.
int TEDSHWAccessCommon::readEEPRomPage(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                                       unsigned page, rompagedata_t& bytes) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "teds::TEDSHWAccessCommon::readEEPRomPage");
  // A warning goes on; an error ends the read, after a reset of the line
  // where a command was under way.
  const auto failed = [&](int rc, bool reset) {
    korva_trace::logResult(trace, rc);
    if (rc > 0 && reset) link.resetBus();
    return rc > 0;
  };
  if (int rc = selectDevice(link, record, mode); failed(rc, false)) return rc;
  if (int rc = link.writeByte(kReadMemory); failed(rc, true)) return rc;
  const std::uint32_t address = page * record.getPageSize(region) + record.getFirstPage(region);
  if (int rc = link.writeAddress(address, record.getAddressBytes(region)); failed(rc, false)) return rc;
  if (int rc = link.checkLine(); failed(rc, true)) return rc;
  // The page is collected in a local buffer and handed over only after the closing reset, so on an
  // error the caller's bytes stay as they were.
  rompagedata_t read(record.getPageSize(region), 0);
  for (std::uint8_t& byte : read) {
    if (int rc = link.readByte(byte); failed(rc, true)) return rc;
  }
  // The chip would go on sending the following addresses; the reset ends the read command.
  if (int rc = link.resetBus(); failed(rc, false)) return rc;
  bytes = std::move(read);
  return 0;
}

// Runs the steps in order and stops at the first error. A failed status read also answers false,
// so false means "locked or unknown" and callers must not take it as proof of a lock.
bool TEDSHWAccessCommon::isAppliationRegisterWritable(IfTEDSHWConnection& link, const IfTEDSData& record, int mode) {
  korva_trace::TedsConnectionTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "teds::TEDSHWAccessCommon::isAppliationRegisterWritable", &link);
  // Read Status Register from address 0: the status byte.
  std::uint8_t status = 0;
  const std::function<int()> steps[] = {
      [&] { return selectDevice(link, record, mode); }, [&] { return link.writeByte(kReadStatusRegister); },
      [&] { return link.writeByte(0x00); }, [&] { return link.checkLine(); }, [&] { return link.readByte(status); }};
  for (const auto& step : steps) {
    if (korva_trace::logResult(trace, step()) > 0) return false;
  }
  // Both low bits must be set: 0xFF counts as writable, 0xFE and 0xFC do not. A status that was
  // never filled in stays 0 and counts as not writable.
  return (status & 0x03) == 0x03;
}

// Delivers either the whole register or nothing: bytes is emptied first and again on every error
// after that. A result of 0 with empty bytes therefore means an unlocked register, which
// readMemRegion keeps as an empty page.
int TEDSHWAccessCommon::readApplicationRegisterPage(IfTEDSHWConnection& link, const IfTEDSData& record, int mode,
                                                    unsigned region, rompagedata_t& bytes) {
  korva_trace::TedsApplicationPageTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                              "teds::TEDSHWAccessCommon::readApplicationRegisterPage", &link, nullptr,
                                              static_cast<int>(region), nullptr);
  bytes.clear();
  // An unlocked register holds no data yet.
  if (isAppliationRegisterWritable(link, record, mode)) return 0;
  const auto failed = [&](int rc, bool reset) {
    korva_trace::logResult(trace, rc);
    if (rc > 0 && reset) link.resetBus();
    return rc > 0;
  };
  if (int rc = selectDevice(link, record, mode); failed(rc, false)) return rc;
  if (int rc = link.writeByte(kReadApplicationRegister); failed(rc, true)) return rc;
  if (int rc = link.writeAddress(record.getFirstPage(region), record.getAddressBytes(region)); failed(rc, false))
    return rc;
  if (int rc = link.checkLine(); failed(rc, true)) return rc;
  for (std::uint32_t i = 0; i < record.getPageSize(region); ++i) {
    std::uint8_t byte = 0;
    if (int rc = link.readByte(byte); failed(rc, true)) {
      bytes.clear();
      return rc;
    }
    bytes.push_back(byte);
  }
  if (int rc = link.resetBus(); failed(rc, false)) {
    bytes.clear();
    return rc;
  }
  return 0;
}

// Returns in header what the copy command has to be followed by, and in data the scratchpad's
// content; writeEEPRomPage compares the data and sends the header back. No reset follows the last
// byte, since the selection before the copy command does that.
int TEDSHWAccessCommon::readScratchpad(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                                       rompagedata_t& header, rompagedata_t& data) {
  header.clear();
  // Here a warning ends the read too. data is then left unfilled, and the writer's size comparison
  // turns that into ERROR_TEDS_WRITE_CHECK.
  if (int rc = selectDevice(link, record, mode)) return rc;
  if (int rc = link.writeByte(kReadScratchpad)) return rc;
  if (record.getTEDSType() == TEDSTYPE_DS2430A) {
    // Its scratchpad is read from address 0; its copy command takes the
    // validation key where the others take their address and status.
    if (int rc = link.writeByte(0x00); rc > 0) return rc;
    header.push_back(kDs2430aScratchpadKey);
    link.checkLine();
  } else {
    link.checkLine();
    // The address bytes plus one status byte: a region with 2 address bytes gives a header of 3
    // bytes.
    header.assign(record.getAddressBytes(region) + 1u, 0);
    for (std::uint8_t& byte : header) {
      if (int rc = link.readByte(byte); rc > 0) return rc;
    }
  }
  data.assign(record.getScratchpadSize(region), 0);
  for (std::uint8_t& byte : data) {
    if (int rc = link.readByte(byte); rc > 0) return rc;
  }
  return 0;
}

// Reads the region page by page, picking the read command by the region's name; a region with
// another name yields empty pages. On an error pages is empty, so a caller never sees part of a
// region.
int TEDSHWAccessCommon::readMemRegion(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                                      memorydata_t& pages, std::int32_t readFlags) {
  korva_trace::TedsMemoryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::readMemRegion",
                                     &link, nullptr);
  pages.clear();
  const std::string name = record.getMemRegionName(region);
  const bool eeprom = StringUtils::equalsNoCase(name, kEepromRegion);
  const bool applicationRegister = StringUtils::equalsNoCase(name, kApplicationRegisterRegion);
  for (unsigned page = record.getFirstPage(region); page < record.getEndPage(region); ++page) {
    rompagedata_t bytes;
    for (int retry = 0;; ++retry) {
      int rc = 0;
      bytes.clear();
      if (eeprom) {
        rc = readEEPRomPage(link, record, mode, region, page, bytes);
      } else if (applicationRegister) {
        rc = readApplicationRegisterPage(link, record, mode, region, bytes);
      }
      korva_trace::logResult(trace, rc);
      if (rc > 0) {
        pages.clear();
        return rc;
      }
      // The first byte of a TEDS page makes its bytes sum to 0. A page that
      // does not is taken under the read check only when the same content
      // has been read before.
      if (byteSum(bytes) % 256 == 0 || !(readFlags & kTedsReadCheck)) break;
      // Example under the read check: a first read with a bad sum is remembered and repeated after
      // 100 ms. The same content again is accepted, since a disturbed line would hardly give the
      // same bytes twice; different content is remembered in turn. This also lets through a
      // DS2430A EEPROM page whose checksum covers the application register and which therefore
      // does not sum to 0 by itself.
      const std::uint32_t crc = crc32Of(bytes);
      if (hasPageCRC(crc)) break;
      addPageCRC(crc);
      // Reached when the third read is again new content. The test comes after the lookup, so a
      // third read that matches an earlier one is still accepted.
      if (retry == kReadCheckRetries) {
        pages.clear();
        return korva_trace::logResult(trace, ERROR_TEDS_READ_CHECK);
      }
      korva::waitClock().sleepMs(kReadCheckPauseMs);
    }
    pages.push_back(std::move(bytes));
  }
  return 0;
}

// Puts exactly one entry per region into pages, in region order, even for a region with empty
// pages; copyEEPromData relies on the index being the region number. After an error pages holds
// just the regions before the failing one and must not be used.
int TEDSHWAccessCommon::readEEPromData(IfTEDSHWConnection& link, const IfTEDSData& record, int mode,
                                       std::vector<memorydata_t>& pages, std::int32_t readFlags) {
  korva_trace::TedsMemoryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::readEEPromData",
                                     &link, nullptr);
  pages.clear();
  for (unsigned region = 0; region < record.getMemRegionCount(); ++region) {
    memorydata_t regionPages;
    const int rc = korva_trace::logResult(trace, readMemRegion(link, record, mode, region, regionPages, readFlags));
    if (rc > 0) return rc;
    pages.push_back(std::move(regionPages));
  }
  return 0;
}

// Asks for the port states with the channel access command, its two control bytes and one answer
// byte. A chip without ports is an error here, whereas writeIOPorts returns 0 for it, so
// readChipPrepared asks hasIOPorts first.
int TEDSHWAccessCommon::readIOPorts(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, bool& channelA,
                                    bool& channelB) {
  korva_trace::TedsIoPortsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::readIOPorts",
                                      &link, nullptr);
  if (!record.hasIOPorts()) return ERROR_TEDS_NOT_SUPPORTED;
  if (int rc = korva_trace::logResult(trace, selectDevice(link, record, mode)); rc > 0) return rc;
  if (int rc = korva_trace::logResult(trace, link.writeByte(kChannelAccess)); rc > 0) {
    link.resetBus();
    return rc;
  }
  for (std::uint8_t control : {kChannelControl1, kChannelControl2}) {
    if (int rc = link.writeByte(control)) {
      link.resetBus();
      korva_trace::logResult(trace, rc);
      if (rc > 0) return rc;
    }
  }
  link.checkLine();
  std::uint8_t info = 0;
  if (int rc = link.readByte(info); rc > 0) return rc;
  // Bit 0 is channel A and bit 1 channel B: an info byte of 0x02 gives A false and B true. The two
  // outputs are set only after every step has succeeded.
  channelA = (info & 0x01) != 0;
  channelB = (info & 0x02) != 0;
  return 0;
}

// Joins the pages of each region into one block of data in the record. A bad checksum gives a
// warning and the data is copied all the same, so the caller decides what a suspect record is
// worth.
int TEDSHWAccessCommon::copyEEPromData(IfTEDSData& record, const std::vector<memorydata_t>& pages,
                                       std::int32_t readFlags) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "teds::TEDSHWAccessCommon::copyEEPromData");
  const bool ds2430a = record.getTEDSType() == TEDSTYPE_DS2430A;
  int result = 0;
  // The regions must go in ascending order: the checksum of region 1 on a DS2430A reads region 0
  // back from the record, where the previous round has put it.
  for (unsigned region = 0; region < pages.size() && region < record.getMemRegionCount(); ++region) {
    const std::string name = record.getMemRegionName(region);
    const bool eeprom = name == kEepromRegion;
    rompagedata_t bytes;
    for (std::size_t page = 0; page < pages[region].size(); ++page) {
      const rompagedata_t& data = pages[region][page];
      if ((readFlags & kTedsPageChecksums) && !(ds2430a && name == kApplicationRegisterRegion)) {
        // The sum is taken over the whole page, before its checksum byte is dropped below. Example
        // for a DS2430A: with a register that sums to 8, the first page of region 1 must sum to
        // 248 modulo 256.
        std::uint32_t sum = byteSum(data);
        // The DS2430A's checksum covers its application register too.
        if (ds2430a && region == 1 && page == 0) sum += byteSum(record.getMemRegionData(0));
        if (sum % 256 != 0) result = korva_trace::logResult(trace, WARNING_TEDS_READ_CHECK);
      }
      // Only the first byte of each page goes: two pages of 32 bytes become 62 bytes of data. An
      // empty page is exempt because begin() + 1 would lie beyond its end.
      const bool dropChecksum = (readFlags & kTedsChecksumByte) && eeprom && !data.empty();
      bytes.insert(bytes.end(), data.begin() + (dropChecksum ? 1 : 0), data.end());
    }
    record.setMemRegionData(region, bytes);
  }
  return result;
}

// Brackets the real work between prepareHardware and restoreHardware, as readTEDSChain and
// writeTEDS do. New early exits belong in readTEDSPrepared, where they cannot skip the restore.
int TEDSHWAccessCommon::readTEDS(std::shared_ptr<TEDSData> record, std::uint32_t board, std::uint32_t channel,
                                 std::int32_t readFlags) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::readTEDS",
                                       static_cast<int>(board), static_cast<int>(channel));
  if (!(readFlags & kTedsIgnoreSupport) && !channelSupportsTeds(board, channel))
    return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  // Even a failed preparation is followed by the restore, since it may have stopped halfway. Any
  // result other than 0 ends the read here, warnings included.
  if (int rc = prepareHardware(board, channel)) {
    korva_trace::logResult(trace, rc);
    restoreHardware(board, channel);
    return rc;
  }
  const int result = readTEDSPrepared(record, board, channel, readFlags);
  restoreHardware(board, channel);
  return result;
}

// For a line with a single chip: the Read ROM must succeed and the memory is read with kSkipRom.
// It does not look into the cache, so the chip itself is read on each call.
int TEDSHWAccessCommon::readTEDSPrepared(const std::shared_ptr<TEDSData>& record, std::uint32_t board,
                                         std::uint32_t channel, std::int32_t readFlags) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccessCommon::readTEDSPrepared", static_cast<int>(board),
                                       static_cast<int>(channel));
  const std::shared_ptr<IfTEDSHWConnection> link = getConnection(board, channel);
  rompagedata_t romcode;
  if (int rc = readROMCode(*link, romcode)) return korva_trace::logResult(trace, rc);
  const std::shared_ptr<TEDSHWCache> cache = channelCache(board, channel);
  // Emptied before the read, so a failure leaves no older record behind for the chain read to
  // find.
  cache->clear();
  IOPortsData ports;
  const int rc = readChipPrepared(*link, *record, romcode, kSkipRom, readFlags, ports);
  if (rc > 0) return korva_trace::logResult(trace, rc);
  // A record read with a warning (a page that failed its checksum) is not
  // kept: the next read must look at the chip again.
  if (rc == 0) cache->store(readFlags, romcode, record);
  return 0;
}

// Reads one chip whose ROM code is known, for both the single and the chain read. All line traffic
// comes before copyEEPromData, so the record gets its data and ports only when every read has
// succeeded. The result is an error, 0, or the negative checksum warning, which keeps the record
// out of the cache.
int TEDSHWAccessCommon::readChipPrepared(IfTEDSHWConnection& link, IfTEDSData& record, const rompagedata_t& romcode,
                                         int mode, std::int32_t readFlags, IOPortsData& ports) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "teds::TEDSHWAccessCommon::readChipPrepared");
  // Must come first: the reads below take the regions, the page sizes and, under kMatchRom, the
  // ROM code from the record.
  if (int rc = korva_trace::logResult(trace, decodeROM(romcode, record)); rc > 0) return rc;
  std::vector<memorydata_t> pages;
  if (int rc = korva_trace::logResult(trace, readEEPromData(link, record, mode, pages, readFlags)); rc > 0) return rc;
  ports = IOPortsData{};
  if (record.hasIOPorts()) {
    bool a = false, b = false;
    if (int rc = korva_trace::logResult(trace, readIOPorts(link, record, mode, a, b)); rc > 0) return rc;
    ports = IOPortsData{a, b, true};
  }
  const int copied = copyEEPromData(record, pages, readFlags);
  record.setIOPorts(ports);
  return copied;
}

int TEDSHWAccessCommon::readTEDSChain(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board,
                                      std::uint32_t channel, std::int32_t readFlags) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::readTEDSChain",
                                       static_cast<int>(board), static_cast<int>(channel));
  if (!(readFlags & kTedsIgnoreSupport) && !channelSupportsTeds(board, channel))
    return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  if (int rc = prepareHardware(board, channel)) {
    korva_trace::logResult(trace, rc);
    restoreHardware(board, channel);
    return rc;
  }
  const int result = readTEDSChainPrepared(records, board, channel, readFlags);
  restoreHardware(board, channel);
  return result;
}

// Builds one record per chip, in the order of the ROM codes found, and takes a chip's record from
// the cache where there is one. The caller's records are replaced only at the end, so an error or
// an empty line leaves them untouched.
int TEDSHWAccessCommon::readTEDSChainPrepared(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board,
                                              std::uint32_t channel, std::int32_t readFlags) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccessCommon::readTEDSChainPrepared", static_cast<int>(board),
                                       static_cast<int>(channel));
  const std::shared_ptr<TEDSHWCache> cache = channelCache(board, channel);
  const std::shared_ptr<IfTEDSHWConnection> link = getConnection(board, channel);
  std::vector<rompagedata_t> romcodes;
  int readResult = 0;
  if (int rc = romCodesOnLine(*link, romcodes, readResult)) return korva_trace::logResult(trace, rc);
  if (romcodes.empty()) {
    cache->clear();
    return korva_trace::logResult(trace, WARNING_TEDS_NOT_FOUND);
  }
  cache->keepOnly(romcodes);
  // Several chips would all answer a Skip ROM together and mix their bits; a single chip is spared
  // the eight bytes of the ROM code.
  const int mode = romcodes.size() > 1 ? kMatchRom : kSkipRom;
  std::vector<std::shared_ptr<TEDSData>> found;
  for (const rompagedata_t& romcode : romcodes) {
    // The flags are part of the lookup because they shape the data: under kTedsChecksumByte the
    // same chip gives a record without its checksum bytes.
    if (std::shared_ptr<TEDSData> cached = cache->lookup(readFlags, romcode)) {
      found.push_back(std::move(cached));
      continue;
    }
    auto record = std::make_shared<TEDSData>();
    IOPortsData ports;
    const int rc = korva_trace::logResult(trace, readChipPrepared(*link, *record, romcode, mode, readFlags, ports));
    // One failing chip fails the chain. Chips read before it are already stored, so a repeated
    // call can take them from the cache.
    if (rc > 0) return rc;
    if (rc == 0) cache->store(readFlags, romcode, record);
    found.push_back(std::move(record));
  }
  records = std::move(found);
  return 0;
}

// Tries the quick Read ROM first and searches only when it fails. The return value reports just
// the rewriting of the bridge configuration; what the Read ROM said goes to readResult, so a
// result of 0 with a positive readResult means that the list comes from the search.
int TEDSHWAccessCommon::romCodesOnLine(IfTEDSHWConnection& link, std::vector<rompagedata_t>& romcodes,
                                       int& readResult) {
  romcodes.assign(1, rompagedata_t());
  readResult = readROMCode(link, romcodes.front());
  if (readResult == WARNING_TEDS_NOT_FOUND) {
    romcodes.clear();
  } else if (readResult > 0) {
    // Several chips answered the Read ROM at once (or the line is
    // disturbed): enumerate what answers the search.
    romcodes = searchRomCodes(link);
    if (int config = link.writeConfig(kBridgeConfig)) return config;
  }
  // Read ROM can end without an error and still leave no bytes. Dropping that placeholder lets
  // callers use empty() as the sign for no chip.
  if (!romcodes.empty() && romcodes.front().empty()) romcodes.clear();
  return 0;
}

}  // namespace teds
