// Identification of the TEDS chips on a channel's 1-Wire line, common to
// every board family.
#include <algorithm>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DS2482Connection.h"
#include "OneWireSearch.h"
#include "TEDSHWAccess.h"
#include "TEDSHWAccessSteps.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

constexpr std::int32_t kBridgeAddress = 0x30;
constexpr std::uint8_t kReadRom = 0x33;
constexpr std::size_t kRomBytes = 8;
// One byte more than a ROM code, so that a code shifted by one byte still fits in the buffer.
constexpr std::size_t kReadBytes = 9;
constexpr char kSupportTeds[] = "SupportTEDS";

// Run over all eight bytes of a ROM code, the stored checksum included, the result is 0 when the
// code is intact.
std::uint8_t crc8(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) crc = i2c_generic::oneWireCrc8(crc, bytes[i]);
  return crc;
}

// A line held low reads all zeros (and passes the CRC-8 as family 0x00), a
// line held high all ones: neither is a device.
bool isStuckLine(const std::uint8_t* bytes) {
  return std::all_of(bytes, bytes + kRomBytes, [](std::uint8_t b) { return b == 0x00; }) ||
         std::all_of(bytes, bytes + kRomBytes, [](std::uint8_t b) { return b == 0xFF; });
}

using Trace = korva_trace::TedsHardwareTrace;

}  // namespace

TEDSType chipKindFromFamilyCode(std::uint8_t familyCode) {
  switch (familyCode) {
    case 0x2D:
      return TEDSTYPE_DS2431;
    case 0x23:
      return TEDSTYPE_DS2433;
    case 0x14:
      return TEDSTYPE_DS2430A;
    case 0x43:
      return TEDSTYPE_DS28EC20;
    case 0x33:
      return TEDSTYPE_DS2432;
    case 0x12:
      return TEDSTYPE_DS2406;
    default:
      return TEDSTYPE_UNSUPPORTED;
  }
}

// Byte 0 (family) and byte 7 (checksum) are left out. For 2D 01 02 03 04 05 06 xx the loop runs
// from byte 6 down to byte 1 and gives 0x060504030201; a code of fewer than two bytes gives 0.
std::uint64_t serialFromROMCode(const rompagedata_t& romcode) {
  std::uint64_t serial = 0;
  const std::size_t end = std::min<std::size_t>(romcode.size(), 7);
  for (std::size_t i = end; i > 1; --i) serial = (serial << 8) | romcode[i - 1];
  return serial;
}

bool TEDSHWAccessCommon::channelSupportsTeds(std::uint32_t board, std::uint32_t channel) {
  return isChannelAIFeatureSupported(static_cast<int>(board), static_cast<int>(channel), kSupportTeds);
}

int TEDSHWAccessCommon::prepareHardware(std::uint32_t, std::uint32_t) { return 0; }
int TEDSHWAccessCommon::restoreHardware(std::uint32_t, std::uint32_t) { return 0; }

std::shared_ptr<IfTEDSHWConnection> TEDSHWAccessCommon::getConnection(std::uint32_t board, std::uint32_t channel) {
  // Each call builds a new link whose pointer flag starts false, so its first checkLine() sets the
  // read pointer and assumes nothing about earlier operations.
  return std::make_shared<DS2482Connection>(static_cast<std::int32_t>(board), kBridgeAddress,
                                            getI2CBusMask(board, channel));
}

std::pair<std::int32_t, std::int32_t> TEDSHWAccessCommon::getDS2482Address(std::uint32_t board, std::uint32_t channel) {
  return {kBridgeAddress, getI2CBusMask(board, channel)};
}

bool TEDSHWAccessCommon::hasPageCRC(std::uint32_t crc) const {
  return std::find(pageCRCs_.begin(), pageCRCs_.end(), crc) != pageCRCs_.end();
}

// The 65th checksum pushes out the first. Duplicates are not filtered, so a repeated value takes
// up several places.
void TEDSHWAccessCommon::addPageCRC(std::uint32_t crc) {
  if (pageCRCs_.size() >= kMaxPageCRCs) pageCRCs_.pop_front();
  pageCRCs_.push_back(crc);
}

