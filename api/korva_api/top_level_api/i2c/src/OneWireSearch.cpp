// The 1-Wire ROM search.
#include "OneWireSearch.h"

#include "ApiLog.h"
#include "I2CReporting.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr std::uint8_t kSearchRom = 0xF0;
constexpr std::uint8_t kTripletFirstBit = 0x20;   // SBR
constexpr std::uint8_t kTripletSecondBit = 0x40;  // TSB
constexpr std::uint8_t kTripletDirection = 0x80;  // DIR
constexpr int kRomBytes = 8;
// A bit step's answer for the 0 branch of a discrepancy.
constexpr std::uint8_t kZeroBranchTaken = 2;

// Failures of the search command and of the bit reads do not stop a pass.
template <class Scope>
void noteLineFailure(Scope& trace, int rc) {
  if (rc != 0) korva_i2c::reportResult(trace, rc);
}

}  // namespace

namespace i2c_generic {

std::uint8_t oneWireCrc8(std::uint8_t crc, std::uint8_t byte) {
  crc ^= byte;
  for (int i = 0; i < 8; ++i) crc = static_cast<std::uint8_t>(crc & 1 ? (crc >> 1) ^ 0x8C : crc >> 1);
  return crc;
}

OWSearch::OWSearch(teds::IfTEDSHWConnection& line) : line_(line), useTriplet(line.supportsTriplet()) {}

void OWSearch::reset() {
  LastDiscrepancy = 0;
  LastDeviceFlag = false;
  romCode.assign(kRomBytes, 0);
}

bool OWSearch::search() {
  reset();
  return pass();
}

bool OWSearch::next() { return pass(); }

bool OWSearch::pass() {
  // The last device was found: nothing more, and the state stays.
  if (LastDeviceFlag) return false;
  // A pass walks the code it builds on; a `next` without `search` starts
  // from an empty code.
  if (romCode.size() != kRomBytes) romCode.assign(kRomBytes, 0);
  return useTriplet ? searchTriplet() : searchLegacy();
}

std::uint8_t OWSearch::proposedDirection(int idBitNumber, int romByte, std::uint8_t mask) const {
  if (idBitNumber < LastDiscrepancy) return (romCode[static_cast<std::size_t>(romByte)] & mask) != 0 ? 1 : 0;
  return idBitNumber == LastDiscrepancy ? 1 : 0;
}

bool OWSearch::finishPass(bool answered, int idBitNumber, std::uint8_t crc, int lastZero) {
  if (answered && idBitNumber > 64 && crc == 0) {
    LastDiscrepancy = lastZero;
    LastDeviceFlag = lastZero == 0;
    if (romCode[0] != 0) return true;
  }
  reset();
  return false;
}

// Reset and Search ROM; false (the state cleared) without a presence pulse.
template <class Scope>
bool OWSearch::beginPass(Scope& trace) {
  if (line_.resetBus() != 0) {
    reset();
    return false;
  }
  noteLineFailure(trace, line_.writeByte(kSearchRom));
  return true;
}

template <class BitStep>
bool OWSearch::walkRomBits(BitStep&& step) {
  int idBitNumber = 1, lastZero = 0, romByte = 0;
  std::uint8_t mask = 0x01, crc = 0;
  while (romByte < kRomBytes) {
    std::uint8_t direction = 0;
    if (!step(proposedDirection(idBitNumber, romByte, mask), direction)) return finishPass(false, idBitNumber, crc, 0);
    if (direction == kZeroBranchTaken) {
      direction = 0;
      lastZero = idBitNumber;
    }
    std::uint8_t& byte = romCode[static_cast<std::size_t>(romByte)];
    byte = static_cast<std::uint8_t>(direction ? byte | mask : byte & ~mask);
    ++idBitNumber;
    if (mask == 0x80) {
      crc = oneWireCrc8(crc, byte);
      ++romByte;
      mask = 0x01;
    } else {
      mask = static_cast<std::uint8_t>(mask << 1);
    }
  }
  return finishPass(true, idBitNumber, crc, lastZero);
}

bool OWSearch::searchLegacy() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::OWSearch::searchLegacy");
  if (!beginPass(trace)) return false;
  return walkRomBits([&](std::uint8_t proposed, std::uint8_t& direction) {
    std::uint8_t idBit = 0, cmpIdBit = 0;
    noteLineFailure(trace, line_.readBit(idBit));
    noteLineFailure(trace, line_.readBit(cmpIdBit));
    if (idBit == 1 && cmpIdBit == 1) return false;  // no device answers
    // Where the devices differ the pass takes the proposed branch.
    direction = idBit != cmpIdBit ? idBit : proposed;
    line_.writeBit(direction);
    if (idBit == cmpIdBit && direction == 0) direction = kZeroBranchTaken;
    return true;
  });
}

bool OWSearch::searchTriplet() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::OWSearch::searchTriplet");
  if (!beginPass(trace)) return false;
  return walkRomBits([&](std::uint8_t proposed, std::uint8_t& direction) {
    std::uint8_t status = 0;
    line_.triplet(proposed, status);
    const bool first = (status & kTripletFirstBit) != 0, second = (status & kTripletSecondBit) != 0;
    const bool taken = (status & kTripletDirection) != 0;
    if (first && second) return false;  // no device answers
    direction = taken ? 1 : !first && !second ? kZeroBranchTaken : 0;
    return true;
  });
}

}  // namespace i2c_generic
