// The board close and reset commands, and close-all and reset-all over the
// all-boards fan-out (the reinit command is the board life cycle's).
#pragma once

namespace uni {
class ThreadPool;
}  // namespace uni

// Closes the board: 256 for an index outside 0..128, -100401 when it is
// not open (nothing done). Stores the configuration to
// "SystemXML/Board{n}_Config.XML" when `storeConfiguration` and a reset
// made it valid, runs the reset without clear-out (unless `skipReset`, and
// not for a board whose hardware test failed critically) and switches the
// identification LED off, then releases the device: 259 when that fails,
// else the last error of the steps (warnings are not answered).
int CmdCloseBoard(int nBoardNo, int nCommandId, int nVal, bool skipReset, bool storeConfiguration = true);

// ResetBoard with the ADC bypass clear-out.
int CmdResetBoard(int nBoardNo, int nCommandId, int nVal);

// CmdCloseBoard for every board, CmdResetBoard for every open board, on
// `driverPool` when the fan-out takes it; the last non-zero per-board
// result in board order (-100401 of a board that was not open included).
int CmdCloseBoardAll(uni::ThreadPool* driverPool);
int CmdResetBoardAll(uni::ThreadPool* driverPool);

// Sends the receiver's reset lines ("AcqProp/Timing/GPSReset") unchanged
// over the board's DMA-UART: 191212 without them (the UART untouched),
// else the merged results of the lines.
int CmdSetResetGPS(int boardno, int cmdid, int notused);
