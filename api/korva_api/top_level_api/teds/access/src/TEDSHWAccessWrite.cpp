// Writing a TEDS record into its chip on a channel's line: the page images
// with their checksums, the EEPROM pages through the scratchpad in blocks
// (read back, copied, confirmed), the DS2430A application register and the
// DS2406 outputs.
#include <algorithm>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "StringUtils.h"
#include "TEDSHWAccess.h"
#include "TEDSHWAccessSteps.h"
#include "TEDSHWCache.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"
#include "signatures/TedsAccessSignatures.h"
#include "signatures/UpdaterSignatures.h"
#include "uni/crc.h"

namespace teds {
namespace {

constexpr std::uint8_t kWriteScratchpad = 0x0F;
// The same value as the Match ROM command and as kWriteStatus. The position tells them apart:
// directly after a reset it is a ROM command, after the selection a function command.
constexpr std::uint8_t kCopyScratchpad = 0x55;
constexpr std::uint8_t kWriteApplicationRegister = 0x99;
constexpr std::uint8_t kCopyAndLockApplicationRegister = 0x5A;
constexpr std::uint8_t kValidationKey = 0xA5;
constexpr std::uint8_t kWriteStatus = 0x55;
constexpr std::uint32_t kIOPortsStatusAddress = 7;
constexpr std::uint8_t kProgramPulse = 0xFF;
constexpr std::uint8_t kCopyDone = 0xAA;
constexpr std::uint8_t kCopyRefused = 0xFF;
// Both the number of bytes sent and the least that writeMemRegion accepts; bytes beyond the eighth
// are ignored.
constexpr std::uint32_t kApplicationRegisterBytes = 8;
constexpr std::uint32_t kProgrammingMs = 20;

// The serial number must agree in every case, the chip kind only if the record names one. The code
// must not be empty, as its first byte is the family code; romCodesOnLine drops an empty Read ROM
// result before this is called.
bool sameChip(const rompagedata_t& romcode, const IfTEDSData& record) {
  const int type = record.getTEDSType();
  return (type == TEDSTYPE_NONE || chipKindFromFamilyCode(romcode[0]) == type) &&
         serialFromROMCode(romcode) == record.getSerialNumber();
}

}  // namespace

int TEDSHWAccessCommon::writeTEDS(std::shared_ptr<IfTEDSData> record, std::uint32_t board, std::uint32_t channel,
                                  std::int32_t writeFlags) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::writeTEDS",
                                       static_cast<int>(board), static_cast<int>(channel));
  if (!(writeFlags & kTedsIgnoreSupport) && !channelSupportsTeds(board, channel))
    return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  if (int rc = prepareHardware(board, channel)) {
    korva_trace::logResult(trace, rc);
    restoreHardware(board, channel);
    return rc;
  }
  const int result = writeTEDSPrepared(record, board, channel, writeFlags);
  restoreHardware(board, channel);
  return result;
}

// Sets the outputs alone, without the TEDS support check and without looking for chips on the
// line. It always selects by kMatchRom, so the record must already hold the ROM code of the chip.
int TEDSHWAccessCommon::writeIOPorts(std::shared_ptr<IfTEDSData> record, std::uint32_t board, std::uint32_t channel,
                                     const IOPortsData& ports) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::writeIOPorts",
                                       static_cast<int>(board), static_cast<int>(channel));
  if (int rc = prepareHardware(board, channel)) {
    korva_trace::logResult(trace, rc);
    restoreHardware(board, channel);
    return rc;
  }
  // The temporary shared pointer lives until the end of this statement, so the link stays valid
  // for the whole call.
  const int result = writeIOPorts(*getConnection(board, channel), *record, kMatchRom, ports);
  restoreHardware(board, channel);
  return result;
}

