// The board tests of the hardware check that work on the board itself: the
// board RAM and geographic-address tests on the FPGA's registers, the
// data-transfer test that follows a board counter through the acquisition
// ring, and the CAN check run. They reach the board through the library's
// own command, property and CAN calls (`hwtest::CheckCalls`).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "HardwareChecksCommon.h"

// One entry of the board RAM test: the address under test, the pattern
// written there (CRC-32 of the address's four bytes, most significant
// first), the window base written to 0x6FF0 and the BAR 0 register of the
// word.
struct RamTestEntry {
  std::uint32_t address;
  std::uint32_t crc32_value;
  std::uint32_t windowBase;
  std::uint32_t reg;
};
// The 28 entries: one word per address line.
std::array<RamTestEntry, 28> ramTestTable();
// CRC-32 (IEEE 802.3) of the value's four bytes, most significant first.
std::uint32_t crc32OfAddress(std::uint32_t address);

// The board RAM test of the boards with a "BoardRamCheck" command test: 0,
// or 310006 when it failed on a board (that board is marked critical).
int executeCMDTests_BoardRam(int BrdNo, int TargetNo, const std::string& Target);
// The geographic-address test of the boards with a "GA_PIN_Check": a slot
// address above 31 is "False"; 310006 at once when the register cannot be
// read.
int executeCMDTests_GA_PIN(int BrdNo, int TargetNo, const std::string& Target);

// The scan layout of a board as the data-transfer test reads it: a flag
// per element (0 not in the scan).
struct DataTransferLayout {
  int aiCount = 0;
  int counterCount = 0;
  int boardCounterCount = 0;
  int discreteWords = 0;
  std::vector<int> aiFlags;
  std::vector<int> counterFlags;       // value and sub-value per counter
  std::vector<int> boardCounterFlags;  // value and sub-value per board counter
  std::vector<int> discreteFlags;
  // The elements in scan order.
  std::vector<int> elements() const;
};
DataTransferLayout& dataTransferLayoutOf(int board);
// Fills the board's layout from its "Used" and "UsedSub" items: 0, or the
// OR of the failing queries' codes.
int collectDataTransferLayout(int board, hwtest::CheckCalls& calls);

namespace dt_test {
// Acquires on the boards with a "DataTransferCheck" test and sets its
// state: 3 when Size/4 counter values rose by one each, 4 at a value that
// did not, 10 when the time ran out or the sixth start came. Always 0.
int doAcquisition(const std::vector<int>& vBoards, std::size_t time_out_sec, hwtest::CheckCalls& calls);
// The time budget of a board's test: 2·Size/rate seconds rounded up, at
// least 2; a rate that is no positive number counts as 200000.
std::size_t timeOutSeconds(std::uint32_t size, const std::string& rateText);
}  // namespace dt_test

// The "datatransfercheck" item: "ConfigBrds" prepares the boards,
// "ExecuteBrds" runs the check, "TransferCheck" both (whole text, with
// case). 100008 for a target that does not begin with "Base", else 0.
int SetDataTransferCheck(int BrdNo, int TargetNo, const std::string& Target, const std::string& Val,
                         hwtest::CheckCalls& calls);
// The end of the execute phase on a board with the test: its acquisition
// stopped, a test still "Undone" set to "eTR_Failure", its document written.
void finishDataTransferCheck(int board, int TargetNo, const std::string& Target, hwtest::CheckCalls& calls);
int GetDataTransferCheck(int BrdNo, int TargetNo, const std::string& Target, std::string& out);

namespace hwcheck {
// The data-transfer document: the "BoardRamCheck" test as "ID0", the
// "DataTransferCheck" test as "ID1". Code 0 only, else 100008.
int GenerateResultXML_DataTrans(int board, int TargetNo, int code);
}  // namespace hwcheck

// The CAN check of the boards (standalone: refused with 514 while the host
// has a board's CAN open; the configuration saved before and restored
// after).
int SetCANCheck(int BrdNo, int TargetNo, const std::string& Target, const std::string& Val, hwtest::CheckCalls& calls);
