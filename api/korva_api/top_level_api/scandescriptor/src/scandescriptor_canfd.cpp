// The layout of a CAN FD board: the board counter, then the discrete
// inputs one bit each in a byte per group of eight with a used channel; the
// scan ends on a 32-bit boundary. Analog inputs and counters have no place.
#include "ApiLog.h"
#include "ScanDescriptors.h"
#include "scandescriptor_layout.h"
#include "signatures/ClockingSignatures.h"

using namespace scan_layout;

int ScanDescriptorCanFd::updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) {
  korva_trace::ScanDescriptorUpdateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                               "ScanDescriptorCanFd::updateScanDescriptor", &board.identity);
  clear();
  std::int32_t offset = 0;
  offset = addAnalogEntries(board, offset, entries);
  offset = addCounterEntries(board, offset, entries);
  offset = addBoardCounterEntries(board, offset, entries);
  offset = addDiscretEntries(board, offset, entries);
  setScanSize((offset + 31) / 32 * 4);
  return 0;
}

std::int32_t ScanDescriptorCanFd::addAnalogEntries(const ScanDescriptorBoard&, std::int32_t offset,
                                                   ScanDescriptorMap&) {
  return offset;
}

std::int32_t ScanDescriptorCanFd::addCounterEntries(const ScanDescriptorBoard&, std::int32_t offset,
                                                    ScanDescriptorMap&) {
  return offset;
}

std::int32_t ScanDescriptorCanFd::addBoardCounterEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                                         ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  return record ? addCounterPart(&record->BdCntChnProp, boardCounterCount(*record), true, offset, entries) : offset;
}

std::int32_t ScanDescriptorCanFd::addDiscretEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                                    ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  return record ? addDiscreteGroups(*record, 8, offset, entries) : offset;
}
