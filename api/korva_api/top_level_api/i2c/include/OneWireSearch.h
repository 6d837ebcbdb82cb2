// Enumeration of the 64-bit ROM codes of the 1-Wire devices that share one
// line (the Search ROM procedure with the usual discrepancy bookkeeping),
// by single-bit operations or, where the link offers it, by the bridge's
// triplet command. One pass finds one device; codes are checked with the
// 1-Wire CRC-8.
#pragma once
#include <cstdint>
#include <vector>

#include "TedsHWConnection.h"

namespace i2c_generic {

class OWSearch {
 public:
  // The link is used, not owned; it must outlive the searcher.
  explicit OWSearch(teds::IfTEDSHWConnection& line);

  // Starts a new enumeration: reset, then one pass. True when a device was
  // found (its code in getRomCodes).
  bool search();
  // One more pass; false after the last device (without touching the line)
  // or when a pass fails (the state then cleared).
  bool next();
  std::vector<std::uint8_t> getRomCodes() const { return romCode; }
  void reset();

  int lastDiscrepancy() const { return LastDiscrepancy; }
  bool lastDeviceFlag() const { return LastDeviceFlag; }

 private:
  bool pass();
  bool searchLegacy();
  bool searchTriplet();
  // The direction the pass proposes at a bit where codes differ.
  std::uint8_t proposedDirection(int idBitNumber, int romByte, std::uint8_t mask) const;
  template <class Scope>
  bool beginPass(Scope& trace);
  // Walks the 64 bits; step(proposed, direction) answers false when no
  // device answers, else the direction taken (kZeroBranchTaken for the 0
  // branch of a discrepancy).
  template <class BitStep>
  bool walkRomBits(BitStep&& step);
  // The end of a pass that walked all 64 bits (or stopped at a silent line).
  bool finishPass(bool answered, int idBitNumber, std::uint8_t crc, int lastZero);

  teds::IfTEDSHWConnection& line_;
  int LastDiscrepancy = 0;
  bool LastDeviceFlag = false;
  std::vector<std::uint8_t> romCode;
  bool useTriplet = false;
};

// The 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, reflected) of one more byte.
std::uint8_t oneWireCrc8(std::uint8_t crc, std::uint8_t byte);

}  // namespace i2c_generic