int TEDSHWAccessCommon::readROMCode(IfTEDSHWConnection& link, rompagedata_t& romcode) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::readROMCode");
  // Cleared first, so every failure below leaves the caller with an empty code.
  romcode.clear();
  if (int rc = link.resetBus()) {
    korva_trace::logResult(trace, rc);
    // Positive codes are errors and end the read; a negative code is a warning, which is logged
    // and passed over.
    if (rc > 0) return rc;
  }
  // The presence and short bits come from the reset just above, so no other 1-Wire reset may come
  // between them.
  switch (link.detect1WNodeDevice()) {
    case 2:
      break;
    case 1:
      return korva_trace::logResult(trace, WARNING_TEDS_NOT_FOUND);
    case 3:
      return korva_trace::logResult(trace, ERROR_TEDS_SHORT_WIRE);
    case 0:
      return korva_trace::logResult(trace, ERROR_TEDS_COMMUNICATION);
    default:
      return ERR_INTERNAL_ERROR;
  }
  // The configuration goes out before the first 1-Wire byte. On the DS2482 link it also moves the
  // read pointer, which the line check inside writeByte() puts back.
  if (int rc = link.writeConfig(kBridgeConfig)) return korva_trace::logResult(trace, rc);
  if (int rc = link.writeByte(kReadRom)) return korva_trace::logResult(trace, rc);
  // The command byte must have left the line before the first read: readByte() of both links sends
  // its command without waiting for the previous one.
  link.checkLine();
  std::uint8_t buffer[kReadBytes] = {};
  for (std::uint8_t& byte : buffer) {
    if (int rc = link.readByte(byte)) return korva_trace::logResult(trace, rc);
  }
  // The reset ends the Read ROM exchange, so the chips await a new ROM command. An error here
  // discards the bytes already read.
  if (int rc = link.resetBus()) {
    korva_trace::logResult(trace, rc);
    if (rc > 0) return korva_trace::logResult(trace, ERROR_TEDS_NOT_FOUND);
  }
  // The first window is bytes 0..7, the second bytes 1..8, for an answer that starts one byte
  // late. An all-zero window has a CRC of 0, so the checksum alone would accept it; isStuckLine()
  // turns it down.
  for (std::size_t first : {std::size_t{0}, std::size_t{1}}) {
    const std::uint8_t* code = buffer + first;
    if (crc8(code, kRomBytes) != 0 || isStuckLine(code)) continue;
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Accepting romcode[{}]..[{}]", first, first + kRomBytes - 1);
    romcode.assign(code, code + kRomBytes);
    return 0;
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "ROMCode - CRC - Error");
  // Chips that answer together pull the line low over each other, and the mixed bits normally fail
  // the checksum. identifyTEDSChain() takes this code as its signal to search.
  return korva_trace::logResult(trace, ERROR_TEDS_CRC);
}

// An unknown family code is no error: the record gets TEDSTYPE_UNSUPPORTED with its serial number
// and raw code, and the result is 0.
int TEDSHWAccessCommon::decodeROM(const rompagedata_t& romcode, IfTEDSData& record) {
  if (romcode.empty()) return ERR_INTERNAL_ERROR;
  record.setTEDSType(chipKindFromFamilyCode(romcode[0]));
  record.setSerialNumber(serialFromROMCode(romcode));
  record.setROMCodeRaw(romcode);
  return 0;
}

// Once prepareHardware() has been called, every way out passes through restoreHardware(), whose
// result is not returned. The support check comes before it and so needs no undoing.
int TEDSHWAccessCommon::identifyTEDS(IfTEDSData& record, std::uint32_t board, std::uint32_t channel) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::identifyTEDS", static_cast<int>(board),
              static_cast<int>(channel));
  if (!channelSupportsTeds(board, channel)) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  if (int rc = prepareHardware(board, channel)) {
    korva_trace::logResult(trace, rc);
    // A warning from the routing does not stop the identification here, while identifyTEDSChain()
    // gives up on any nonzero result.
    if (rc > 0) {
      restoreHardware(board, channel);
      return rc;
    }
  }
  rompagedata_t romcode;
  // The link is a temporary: this reference to it is dropped at the end of the statement, before
  // the routing is undone.
  int result = korva_trace::logResult(trace, readROMCode(*getConnection(board, channel), romcode));
  if (result == 0) result = korva_trace::logResult(trace, decodeROM(romcode, record));
  restoreHardware(board, channel);
  return result;
}

int TEDSHWAccessCommon::identifyTEDSChain(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board,
                                          std::uint32_t channel) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "teds::TEDSHWAccessCommon::identifyTEDSChain",
              static_cast<int>(board), static_cast<int>(channel));
  records.clear();
  if (!channelSupportsTeds(board, channel)) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  if (int rc = prepareHardware(board, channel)) {
    korva_trace::logResult(trace, rc);
    restoreHardware(board, channel);
    return rc;
  }
  const std::shared_ptr<IfTEDSHWConnection> link = getConnection(board, channel);
  // A record joins the list only once it is decoded; the code is handed back so that the search
  // loop can stop.
  const auto append = [&](const rompagedata_t& code) {
    auto record = std::make_shared<TEDSData>();
    const int rc = korva_trace::logResult(trace, decodeROM(code, *record));
    if (rc == 0) records.push_back(std::move(record));
    return rc;
  };
  rompagedata_t romcode;
  // Read ROM comes first because a single chip then needs no search, which also serves links
  // without triplet support. Results other than 0 and ERROR_TEDS_CRC, such as an empty line, go
  // back unchanged.
  int result = readROMCode(*link, romcode);
  if (result == 0) {
    result = append(romcode);
  } else if (result == ERROR_TEDS_CRC) {
    // Several devices answered the Read ROM at once: enumerate them.
    result = WARNING_TEDS_NOT_FOUND;
    // The warning set above survives when the search finds nothing; otherwise the last append()
    // decides. A failure ends the loop, and records added before it stay in the list.
    for (const rompagedata_t& code : searchRomCodes(*link)) {
      result = append(code);
      if (result != 0) break;
    }
    if (result == WARNING_TEDS_NOT_FOUND) korva_trace::logResult(trace, result);
  }
  restoreHardware(board, channel);
  return result;
}

}  // namespace teds
