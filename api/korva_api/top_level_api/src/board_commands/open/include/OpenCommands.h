// The board open commands: open one board (bring-up and default
// configuration), its open state, and open every board.
#pragma once

namespace uni {
class ThreadPool;
}  // namespace uni

// Opens the board: 310006 for a board whose hardware test failed
// critically (it stays closed); 0 for an open board with its property
// document (nothing runs again). Otherwise the device is opened, the
// bring-up runs and "DefaultConfig" is applied; the result merges both
// with the board's recorded initialisation error (the board stays open
// whatever they answer). 258 when the device cannot be opened. Throws
// "Singleton not instantiated" without a board manager.
int CmdOpenBoard(int nBoardNo, int nCommandId, int nVal);

// The open flag (0 or 1) into `pVal`; 100007 for a null `pVal`.
int CmdGetOpenBoardState(int nBoardNo, int nCommandId, int* pVal);

// CmdOpenBoard for every board, on `driverPool` (the driver's worker pool)
// when "thread/enabled" is set and there are two or more boards, else one
// after another; the last non-zero per-board result either way.
int CmdOpenBoardAll(uni::ThreadPool* driverPool);