// Does everything that can refuse the record before the first write: it looks for the chip, checks
// the sizes and builds all page images. An oversized region or a wrong chip thus leaves the memory
// untouched. Memory is written first, then the ports.
int TEDSHWAccessCommon::writeTEDSPrepared(const std::shared_ptr<IfTEDSData>& record, std::uint32_t board,
                                          std::uint32_t channel, std::int32_t writeFlags) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccessCommon::writeTEDSPrepared", static_cast<int>(board),
                                       static_cast<int>(channel));
  const std::shared_ptr<IfTEDSHWConnection> link = getConnection(board, channel);
  std::vector<rompagedata_t> romcodes;
  int readResult = 0;
  if (int rc = romCodesOnLine(*link, romcodes, readResult)) return korva_trace::logResult(trace, rc);
  if (readResult == WARNING_TEDS_NOT_FOUND) return WARNING_TEDS_NOT_FOUND;
  // Nothing was found although the line was not reported empty: an error of the Read ROM is passed
  // on, while a Read ROM that claimed success without giving a code is an internal error.
  if (romcodes.empty()) return readResult == 0 ? ERR_INTERNAL_ERROR : readResult;
  if (std::none_of(romcodes.begin(), romcodes.end(),
                   [&](const rompagedata_t& code) { return sameChip(code, *record); }))
    return korva_trace::logResult(trace, ERROR_TEDS_WRITE_CHECK);

  // The page images, each region's data cut into its pages; under flag 2
  // every "EEPROM" page gets its checksum byte first.
  const bool ds2430a = record->getTEDSType() == TEDSTYPE_DS2430A;
  int warning = 0;
  std::vector<memorydata_t> images;
  for (unsigned region = 0; region < record->getMemRegionCount(); ++region) {
    // A region without data is treated as empty, and an "EEPROM" region is then filled with zeros
    // below, so the chip's old content does not survive.
    rompagedata_t data = record->hasMemRegionData(region) ? record->getMemRegionData(region) : rompagedata_t();
    const std::uint32_t pageCount = record->getPageCount(region);
    const std::uint32_t pageSize = record->getPageSize(region);
    const bool withChecksum = (writeFlags & kTedsChecksumByte) && record->getMemRegionName(region) == kEepromRegion;
    const std::uint32_t userBytes = withChecksum ? pageSize - 1 : pageSize;
    // The limit counts user bytes only: with four pages of 32 bytes it is 128, or 124 when each
    // page gives up a byte for its checksum. The product is formed in size_t to keep it from
    // wrapping at 32 bits.
    if (data.size() > std::size_t{userBytes} * pageCount) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
    // An application register without data is not written: copying it
    // would lock zeros into it for good.
    const bool nothingToWrite = data.empty() && record->getMemRegionName(region) == kApplicationRegisterRegion;
    // Padding comes after the test for an empty register above; the other way round the data would
    // no longer be empty and the register would be written.
    data.resize(std::size_t{userBytes} * pageCount, 0);
    memorydata_t pages;
    for (std::uint32_t page = 0; page < pageCount; ++page) {
      rompagedata_t image;
      if (nothingToWrite) {
        // The empty image keeps the page count right, which writeMemRegion checks, and tells it to
        // skip the page. It also adds 0 to the checksum of region 1.
        pages.push_back(image);
        continue;
      }
      const auto first = data.begin() + static_cast<std::ptrdiff_t>(userBytes) * page;
      const rompagedata_t user(first, first + userBytes);
      // The DS2430A's "EEPROM" checksum covers its application register.
      const std::uint32_t covered = ds2430a && region == 1 && page == 0 ? byteSum(images[0][0]) : 0;
      // Example: user bytes that sum to 304 and a register that sums to 8 give 312, which is 56
      // modulo 256, so the checksum byte is 200 and the total 512. When the remainder is 0 the
      // value 0x100 is cut to 0, which is right too.
      if (withChecksum) image.push_back(static_cast<std::uint8_t>(0x100 - (byteSum(user) + covered) % 256));
      image.insert(image.end(), user.begin(), user.end());
      if ((writeFlags & kTedsPageChecksums) && (byteSum(image) + covered) % 256 != 0)
        warning = korva_trace::logResult(trace, WARNING_TEDS_WRITE_CHECK);
      pages.push_back(std::move(image));
    }
    images.push_back(std::move(pages));
  }

  // Cleared before the first write, not after the last: if the write breaks off halfway, the chip
  // has changed already and a cached record would be stale.
  channelCache(board, channel)->clear();
  const int mode = romcodes.size() > 1 ? kMatchRom : kSkipRom;
  // Missing TEDS memory is only a warning, so that a chip with outputs still gets them set below.
  if (record->hasTEDSMemory()) {
    const int rc = korva_trace::logResult(trace, writeEEPromData(*link, *record, mode, images));
    if (rc > 0) return rc;
  } else {
    warning = mergeErrorCode(warning, WARNING_TEDS_WRITE_SUPPORT);
  }
  // Outputs are switched only when the record carries port states marked valid; otherwise they
  // stay as they are.
  if (record->hasIOPorts() && record->getIOPorts().valid) {
    const int rc = korva_trace::logResult(trace, writeIOPorts(*link, *record, mode, record->getIOPorts()));
    if (rc > 0) return rc;
  }
  return warning;
}

