// The step groups that the init functions of several board families share,
// and the init functions that belong to no family. A group hands every
// step's result to the caller's `step`, which logs it and folds it into the
// caller's result (merged or taken, as the caller's sequence says); no
// group stops at a failed step.
#pragma once
#include <functional>
#include <initializer_list>
#include <utility>

#include "InitFunctionTable.h"

namespace family_init {

// Receives one step result.
using StepResult = std::function<void(int rc)>;

// Bit 5 of BAR1 register 0x7C set, 10 ms, cleared, 10 ms (real delays).
int pulseControlBit(int board);

// The PCA9535 of every AI channel i (hardware address i, base-board bus)
// made all outputs, not inverted; one step per channel.
void setUpChannelExpanders(int board, const StepResult& step);

// The base-board set-up of the acceleration boards: the base-board bus
// selected, the channel expanders, the control-bit pulse, the PCA9554 at
// hardware address 1 made all outputs with the output register 0x05, then
// the front ends.
void setUpAccelerationBaseBoard(int board, const StepResult& step);

// For the bus of channel 0 and then of channel 4: the bus selected, the
// PCA9554 at hardware address 0 made all outputs, then the four register
// writes of the two front-end chips (write addresses 0x42 and 0x44); all
// four run and any failure of them is one step of 776.
void setUpFrontEnds(int board, const StepResult& step);

// The AD5627R of every counter channel (write address 0x18 for counter 0,
// 0x1E for the others) on the base-board bus: first every chip's outputs
// powered up, then every internal reference on; the bus selected before
// each chip call.
void setUpCounterDacs(int board, const StepResult& step);

// The common-mode trim, then the C-trim of all AI channels, each by the
// board's own strategy: two steps.
void updateTrims(int board, const StepResult& step);

// The TCA6424 of every AI channel on the channel's bus: all 24 pins made
// outputs, then the control word with bit 16 set (bit 17 clear) written to
// the outputs and, once written, kept as the channel's expander word. With `skipDataAfterFailedDirection` a channel
// whose direction write failed gets no data write. A channel beyond the eight that have a bus of their own is refused
// as one step of 100010 and nothing is sent for it: its writes would reach whatever bus was selected last.
void setUpChannelTca6424(int board, bool skipDataAfterFailedDirection, const StepResult& step);

}  // namespace family_init

// HV boards: the shift-register master set up for 8-bit words and the
// control word 0x14 sent to all channels, then again with bit 5 set, all
// bracketed by BAR1 register 0x7C bit 5. 256 at once for a board outside
// 0..128. A board without AI channels gets no shift-register word.
int initKorva_HV(int nBoardNo);

// The Avalon development board: the 43xx POWER bring-up, its result
// unchanged.
int initKorva_Avalon_Dev(int boardno);

// Boards that need no family set-up: 0, no hardware access.
int initKorva_Minimal(int boardno);

namespace family_init {
// Enters a family's init functions into the init-function table under their
// names; a name the table lacks is logged as an error with the family's.
void registerFamilyInitFunctions(const char* family,
                                 std::initializer_list<std::pair<const char*, board_init::InitFunc>> functions);
// Enters initKorva_HV, initKorva_Avalon_Dev and initKorva_Minimal into the
// init-function table.
void registerGenericInitFunctions();
}  // namespace family_init
