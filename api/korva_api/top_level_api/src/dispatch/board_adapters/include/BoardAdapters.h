// The numeric dispatch's board services over the board objects, their
// records and the device layer.
//
// Board access (IfBoardAccess):
// - the open flag is the record's; registers, the ring error reset and the
//   I2C bytes go to the Dev* calls with the record's device handle and
//   answer the driver result codes unchanged;
// - BAR sizes: the board driver has no request that reports them, so they
//   are the known ones. On the simulator they are the sizes of its register
//   file (BAR 0 none, BAR 1 0xB000 bytes, BAR 2 338 register offsets,
//   rounded up to whole 32-bit registers); behind the board driver every
//   offset a command word can carry (0x10000 bytes of BAR 0, 1 and 2), and
//   the driver, which knows the mapped length, refuses what lies beyond it;
//   no BAR 3 or above anywhere;
// - the internal-reference value and the reference mode of the older
//   analog-reference commands: the record has no words for them, so they
//   are kept here, one pair per record (0 until written), shared by every
//   access object.
//
// Board rebuild (IfBoardRebuild): the board object and its record, RtOpen
// and RtClose, the enclosure manager, the board listing questions, the board
// type identification and the default EEPROM loader; the EEPROM backup and
// files through their seams (100011 while their code is not in the
// library).
#pragma once
#include <cstdint>
#include <memory>

#include "BoardAccess.h"
#include "BoardRebuild.h"

namespace korva_dispatch {

std::shared_ptr<IfBoardAccess> makeRecordBoardAccess();
// The size in bytes of BAR `bar` of a board in the current device-access
// mode, as the board access answers it (the same for every board).
uint64_t deviceBarSize(uint32_t bar);
// The internal-reference value code and the reference mode code the
// commands stored for the board (0 until written, and outside 0..128).
int32_t recordReferenceValue(int board);
int32_t recordReferenceMode(int board);
std::shared_ptr<IfBoardRebuild> makeBoardObjectRebuild();

}  // namespace korva_dispatch