// Writes the regions in order and skips those that are not writeable, where writeMemRegion would
// answer with an error. pages must have an entry for the skipped regions too, since it is indexed
// by region number.
int TEDSHWAccessCommon::writeEEPromData(IfTEDSHWConnection& link, const IfTEDSData& record, int mode,
                                        const std::vector<memorydata_t>& pages) {
  korva_trace::TedsMemoryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::writeEEPromData",
                                     &link, nullptr);
  if (pages.size() != record.getMemRegionCount()) return korva_trace::logResult(trace, ERROR_TEDS_WRITE_CHECK);
  int locked = 0;
  for (unsigned region = 0; region < record.getMemRegionCount(); ++region) {
    if (!record.isWriteable(region)) continue;
    const int rc = korva_trace::logResult(trace, writeMemRegion(link, record, mode, region, pages[region]));
    // A locked register the record would change is answered once the other
    // regions are written.
    if (rc == ERROR_TEDS_WRITE_LOCKED) {
      locked = rc;
    } else if (rc > 0) {
      return rc;
    }
  }
  return locked;
}

// Sends each page of one region on the way its name calls for. The application register can be
// written once only, so its state is asked first; a locked register that already holds the wanted
// bytes counts as success.
int TEDSHWAccessCommon::writeMemRegion(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                                       const memorydata_t& pages) {
  korva_trace::TedsWriteRegionTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "teds::TEDSHWAccessCommon::writeMemRegion", &link, static_cast<int>(region),
                                          nullptr);
  if (pages.size() != record.getPageCount(region)) return korva_trace::logResult(trace, ERROR_TEDS_WRITE_CHECK);
  if (!record.isWriteable(region)) return korva_trace::logResult(trace, ERROR_TEDS_WRITE_SUPPORT);
  const std::string name = record.getMemRegionName(region);
  int result = 0;
  // page is the chip's page number and k the index into the images: for a region that starts at
  // page 4, pages[0] goes to page 4. The size check above keeps k within the images.
  for (unsigned page = record.getFirstPage(region), k = 0; page < record.getEndPage(region); ++page, ++k) {
    const rompagedata_t& bytes = pages[k];
    if (StringUtils::equalsNoCase(name, kEepromRegion)) {
      const int rc = korva_trace::logResult(trace, writeEEPRomPage(link, record, mode, region, page, bytes));
      if (rc > 0) return rc;
    } else if (StringUtils::equalsNoCase(name, kApplicationRegisterRegion)) {
      if (bytes.empty()) continue;
      if (bytes.size() < kApplicationRegisterBytes) return korva_trace::logResult(trace, ERROR_TEDS_WRITE_CHECK);
      if (!isAppliationRegisterWritable(link, record, mode)) {
        // Locked for good: only a record that keeps its bytes is written
        // as asked.
        rompagedata_t current;
        const int rc = korva_trace::logResult(trace, readApplicationRegisterPage(link, record, mode, region, current));
        if (rc > 0) return rc;
        // The four-iterator form also compares the lengths, so a register read back with other
        // than eight bytes counts as different instead of being read past its end.
        if (!std::equal(bytes.begin(), bytes.begin() + kApplicationRegisterBytes, current.begin(), current.end()))
          result = korva_trace::logResult(trace, ERROR_TEDS_WRITE_LOCKED);
        continue;
      }
      // Two commands, each with its own selection: the first brings the eight bytes into the chip,
      // the second copies and locks them once the key arrives. The key goes last and only if every
      // step before it returned 0, because the lock cannot be undone and must not seal a partly
      // sent register.
      int rc = selectDevice(link, record, mode);
      if (rc == 0) rc = link.writeByte(kWriteApplicationRegister);
      if (rc == 0) rc = link.writeByte(0x00);
      for (std::uint32_t i = 0; i < kApplicationRegisterBytes && rc == 0; ++i) rc = link.writeByte(bytes[i]);
      if (rc == 0) rc = selectDevice(link, record, mode);
      if (rc == 0) rc = link.writeByte(kCopyAndLockApplicationRegister);
      if (rc == 0) rc = link.writeByte(kValidationKey);
      if (rc > 0) return korva_trace::logResult(trace, rc);
    }
  }
  return result;
}

// Takes each block through the scratchpad: write it, read it back, copy it, wait, and read the
// chip's answer. An error in a later block leaves the earlier ones programmed, so the page may
// then hold a mix of new and old bytes.
int TEDSHWAccessCommon::writeEEPRomPage(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                                        unsigned page, const rompagedata_t& bytes) {
  korva_trace::TedsWritePageTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                        "teds::TEDSHWAccessCommon::writeEEPRomPage", &link, static_cast<int>(region),
                                        static_cast<int>(page), nullptr);
  const std::uint32_t pageSize = record.getPageSize(region);
  if (bytes.size() != pageSize) return korva_trace::logResult(trace, ERROR_TEDS_WRITE_CHECK);
  const std::uint32_t block = record.getScratchpadSize(region);
  // A region without scratchpad writes (a DS2432 marked writeable) cannot
  // be cut into blocks.
  if (block == 0) return korva_trace::logResult(trace, ERROR_TEDS_WRITE_SUPPORT);
  const bool confirms = record.getTEDSType() != TEDSTYPE_DS2430A;
  // A page of 32 bytes with a scratchpad of 8 is written at offsets 0, 8, 16 and 24; with a
  // scratchpad of 32 bytes one pass is enough. Only whole blocks are written, so the page size has
  // to be a multiple of the block.
  for (std::uint32_t offset = 0; offset + block <= pageSize; offset += block) {
    const std::uint8_t* data = bytes.data() + offset;
    if (int rc =
            korva_trace::logResult(trace, writeScratchpad(link, record, mode, region, page * pageSize + offset, data));
        rc > 0)
      return rc;
    rompagedata_t authorisation, readBack;
    if (int rc = korva_trace::logResult(trace, readScratchpad(link, record, mode, region, authorisation, readBack));
        rc > 0)
      return rc;
    // The last point at which a transfer error can be stopped: until the copy command the EEPROM
    // still has its old content. Chips without a CRC on the scratchpad write depend on this
    // comparison.
    if (readBack.size() != block || !std::equal(readBack.begin(), readBack.end(), data))
      return korva_trace::logResult(trace, ERROR_TEDS_WRITE_CHECK);
    int rc = korva_trace::logResult(trace, selectDevice(link, record, mode));
    if (rc > 0) return rc;
    if (rc < 0) continue;
    rc = korva_trace::logResult(trace, link.writeByte(kCopyScratchpad));
    if (rc > 0) return rc;
    if (rc < 0) continue;
    for (std::uint8_t byte : authorisation) {
      if (int sent = korva_trace::logResult(trace, link.writeByte(byte)); sent > 0) return sent;
    }
    // Programming takes place inside the chip after the last authorisation byte. The line must
    // stay quiet meanwhile, so the wait comes before the answer is read or the next block begins.
    korva::waitClock().sleepMs(kProgrammingMs);
    // For a DS2430A no answer is read; the comparison of the scratchpad before the copy is the
    // check it gets.
    if (!confirms) continue;
    std::uint8_t answer = 0;
    if (int read = korva_trace::logResult(trace, link.readByte(answer)); read > 0) return read;
    // An idle line also reads as all ones, so a chip that has gone silent ends up here as well. A
    // value that is neither this nor kCopyDone is taken for a disturbed line.
    if (answer == kCopyRefused) return korva_trace::logResult(trace, ERROR_TEDS_WRITE_CHECK);
    if (answer != kCopyDone) return korva_trace::logResult(trace, ERROR_TEDS_COMMUNICATION);
  }
  return 0;
}

// Sends one full scratchpad load, so bytes must point to at least getScratchpadSize bytes; the
// block loop of writeEEPRomPage ensures that. Unlike the page functions it returns at any result
// other than 0, warnings included.
int TEDSHWAccessCommon::writeScratchpad(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                                        std::uint32_t address, const std::uint8_t* bytes) {
  if (int rc = selectDevice(link, record, mode)) return rc;
  const unsigned addressBytes = record.getAddressBytes(region);
  const std::uint32_t count = record.getScratchpadSize(region);
  if (int rc = link.writeByte(kWriteScratchpad)) return rc;
  if (int rc = link.writeAddress(address, addressBytes)) return rc;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (int rc = link.writeByte(bytes[i])) return rc;
  }
  link.checkLine();
  if (!record.hasScratchpadCRC(region)) return 0;
  // The chip answers the inverted CRC-16 of the command, the address bytes
  // as sent and the data.
  std::uint16_t crc = 0;
  // Command, address and data have to enter the CRC in the order they were sent. The address goes
  // in low byte first: 0x0120 with two address bytes counts as 0x20, then 0x01.
  crc = uni::crc16UpdateByte(crc, kWriteScratchpad);
  for (unsigned i = 0; i < addressBytes; ++i)
    crc = uni::crc16UpdateByte(crc, static_cast<std::uint8_t>(address >> (8 * i)));
  uni::crc16Update(crc, bytes, count);
  std::uint8_t low = 0, high = 0;
  if (int rc = link.readByte(low)) return rc;
  if (int rc = link.readByte(high)) return rc;
  const auto received = static_cast<std::uint16_t>(low | high << 8);
  // A value XORed with its own inverse gives all ones. Example: for a CRC of 0x1234 the chip sends
  // 0xCB and then 0xED, received is 0xEDCB, and the XOR is 0xFFFF.
  return (received ^ crc) == 0xFFFF ? 0 : ERROR_TEDS_CRC;
}

// Writes both outputs in one status byte and confirms them by reading it back. A chip without
// ports returns 0 with no traffic on the line, so callers need not ask first.
int TEDSHWAccessCommon::writeIOPorts(IfTEDSHWConnection& link, const IfTEDSData& record, int mode,
                                     const IOPortsData& ports) {
  korva_trace::TedsIoPortsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::writeIOPorts",
                                      &link, nullptr);
  if (!record.hasIOPorts()) return 0;
  if (int rc = selectDevice(link, record, mode); rc > 0) return korva_trace::logResult(trace, rc);
  if (int rc = link.writeByte(kWriteStatus); rc > 0) {
    link.resetBus();
    return korva_trace::logResult(trace, rc);
  }
  if (int rc = link.writeAddress(kIOPortsStatusAddress, 2); rc > 0) return korva_trace::logResult(trace, rc);
  // The five low bits are always sent as ones, and the ports use bits 5 and 6: A on with B off
  // gives 0x3F, both on 0x7F, both off 0x1F.
  const auto status = static_cast<std::uint8_t>(0x1F | (ports.channelA ? 0x20 : 0) | (ports.channelB ? 0x40 : 0));
  if (int rc = link.writeByte(status); rc > 0) return korva_trace::logResult(trace, rc);
  link.checkLine();
  std::uint8_t crc = 0, readBack = 0;
  // The chip sends two CRC bytes before it accepts the program byte, so they must be taken off the
  // line; their value is not used, and the read-back below decides on success.
  for (int i = 0; i < 2; ++i) {
    if (int rc = link.readByte(crc); rc > 0) return korva_trace::logResult(trace, rc);
  }
  if (int rc = link.writeByte(kProgramPulse); rc > 0) return korva_trace::logResult(trace, rc);
  link.checkLine();
  if (int rc = link.readByte(readBack); rc > 0) return korva_trace::logResult(trace, rc);
  // Only the two port bits are compared, so a difference in the other status bits does not fail
  // the write.
  const bool a = (readBack & 0x20) != 0, b = (readBack & 0x40) != 0;
  return a == ports.channelA && b == ports.channelB ? 0 : ERR_INTERNAL_ERROR;
}

}  // namespace teds
